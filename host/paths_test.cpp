#include "host/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "host/file.h"
#include "testkit/testkit.h"

namespace host {
namespace {

TEST(DosPaths, SplitAtBothSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_dos_path("C:\\BBS\\DATA\\"), (V{"C:", "BBS", "DATA", ""}));
  EXPECT_EQ(split_dos_path("a/b\\c"), (V{"a", "b", "c"}));
  EXPECT_EQ(split_dos_path("\\x"), (V{"", "x"}));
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
  const std::string dos = dir.path() + "\\bbs\\data\\fbases.dat";
  EXPECT_EQ(resolve_dos_path(dos), dir / "BBS/DATA/FBASES.DAT");
  EXPECT_TRUE(File::open_existing(dos, Access::read_only).ok());
}

TEST_F(ResolveTest, PrefersTheExactNameThenTheLeastMatch) {
  testkit::write_file(dir / "games.dir", "");
  testkit::write_file(dir / "GAMES.DIR", "");
  testkit::write_file(dir / "Games.Dir", "");
  EXPECT_EQ(resolve_dos_path(dir / "Games.Dir"), dir / "Games.Dir");
  EXPECT_EQ(resolve_dos_path(dir / "gAMES.dIR"), dir / "GAMES.DIR");
}

TEST_F(ResolveTest, KeepsMissingPartsAsWrittenAndTheTrailingSeparator) {
  testkit::write_file(dir / "DATA/X", "");
  EXPECT_EQ(resolve_dos_path(dir.path() + "\\data\\"), dir / "DATA/");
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
  ::setenv("DOS_DRIVE_C", dir.path().c_str(), 1);
  EXPECT_EQ(resolve_dos_path("C:\\BBS\\DATA\\fbases.dat"), dir / "BBS/DATA/FBASES.DAT");
  EXPECT_EQ(resolve_dos_path("c:\\bbs\\data\\"), dir / "BBS/DATA/");
  ::unsetenv("DOS_DRIVE_C");
  EXPECT_EQ(resolve_dos_path("C:\\BBS\\DATA\\fbases.dat"), "C:/BBS/DATA/fbases.dat");
}

TEST_F(ResolveTest, CreatedFilesTakeAnExistingCaseBlindMatch) {
  testkit::write_file(dir / "FBLIST.ANS", "old");
  {
    auto f = File::create(dir / "fblist.ans");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->write("new"), 0);
  }
  EXPECT_EQ(testkit::read_file(dir / "FBLIST.ANS"), "new");
  EXPECT_FALSE(testkit::exists(dir / "fblist.ans"));
  ASSERT_TRUE(File::create(dir / "Other.Txt").ok());
  EXPECT_TRUE(testkit::exists(dir / "Other.Txt"));
}

}  // namespace
}  // namespace host
