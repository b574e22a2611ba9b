// The built veldrin on BBS folders: the listing and standard output byte for byte, and the
// exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

using testkit::TempDir;

const std::string kRule = std::string(78, '\xC4') + "\r\n";

std::string section_head(std::size_t blanks, std::string_view name) {
  return "\r\n\r\n" + kRule + std::string(blanks, ' ') + "\xAE\xAE" + std::string(name) + "\xAF\xAF\r\n" + kRule +
         "\r\nFilename     \xB3Size    \xB3" "Description\r\n" + std::string(13, '\xC4') + "\xC5" +
         std::string(8, '\xC4') + "\xC5" + std::string(55, '\xC4') + "\r\n";
}

std::string ext(std::string_view text) { return std::string(24, ' ') + std::string(text) + "\r\n"; }

// The sections of the sample BBS (examples/sample_bbs.txt), written out by hand.
const std::string kGames = section_head(24, "Games and Diversions") +
                           "DOOM1.ZIP   2391040  Doom shareware, episode one\r\n" +
                           ext("Knee-deep in the dead: nine levels of the") +
                           ext("shareware release. Needs a 386 and 4 MB.") +
                           "TETRIS.ZIP     48912  Falling blocks, the classic\r\n"
                           "NETHACK.ZIP    813460  NetHack 3.1 for DOS\r\n" +
                           ext("Explore the Mazes of Menace, find the") + ext("Amulet of Yendor.") +
                           ext("Includes the guidebook.") +
                           "CHESS.ARJ     20480  Chess with a 2400-ELO engine\r\n" + kRule +
                           "Totals: 3273892 bytes in 4 file(s)\r\n";
const std::string kUtils = section_head(30, "Utilities") +
                           "PKZ204G.EXE    202574  PKZIP 2.04g archiver\r\n" + ext("The archiver every BBS expects.") +
                           "QEDIT.ZIP       127  Tiny text editor\r\n"
                           "LIST90.ZIP     96000  LIST, the file viewer\r\n" + kRule +
                           "Totals: 298701 bytes in 3 file(s)\r\n";
const std::string kNewUploads = section_head(29, "New Uploads") + kRule + "Totals: 0 bytes in 0 file(s)\r\n";

// A BBS folder: the sample's data files in DATA/, configurations and listings beside it.
struct Bbs {
  TempDir dir;
  Bbs() {
    const auto description = testkit::read_file(std::string(SAMPLE_DIR) + "/sample_bbs.txt");
    testkit::write_bbs(dir / "DATA", description.value());
  }
  std::string data() const { return dir / "DATA/"; }
  std::string listing() const { return dir / "LIST.TXT"; }
  // Writes a configuration of the data path, the listing path and `rest`; returns its path.
  std::string config(std::string_view rest, const std::string& name = "RUN.CFG") const {
    testkit::write_file(dir / name, data() + "\r\n" + listing() + "\r\n" + std::string(rest));
    return dir / name;
  }
};

testkit::RunResult veldrin(const std::vector<std::string>& args, const testkit::RunOptions& options = {}) {
  return testkit::run_program(VELDRIN_PATH, args, options);
}

testkit::RunOptions in_folder(const std::string& cwd) {
  testkit::RunOptions options;
  options.cwd = cwd;
  return options;
}

testkit::RunOptions as_nobody() {
  testkit::RunOptions options;
  options.unprivileged = true;
  return options;
}

TEST(Veldrin, ListsTheConfiguredAreasOfTheSampleBbs) {
  Bbs bbs;
  const auto before = testkit::read_file(bbs.dir / "DATA/GAMES.DIR");
  const testkit::RunResult r = veldrin({bbs.config("0\r\n1\r\n2\r\n")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");  // no terminal: the screen is not drawn
  EXPECT_EQ(testkit::read_file(bbs.listing()), kGames + kUtils + kNewUploads);
  EXPECT_EQ(testkit::read_file(bbs.dir / "DATA/GAMES.DIR"), before);
}

TEST(Veldrin, TheCommittedSampleListingIsTheOneWrittenOutByHand) {
  // e2e/sample_outputs_test.cpp runs both hosts' programs against examples/ALLFILES.TXT.
  EXPECT_EQ(testkit::read_file(std::string(SAMPLE_DIR) + "/ALLFILES.TXT"), kGames + kUtils + kNewUploads);
}

TEST(Veldrin, NoArgumentWritesTheUsage) {
  TempDir cwd;
  const testkit::RunResult r = veldrin({}, in_folder(cwd.path()));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Veldrin v1.1\r\n\nUsage:\r\n\nVELDRIN <cfg file>\r\n\nVELDRIN /C to configure\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(Veldrin, FailuresToStartAndWhatTheyLeave) {
  struct Case {
    const char* what;
    std::string config;  // the configuration file's bytes; "folder" for a folder in its place
    const char* message;
  };
  // The other failures to start are told through --check and the run alike, in
  // check_agrees_test.cpp.
  Bbs bbs;
  const std::string listing = bbs.listing();
  const Case cases[] = {
      {"configuration names a folder", "folder", "Error opening CFG file."},
      {"empty configuration file", "", "Error opening output file."},
      {"data path without its final separator", bbs.dir / "DATA" + "\r\n" + listing + "\r\n0\r\n",
       "Error opening EXTENDED.DAT"},
      {"folder with neither data file", bbs.dir.path() + "/\r\n" + listing + "\r\n0\r\n", "Error opening EXTENDED.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(listing.c_str());
    std::filesystem::remove_all(bbs.dir / "RUN.CFG");
    if (c.config == "folder") {
      std::filesystem::create_directory(bbs.dir / "RUN.CFG");
    } else {
      testkit::write_file(bbs.dir / "RUN.CFG", c.config);
    }
    const testkit::RunResult r = veldrin({bbs.dir / "RUN.CFG"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.message);
    // A run that cannot start makes no listing, and leaves no new file behind.
    EXPECT_EQ(testkit::read_file(listing), std::nullopt);
    EXPECT_TRUE(testkit::new_files(bbs.dir.path(), "LIST.TXT").empty());
  }
}

TEST(Veldrin, ReadsDataFilesThatMayNotBeWritten) {
  Bbs bbs;
  for (const char* name : {"FBASES.DAT", "EXTENDED.DAT", "GAMES.DIR"}) ::chmod((bbs.dir / "DATA/" + name).c_str(), 0444);
  ::chmod((bbs.dir / "DATA").c_str(), 0555);
  const testkit::RunResult r = veldrin({bbs.config("0\r\n")}, as_nobody());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs.listing()), kGames);
}

TEST(Veldrin, FullDiskIsReported) {
  Bbs bbs;
  ASSERT_EQ(::symlink("/dev/full", bbs.listing().c_str()), 0);
  // A section fails; an empty listing writes nothing, so a full disk costs it nothing.
  for (const char* areas : {"0\r\n", ""}) {
    SCOPED_TRACE(areas);
    const testkit::RunResult r = veldrin({bbs.config(areas)});
    EXPECT_EQ(r.exit_code, areas[0] == '\0' ? 0 : 1);
    EXPECT_EQ(r.out, areas[0] == '\0' ? "" : "Error writing output file.");
  }
}

TEST(Veldrin, ConfigurationLinesReadAlike) {
  // Each configuration lists areas 1 and 0, so the listing is that of those two.
  Bbs bbs;
  const std::string two_areas = kUtils + kGames;
  const std::string variants[] = {
      bbs.data() + "\r\n" + bbs.listing() + "\r\n1\r\n0\r\n",
      bbs.data() + "\n" + bbs.listing() + "\n1\n0\n",                     // LF alone
      bbs.data() + "\r\r\n" + bbs.listing() + "\r\r\r\n1\r\r\n0\r\n",     // several CRs
      bbs.data() + "\r\n" + bbs.listing() + "\r\n1\r\n0\r\n\x1A",         // DOS end of file
      bbs.data() + "\r\n" + bbs.listing() + "\r\n1\r\n0\x1A\r\n1\r\n",    // nothing after it
      bbs.data() + "\r\n" + bbs.listing() + "\r\n1\r\n0",                 // last line unended
      bbs.data() + "\r\n" + bbs.listing() + "\r\n1\r\n0\r\n\r\n1\r\n",    // an empty line ends the list
      bbs.data() + "\r\n" + bbs.listing() + "\r\n  +1 Utilities\r\n-0\r\n",
      bbs.data() + "\r\n" + bbs.listing() + "\r\n" + std::string(400, ' ') + "1\r\n0\r\n",  // one line, whole
      bbs.data() + "\r\n" + bbs.listing() + "\r\n65537\r\n0\r\n",         // modulo 65536
  };
  for (const std::string& config : variants) {
    SCOPED_TRACE(testing::PrintToString(config.substr(bbs.data().size())));
    testkit::write_file(bbs.dir / "RUN.CFG", config);
    const testkit::RunResult r = veldrin({bbs.dir / "RUN.CFG"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testkit::read_file(bbs.listing()), two_areas);
  }
}

TEST(Veldrin, AreaOrderRepeatsAndBlankLines) {
  Bbs bbs;
  struct Case {
    std::string_view areas;
    std::string listing;
  };
  const Case cases[] = {
      {"", ""},                                    // the paths alone: an empty listing
      {"2\r\n1\r\n0\r\n", kNewUploads + kUtils + kGames},  // descending
      {"1\r\n1\r\n", kUtils + kUtils},             // twice listed, twice written
      {"   \r\nx\r\n", kGames + kGames},           // non-empty lines without digits select area 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areas);
    EXPECT_EQ(veldrin({bbs.config(c.areas)}).exit_code, 0);
    EXPECT_EQ(testkit::read_file(bbs.listing()), c.listing);
  }
}

TEST(Veldrin, AreaNumbersWithoutAnAreaRecordArePassedOver) {
  Bbs bbs;
  // FBASES.DAT holds three areas and a partial fourth record.
  auto fbases = testkit::read_file(bbs.dir / "DATA/FBASES.DAT").value();
  testkit::write_file(bbs.dir / "DATA/FBASES.DAT", fbases + testkit::area_record("Partial", "GAMES").substr(0, 200));
  const testkit::RunResult r = veldrin({bbs.config("-1\r\n1\r\n3\r\n32768\r\n99\r\n4\r\n0\r\n")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testkit::read_file(bbs.listing()), kUtils + kGames);
}

TEST(Veldrin, EmptyDataPathNamesTheCurrentFolder) {
  Bbs bbs;
  testkit::write_file(bbs.dir / "RUN.CFG", "\r\n" + bbs.listing() + "\r\n1\r\n");
  const testkit::RunResult r = veldrin({bbs.dir / "RUN.CFG"}, in_folder(bbs.dir / "DATA"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs.listing()), kUtils);
}

TEST(Veldrin, LongPathsAreUsedWhole) {
  // Far beyond 79 characters: the data folder, and the listing's name.
  TempDir dir;
  const std::string deep = dir / std::string(120, 'D') + "/" + std::string(120, 'E') + "/";
  const auto description = testkit::read_file(std::string(SAMPLE_DIR) + "/sample_bbs.txt");
  testkit::write_bbs(deep, description.value());
  const std::string listing = deep + std::string(150, 'L') + ".TXT";
  testkit::write_file(dir / "RUN.CFG", deep + "\r\n" + listing + "\r\n1\r\n");
  EXPECT_EQ(veldrin({dir / "RUN.CFG"}).exit_code, 0);
  EXPECT_EQ(testkit::read_file(listing), kUtils);
}

}  // namespace
