/*
 * Checks the path functions on strings alone and against real files on a host where names differ
 * by letter case. The resolving tests make files in a temporary folder, ask for them in a BBS
 * spelling and compare the answer with the name on disk. Folder listings are shared by the whole
 * process, so the fixture clears them before each of its tests. Where a test looks up twice, the
 * first lookup fills the listing that the second must not be misled by.
 */
#include "host/paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/file.h"
#include "host/writer.h"
#include "testkit/testkit.h"

namespace host {
namespace {

TEST(DosPaths, SplitAtBothSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_dos_path("C:\\BBS\\DATA\\"), (V{"C:", "BBS", "DATA", ""}));
  EXPECT_EQ(split_dos_path("a/b\\c"), (V{"a", "b", "c"}));
  EXPECT_EQ(split_dos_path("\\x"), (V{"", "x"}));
  // An empty path gives one empty part, not an empty list.
  EXPECT_EQ(split_dos_path(""), (V{""}));
}

TEST(DosPaths, NamesCompareCaseBlindForAsciiOnly) {
  EXPECT_TRUE(same_dos_name("fbases.dat", "FBASES.DAT"));
  EXPECT_FALSE(same_dos_name("fbases.dat", "FBASES.DA"));
  EXPECT_FALSE(same_dos_name("\x84", "\x8e"));  // ä and Ä in code page 437 stay distinct
}

class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override { forget_folder_listings(); }
  testkit::TempDir dir;
};

TEST_F(ResolveTest, FindsUpperCaseFilesThroughBackslashPathsInAnyCase) {
  testkit::write_file(dir / "BBS/DATA/FBASES.DAT", "x");
  // Only the tail is in the wrong case: the exact look fails, then "bbs", "data" and "fbases.dat"
  // are each matched in the folder found so far.
  const std::string dos = dir.path() + "\\bbs\\data\\fbases.dat";
  EXPECT_EQ(resolve_dos_path(dos), dir / "BBS/DATA/FBASES.DAT");
  EXPECT_TRUE(File::open_existing(dos, Access::at_offsets).ok());
}

TEST_F(ResolveTest, PrefersTheExactNameThenTheLeastMatch) {
  testkit::write_file(dir / "games.dir", "");
  testkit::write_file(dir / "GAMES.DIR", "");
  testkit::write_file(dir / "Games.Dir", "");
  EXPECT_EQ(resolve_dos_path(dir / "Games.Dir"), dir / "Games.Dir");
  // All three names fold to "GAMES.DIR". The least in byte order wins whatever order the folder is
  // read in: "A" (0x41) comes before "a" (0x61).
  EXPECT_EQ(resolve_dos_path(dir / "gAMES.dIR"), dir / "GAMES.DIR");
}

TEST_F(ResolveTest, KeepsMissingPartsAsWrittenAndTheTrailingSeparator) {
  testkit::write_file(dir / "DATA/X", "");
  EXPECT_EQ(resolve_dos_path(dir.path() + "\\data\\"), dir / "DATA/");
  // "nope" matches nothing, which ends the matching, so the later parts keep their case while "\"
  // still becomes "/".
  EXPECT_EQ(resolve_dos_path(dir.path() + "\\nope\\data\\x"), dir / "nope/data/x");
}

TEST_F(ResolveTest, SeesFilesAddedAfterTheFolderWasListed) {
  testkit::write_file(dir / "A.DIR", "");
  EXPECT_EQ(resolve_dos_path(dir / "a.dir"), dir / "A.DIR");
  testkit::write_file(dir / "B.DIR", "");
  EXPECT_EQ(resolve_dos_path(dir / "b.dir"), dir / "B.DIR");
}

TEST_F(ResolveTest, MapsDriveLettersThroughTheEnvironment) {
  testkit::write_file(dir / "BBS/DATA/FBASES.DAT", "x");
  {
    const testkit::EnvironmentGuard drive("DOS_DRIVE_C", dir.path());
    EXPECT_EQ(resolve_dos_path("C:\\BBS\\DATA\\fbases.dat"), dir / "BBS/DATA/FBASES.DAT");
    // The letter is folded before the variable's name is built, so "c:" finds DOS_DRIVE_C too.
    EXPECT_EQ(resolve_dos_path("c:\\bbs\\data\\"), dir / "BBS/DATA/");
  }
  // Unmapped, "C:" is an ordinary first part below the current folder. This holds only while
  // DOS_DRIVE_C is unset outside the block.
  EXPECT_EQ(resolve_dos_path("C:\\BBS\\DATA\\fbases.dat"), "C:/BBS/DATA/fbases.dat");
}

TEST_F(ResolveTest, CreatedFilesTakeAnExistingCaseBlindMatch) {
  testkit::write_file(dir / "FBLIST.ANS", "old");
  for (const std::string name : {"fblist.ans", "Other.Txt"}) {
    auto f = Writer::replacing(dir / name);
    ASSERT_TRUE(f.ok());
    f->write("new");
    EXPECT_EQ(f->finish(), 0);
  }
  EXPECT_EQ(testkit::read_file(dir / "FBLIST.ANS"), "new");
  EXPECT_FALSE(testkit::exists(dir / "fblist.ans"));
  EXPECT_TRUE(testkit::exists(dir / "Other.Txt"));
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Names from the BBS are code page 437; this host names files in UTF-8.
TEST_F(ResolveTest, Cp437NamesFindAndMakeTheirUtf8Spelling) {
  std::filesystem::create_directory(dir / "f\xC3\xBCr");  // "für" in UTF-8
  testkit::write_file(dir / "f\xC3\xBCr/DATA.TXT", "x");
  EXPECT_EQ(resolve_dos_path(dir.path() + "\\f\x81r\\DATA.TXT"), dir / "f\xC3\xBCr/DATA.TXT");  // 0x81 is ü
  // Folding leaves the two bytes of ü alone, so "F\xC3\xBCR" is the key of both the asked name and
  // the one on disk.
  EXPECT_EQ(resolve_dos_path(dir.path() + "\\F\x81R\\data.txt"), dir / "f\xC3\xBCr/DATA.TXT");  // then case-blind
  // What does not exist is spelled in UTF-8, so a file made there has its UTF-8 name.
  EXPECT_EQ(resolve_dos_path(dir.path() + "/f\x81r/NEW\x84.TXT"), dir / "f\xC3\xBCr/NEW\xC3\xA4.TXT");
  EXPECT_EQ(resolve_dos_path(dir.path() + "/plain/NEW.TXT"), dir / "plain/NEW.TXT");
}

// A folder whose time stamp did not move over a change (a coarse clock): the file added
// after its listing was kept is still found.
TEST_F(ResolveTest, AFileAddedUnderTheSameFolderTimeIsFound) {
  testkit::write_file(dir / "OLD.DIR", "");
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  EXPECT_EQ(resolve_dos_path(dir.path() + "/old.dir"), dir / "OLD.DIR");  // the listing is kept now
  testkit::write_file(dir / "NEW.DIR", "");
  // Access time comes first, modification time second. With the latter put back, the kept listing
  // passes for current and lacks NEW.DIR; only the second, fresh round of the lookup finds it.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
  EXPECT_EQ(resolve_dos_path(dir.path() + "/new.dir"), dir / "NEW.DIR");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

TEST(DosPaths, FolderPartEndsWithItsLastSeparator) {
  struct Case { std::string_view path, folder; };
  // The last part is cut off even when it may name a folder: "C:\BBS\DATA" gives "C:\BBS\".
  constexpr Case kCases[] = {
      {"C:\\BBS\\DATA\\", "C:\\BBS\\DATA\\"}, {"C:\\BBS\\DATA", "C:\\BBS\\"}, {"data/", "data/"},
      {"DATA", ""}, {"", ""}, {"\\", "\\"}, {"a/b\\c", "a/b\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dos_folder_of(c.path), c.folder);
  }
}

}  // namespace
}  // namespace host
