// The run's console screen and its dispatch, on the screen model: what a sysop sees while a
// listing is made. The listing and the messages are checked through the built program in
// veldrin_e2e_test.cpp.
#include "lister/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "host/file.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace lister {
namespace {

constexpr std::string_view kBbs = R"(
area GAMES Games
file DOOM1.ZIP 100 Doom
file TETRIS.ZIP 200 Tetris
file CHESS.ARJ 300 Chess
area UTILS Utilities
file QEDIT.ZIP 127 Editor
area LONGER_THAN_SEVENTEEN Long
file ONE.ZIP 1 One
)";

struct Screen {
  Outcome outcome;
  console::Console console;
};

// A run over the BBS above with the given area lines, on a model console.
Screen run_areas(std::string_view area_lines) {
  testkit::TempDir dir;
  testkit::write_bbs(dir.path(), kBbs);
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/\r\n" + (dir / "LIST.TXT") + "\r\n" + std::string(area_lines));
  Screen screen;
  const std::vector<std::string> args = {dir / "RUN.CFG"};
  screen.outcome = run(args, screen.console);
  return screen;
}

std::string columns(const console::Console& c, int row, int from, int count) {
  return c.row_text(row).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

TEST(RunScreen, BannerThenOneAreaLinePerArea) {
  const Screen s = run_areas("0\r\n1\r\n");
  ASSERT_EQ(s.outcome.exit_code, 0);
  EXPECT_EQ(s.outcome.message, "");
  const console::Console& c = s.console;
  EXPECT_EQ(columns(c, 1, 1, 13), "Veldrin v1.1 ");
  EXPECT_EQ(c.cell(1, 1).attribute, console::kLightGreen);
  EXPECT_EQ(c.row_text(2), std::string(80, ' '));
  EXPECT_EQ(c.row_text(3), "Processing Area: GAMES.DIR        Files: 3" + std::string(38, ' '));
  EXPECT_EQ(c.row_text(4), "Processing Area: UTILS.DIR        Files: 1" + std::string(38, ' '));
  EXPECT_EQ(c.cell(1, 3).attribute, console::kCyan);    // "Processing Area:"
  EXPECT_EQ(c.cell(17, 3).attribute, console::kYellow);  // the blank and the .DIR name
  EXPECT_EQ(c.cell(18, 3).attribute, console::kYellow);
  EXPECT_EQ(c.cell(35, 3).attribute, console::kCyan);   // "Files:"
  EXPECT_EQ(c.cell(42, 3).attribute, console::kLightRed);
  EXPECT_EQ(c.cursor_row(), 4);
}

TEST(RunScreen, LongDirNameIsOverwrittenByFilesLabel) {
  const Screen s = run_areas("2\r\n");
  EXPECT_EQ(columns(s.console, 3, 1, 43), "Processing Area: LONGER_THAN_SEVENFiles:I1 ");
}

TEST(RunScreen, MissingDirFileLeavesItsAreaLineLast) {
  testkit::TempDir dir;
  testkit::write_bbs(dir.path(), kBbs);
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/\r\n" + (dir / "LIST.TXT") + "\r\n0\r\n1\r\n");
  ASSERT_EQ(::unlink((dir / "UTILS.DIR").c_str()), 0);
  console::Console console;
  const std::vector<std::string> args = {dir / "RUN.CFG"};
  const Outcome outcome = run(args, console);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.message, "Error opening UTILS.DIR");
  EXPECT_FALSE(testkit::exists(dir / "LIST.TXT"));
  EXPECT_EQ(console.row_text(4), "Processing Area: UTILS.DIR        Files:" + std::string(40, ' '));
  EXPECT_EQ(console.cursor_column(), 41);
}

TEST(RunScreen, AreaLinesScrollPastTheBottomRow) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "1\r\n";
  lines += "0\r\n";
  const Screen s = run_areas(lines);
  EXPECT_EQ(s.console.row_text(25), "Processing Area: GAMES.DIR        Files: 3" + std::string(38, ' '));
  EXPECT_EQ(s.console.row_text(24), "Processing Area: UTILS.DIR        Files: 1" + std::string(38, ' '));
  EXPECT_EQ(s.console.row_text(1), "Processing Area: UTILS.DIR        Files: 1" + std::string(38, ' '));
  EXPECT_EQ(s.console.cursor_row(), 25);
}

TEST(RunScreen, AreaNumbersWithoutAnAreaRecordShowNothing) {
  const Screen s = run_areas("-1\r\n3\r\n32767\r\n1\r\n");
  EXPECT_EQ(s.outcome.exit_code, 0);
  EXPECT_EQ(columns(s.console, 3, 1, 26), "Processing Area: UTILS.DIR");
  EXPECT_EQ(s.console.row_text(4), std::string(80, ' '));
}

TEST(RunDispatch, FirstArgumentSlashCInEitherCaseStartsTheDialogue) {
  // A console without a keyboard answers every question with an empty line, and the empty
  // name of a configuration file cannot be created.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/C"}, {"/c"}, {"/c", "LISTER.CFG"}}) {
    console::Console console;
    const Outcome o = run(args, console);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.message, "Error opening configuration file!");
    EXPECT_EQ(console.row_text(1).substr(0, 18), "Enter the name of ");
  }
  console::Console console;
  const std::vector<std::string> args = {"/CX"};
  EXPECT_EQ(run(args, console).message, "Error opening CFG file.");  // a file name, not the switch
}

}  // namespace
}  // namespace lister

namespace lister {
namespace {

// The host fails the reads of one file from its nth on: an EIO from the disk under a .DIR
// file, FBASES.DAT, EXTENDED.DAT or the configuration file.
TEST(RunReadErrors, EndTheRunWithTheFileNameAndKeepTheLastListing) {
  struct Case {
    const char* file;
    int from;
    const char* message;
    const char* area = "";  // where a .DIR file's failure is told of its area
  };
  const Case cases[] = {
      {"GAMES.DIR", 2, "Error reading GAMES.DIR", "line 3: area 0 (Games): "},  // part-way through the area
      {"FBASES.DAT", 2, "Error reading FBASES.DAT"},  // the second area's record
      {"EXTENDED.DAT", 1, "Error reading EXTENDED.DAT"},
      {"RUN.CFG", 2, "Error reading CFG file."},  // read in order, after its first bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testkit::TempDir dir;
    testkit::write_bbs(dir.path(), "area GAMES Games\nfile A.ZIP 1 A\nfile B.ZIP 2 B\next more\narea UTILS Utils\n");
    testkit::write_file(dir / "LIST.TXT", "last listing");
    testkit::write_file(dir / "RUN.CFG", dir.path() + "/\r\n" + (dir / "LIST.TXT") + "\r\n0\r\n1\r\n");
    testkit::FaultyFileSystem fs;
    fs.fail_on(c.file, host::FileCall::read, testkit::io_error(), c.from);
    console::Console console;
    const std::vector<std::string> args = {dir / "RUN.CFG"};
    const Outcome outcome = run(args, console, fs);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.message, c.message);
    // The file as the host found it (FBASES.DAT for the data path's fbases.dat), and the
    // host's reason.
    const std::string area = *c.area != '\0' ? (dir / "RUN.CFG") + " " + c.area : "";
    EXPECT_EQ(outcome.diagnostics, std::vector<std::string>{"veldrin: " + area + "cannot read " + (dir / c.file) +
                                                            ": " + testkit::io_error_reason()});
    EXPECT_EQ(testkit::read_file(dir / "LIST.TXT"), "last listing");
  }
}

}  // namespace
}  // namespace lister

namespace lister {
namespace {

TEST(Check, OpensEveryDirFileButReadsNoFileRecord) {
  testkit::TempDir dir;
  testkit::write_bbs(dir.path(), kBbs);
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/\r\n" + (dir / "LIST.TXT") + "\r\n0\r\n1\r\n2\r\n");
  // Every read of a .DIR file fails: a check that read a file record would tell a problem,
  // and the count shows it.
  testkit::FaultyFileSystem fs;
  fs.fail_on(".DIR", host::FileCall::read, testkit::io_error());
  console::Console console;
  const std::vector<std::string> args = {"--check", dir / "RUN.CFG"};
  const Outcome outcome = run(args, console, fs);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.message, "");
  EXPECT_TRUE(outcome.diagnostics.empty());
  EXPECT_EQ(fs.calls(host::FileCall::read, ".DIR"), 0);
  EXPECT_GT(fs.calls(host::FileCall::open, ".DIR"), 0);
  // What a run of the same setup meets at its first record.
  EXPECT_EQ(run(std::vector<std::string>{dir / "RUN.CFG"}, console, fs).message, "Error reading GAMES.DIR");
  EXPECT_GT(fs.calls(host::FileCall::read, ".DIR"), 0);
}

}  // namespace
}  // namespace lister

namespace lister {
namespace {

// On a file system that can neither swap names nor make hard links, the listing and the
// JSON keep their old versions by the copy, and a later output that fails to take its
// place puts them back: the run's outputs reach the host only through its file system.
TEST(RunOutputs, WithoutSwapsOrLinksAFailedLaterOutputLeavesTheOldOnes) {
  testkit::TempDir dir;
  testkit::write_bbs(dir.path(), kBbs);
  testkit::write_file(dir / "LIST.TXT", "last listing\r\n");
  testkit::write_file(dir / "OUT.JSON", "{\"last\": true}\n");
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/\r\n" + (dir / "LIST.TXT") + "\r\n0\r\n1\r\n2\r\n");
  testkit::FaultyFileSystem fs;
  fs.fail_on("", host::FileCall::exchange, EINVAL);
  fs.fail_on("", host::FileCall::link, EPERM);
  fs.fail_on("NEW.HTML", host::FileCall::rename, testkit::io_error());
  console::Console console;
  const std::vector<std::string> args = {"--json=" + (dir / "OUT.JSON"), "--html=" + (dir / "NEW.HTML"),
                                         dir / "RUN.CFG"};
  const Outcome outcome = run(args, console, fs);
  EXPECT_NE(outcome.exit_code, 0);
  // POSIX hosts try for a second name of each old target first; Windows moves it aside.
  EXPECT_GT(fs.calls(host::FileCall::link) + fs.calls(host::FileCall::rename), 0);
  EXPECT_EQ(testkit::read_file(dir / "LIST.TXT"), "last listing\r\n");
  EXPECT_EQ(testkit::read_file(dir / "OUT.JSON"), "{\"last\": true}\n");
  EXPECT_FALSE(testkit::read_file(dir / "NEW.HTML"));
  ASSERT_EQ(outcome.diagnostics.size(), 1u);
  EXPECT_NE(outcome.diagnostics[0].find(dir / "NEW.HTML"), std::string::npos) << outcome.diagnostics[0];
}

}  // namespace
}  // namespace lister
