// The built veldrin on a pseudo-terminal, its drawing fed to a terminal emulator: what a
// sysop sees, in text and colours, and the terminal handed back afterwards.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lister/pty_fixture.h"
#include "testkit/pty_screen.h"
#include "testkit/testkit.h"

namespace {

using testkit::PtyOptions;
using testkit::PtyProgram;
using testkit::VirtualTerminal;

using lister_pty::area_line;
using lister_pty::Bbs;
using lister_pty::padded;

// Palette indexes as the terminal numbers them.
constexpr int kCyan = 6, kLightGreen = 10, kYellow = 11, kLightRed = 9;

// The terminal handed back: ordinary line mode, cursor shown in column 1 of `row`.
void expect_handed_back(const PtyProgram& program, int row) {
  EXPECT_TRUE(program.in_line_mode());
  const VirtualTerminal& screen = const_cast<PtyProgram&>(program).screen();
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_row(), row);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(VeldrinOnATerminal, ShowsBannerAndAreaLinesInTheirColours) {
  Bbs bbs(3, 12);
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()});
  ASSERT_EQ(veldrin.wait_exit().exit_code, 0) << veldrin.output();
  const VirtualTerminal& screen = veldrin.screen();
  EXPECT_EQ(screen.row_text(1), padded("Veldrin v1.1"));
  EXPECT_EQ(screen.row_text(2), padded(""));
  for (int area = 0; area < 3; ++area) EXPECT_EQ(screen.row_text(3 + area), area_line(area, 12));
  EXPECT_EQ(screen.cell(1, 1).foreground, kLightGreen);
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(screen.cell(1, row).foreground, kCyan);    // "Processing Area:"
    EXPECT_EQ(screen.cell(18, row).foreground, kYellow);  // the .DIR name
    EXPECT_EQ(screen.cell(35, row).foreground, kCyan);   // "Files:"
    EXPECT_EQ(screen.cell(42, row).foreground, kLightRed);
    EXPECT_EQ(screen.cell(42, row).background, 0);
  }
  EXPECT_EQ(screen.scrolled_rows(), 0);
  expect_handed_back(veldrin, 6);
}

TEST(VeldrinOnATerminal, ScrollsWithMoreAreasThanRows) {
  Bbs bbs(40, 3);
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()});
  ASSERT_EQ(veldrin.wait_exit().exit_code, 0) << veldrin.output();
  const VirtualTerminal& screen = veldrin.screen();
  // The screen filled up to its last row, so the program moved it up one row on the way
  // out to leave the shell a line below it: areas 17 to 39 on rows 1 to 23... and row 24.
  EXPECT_EQ(screen.scrolled_rows(), 1);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.row_text(row), area_line(16 + row - 1, 3)) << row;
  EXPECT_EQ(screen.cell(42, 24).foreground, kLightRed);
  expect_handed_back(veldrin, 25);
}

TEST(VeldrinOnATerminal, LargerTerminalShowsTheScreenInItsCorner) {
  Bbs bbs(2, 5);
  PtyOptions options;
  options.columns = 120;
  options.rows = 40;
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
  ASSERT_EQ(veldrin.wait_exit().exit_code, 0) << veldrin.output();
  const VirtualTerminal& screen = veldrin.screen();
  EXPECT_EQ(screen.row_text(1), padded("Veldrin v1.1") + std::string(40, ' '));
  EXPECT_EQ(screen.row_text(4, 80), area_line(1, 5));
  expect_handed_back(veldrin, 5);
}

TEST(VeldrinOnATerminal, NoColorDrawsTheSameTextWithoutColours) {
  Bbs bbs(2, 5);
  PtyOptions options;
  options.env = {"NO_COLOR=1"};
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
  ASSERT_EQ(veldrin.wait_exit().exit_code, 0) << veldrin.output();
  const VirtualTerminal& screen = veldrin.screen();
  EXPECT_EQ(screen.row_text(3), area_line(0, 5));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen.cell(column, row).foreground, -1) << column << "," << row;
      ASSERT_EQ(screen.cell(column, row).background, -1) << column << "," << row;
    }
  }
}

// Windows of the screen's width and fewer rows; a narrower one gets plain lines
// (plain_console_pty_test.cpp).
struct WindowSize { int columns, rows; };
constexpr WindowSize kSmallWindows[] = {{80, 24}, {80, 10}};

TEST(VeldrinOnATerminal, SmallWindowsShowTheRowBeingWritten) {
  // Forty small areas, then a large one again and again: its live counter is on the row
  // of the terminal's cursor, which is on screen, while the count is still running.
  std::vector<int> listed;
  for (int a = 0; a < 40; ++a) listed.push_back(a);
  for (int i = 0; i < 200; ++i) listed.push_back(40);
  Bbs bbs(41, 3, "", listed, [](int area) { return area == 40 ? 20000 : 3; });
  for (const WindowSize size : kSmallWindows) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    PtyOptions options;
    options.columns = size.columns;
    options.rows = size.rows;
    PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
    const VirtualTerminal& screen = veldrin.screen();
    const std::string live = area_line(40, -1).substr(0, 40);
    ASSERT_TRUE(veldrin.wait_until([&] {
      const std::string row = screen.row_text(screen.cursor_row());
      if (row.substr(0, 40) != live.substr(0, 40) || row.size() < 42) return false;
      const int count = std::atoi(row.substr(41).c_str());
      return count > 0 && count < 20000;
    }, 60000)) << "the live counter never showed on the cursor's row";
    EXPECT_LE(screen.cursor_row(), size.rows);
    // The area before it stands right above.
    EXPECT_EQ(screen.row_text(screen.cursor_row() - 1).substr(0, 21), "Processing Area: AREA");
    veldrin.send_signal(SIGINT);
    EXPECT_EQ(veldrin.wait_exit().signal, SIGINT);
    EXPECT_TRUE(veldrin.modes_as_at_start());
  }
}

TEST(VeldrinOnATerminal, SmallWindowsKeepTheLastAreaLinesAtTheEnd) {
  for (const bool missing_dir : {false, true}) {
    Bbs bbs(40, 3);
    // A run stops at the first area whose .DIR file is missing, its line last, and says so
    // below the screen.
    const int last = missing_dir ? 35 : 39;
    if (missing_dir) std::filesystem::remove(bbs.dir / "DATA/AREA35.DIR");
    for (const WindowSize size : kSmallWindows) {
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) + (missing_dir ? " missing" : ""));
      PtyOptions options;
      options.columns = size.columns;
      options.rows = size.rows;
      // The diagnostic of standard error aside, the screen is what this is about.
      const testkit::TempDir logs;
      options.stderr_path = logs / "stderr";
      PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
      ASSERT_EQ(veldrin.wait_exit().exit_code, missing_dir ? 1 : 0) << veldrin.output();
      EXPECT_EQ(testkit::read_file(logs / "stderr").value_or("").empty(), !missing_dir);
      const VirtualTerminal& screen = veldrin.screen();
      // The rows shown last, moved up one row for what follows them.
      for (int row = 1; row < size.rows; ++row) {
        const int area = last - (size.rows - 1) + row;
        const std::string want = area_line(area, missing_dir && area == 35 ? -1 : 3);
        EXPECT_EQ(screen.row_text(row), want) << row;
      }
      EXPECT_EQ(screen.cell(42, size.rows - 2).foreground, kLightRed);
      if (missing_dir) {
        EXPECT_EQ(screen.row_text(size.rows).substr(0, 24), "Error opening AREA35.DIR");
        EXPECT_TRUE(veldrin.in_line_mode());
      } else {
        expect_handed_back(veldrin, size.rows);
      }
    }
  }
}

TEST(VeldrinOnATerminal, DrawingKeepsPaceWithALargeListing) {
  Bbs bbs(1, 20000);
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()});
  ASSERT_EQ(veldrin.wait_exit(60000).exit_code, 0);
  EXPECT_EQ(veldrin.screen().row_text(3), area_line(0, 20000));  // the final count is drawn
  // A frame per record would be over 20000 frames; a few dozen a second are drawn.
  EXPECT_LT(veldrin.output().size(), 60000u);
}

TEST(VeldrinOnATerminal, CtrlCStopsARunAndHandsTheTerminalBack) {
  Bbs bbs(1, 20000);
  std::string config = bbs.dir.path() + "/DATA/\r\n" + bbs.dir / "ALL.TXT" + "\r\n";
  for (int i = 0; i < 1000; ++i) config += "0\r\n";  // long enough to be caught in the middle
  testkit::write_file(bbs.config(), config);
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()});
  ASSERT_TRUE(veldrin.wait_for_text("Files: 1"));
  EXPECT_FALSE(veldrin.in_line_mode());  // typed keys must not land on the screen
  veldrin.type("\x03");
  const testkit::PtyExit exit = veldrin.wait_exit(60000);
  EXPECT_EQ(exit.signal, SIGINT);
  const VirtualTerminal& screen = veldrin.screen();
  const int row = screen.cursor_row();
  EXPECT_EQ(screen.row_text(row), padded(""));
  EXPECT_EQ(screen.row_text(row - 1).substr(0, 16), "Processing Area:");
  expect_handed_back(veldrin, row);
}

TEST(VeldrinOnATerminal, MessagesBeforeAnyScreenAreNotDrawnOver) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"NOPE.CFG"}}) {
    PtyProgram veldrin(VELDRIN_PATH, args);
    veldrin.screen().feed("$ veldrin\r\n");
    ASSERT_EQ(veldrin.wait_exit().exit_code, 1);
    EXPECT_EQ(veldrin.output().find('\x1b'), std::string::npos);  // no screen, so nothing cleared
    EXPECT_EQ(veldrin.screen().row_text(1).substr(0, 9), "$ veldrin");
  }
}

// The diagnostic starts a line of its own only where it would run into the message: when
// standard output is a file, the terminal shows the diagnostic alone, from its first column.
TEST(VeldrinOnATerminal, TheDiagnosticStartsALineOfItsOwnOnlyBehindTheMessage) {
  const std::string diagnostic = "veldrin: cannot open NOPE.CFG: No such file or directory";
  {
    PtyProgram veldrin(VELDRIN_PATH, {"NOPE.CFG"});
    ASSERT_EQ(veldrin.wait_exit().exit_code, 1);
    EXPECT_EQ(veldrin.screen().row_text(1), padded("Error opening CFG file."));
    EXPECT_EQ(veldrin.screen().row_text(2), padded(diagnostic));
  }
  const testkit::TempDir logs;
  PtyOptions options;
  options.stdout_path = logs / "stdout";
  PtyProgram veldrin(VELDRIN_PATH, {"NOPE.CFG"}, options);
  ASSERT_EQ(veldrin.wait_exit().exit_code, 1);
  EXPECT_EQ(veldrin.screen().row_text(1), padded(diagnostic));
  EXPECT_EQ(testkit::read_file(logs / "stdout"), "Error opening CFG file.");
}

TEST(VeldrinOnATerminal, ErrorMessageStandsBelowTheScreen) {
  Bbs bbs(2, 5, "/dev/full");
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()});
  const testkit::PtyExit exit = veldrin.wait_exit();
  ASSERT_EQ(exit.exit_code, 1) << veldrin.output();
  const VirtualTerminal& screen = veldrin.screen();
  EXPECT_EQ(screen.row_text(1), padded("Veldrin v1.1"));
  // The message has no line end of its own; the diagnostic on standard error, the same
  // terminal, starts on a line of its own below it, and ends its line.
  const int last = screen.cursor_row() - 1;
  EXPECT_EQ(screen.row_text(last - 1), padded("Error writing output file."));
  EXPECT_EQ(screen.row_text(last), padded("veldrin: cannot write /dev/full: disk full"));
  EXPECT_EQ(screen.row_text(last + 1), padded(""));
  EXPECT_EQ(screen.row_text(last - 2).substr(0, 16), "Processing Area:");
  EXPECT_EQ(screen.cell(1, last - 1).foreground, -1);  // in the terminal's own colours
  EXPECT_TRUE(veldrin.in_line_mode());
}

}  // namespace

namespace {

// The /C dialogue on a terminal, answered key by key.
class WizardOnATerminal : public testing::Test {
 protected:
  WizardOnATerminal() : bbs_(7, 1) {}
  std::unique_ptr<PtyProgram> start() {
    PtyOptions options;
    options.cwd = bbs_.dir.path();
    return std::make_unique<PtyProgram>(VELDRIN_PATH, std::vector<std::string>{"/C"}, options);
  }
  std::string question(int area) const {
    return "Include Area number " + std::to_string(area) + " in the file listings (Y/N)?";
  }
  // Types the three answers; the last leaves the dialogue at the first area's question.
  void answer_paths(PtyProgram& wizard) {
    ASSERT_TRUE(wizard.wait_for_text("Enter the name of the configuration file you wish to create:"));
    wizard.type("NEW.CFG\r");
    ASSERT_TRUE(wizard.wait_for_text("Enter the path to your Renegade data files:"));
    wizard.type("DATX\x7f" "A\r");  // Backspace takes the X back
    ASSERT_TRUE(wizard.wait_for_text("Enter the path and filename of the file listing you wish to create:"));
    const VirtualTerminal& screen = wizard.screen();
    EXPECT_EQ(screen.row_text(1), padded("Enter the name of the configuration file you wish to create:"));
    EXPECT_EQ(screen.row_text(2), padded("NEW.CFG"));
    EXPECT_EQ(screen.row_text(3), padded(""));
    EXPECT_EQ(screen.row_text(5), padded("DATA"));
    EXPECT_EQ(screen.cell(1, 5).foreground, kLightGreen);
    EXPECT_EQ(screen.cursor_row(), 8);
    wizard.type("ALL.TXT\r");
    ASSERT_TRUE(wizard.wait_for_text(question(0)));
  }
  Bbs bbs_;
};

TEST_F(WizardOnATerminal, QuestionsAnswersAndKeysThatAnswerTwoQuestions) {
  auto wizard = start();
  answer_paths(*wizard);
  wizard->type("y");
  ASSERT_TRUE(wizard->wait_for_text(question(1)));
  // A cursor key is 0 and then its scan code (72, 'H'): neither is Y or N, and each
  // answers a question.
  wizard->type("\x1b[A");
  ASSERT_TRUE(wizard->wait_for_text(question(3)));
  wizard->type("n");
  ASSERT_TRUE(wizard->wait_for_text(question(4)));
  wizard->type("\x03");  // Ctrl-C: a key like any other, which stops nothing
  ASSERT_TRUE(wizard->wait_for_text(question(5)));
  wizard->type("\x1b");  // Escape on its own, told apart by the wait after it
  ASSERT_TRUE(wizard->wait_for_text(question(6)));
  EXPECT_EQ(wizard->screen().row_text(1), padded(question(6)));
  EXPECT_EQ(wizard->screen().cursor_column(), static_cast<int>(question(6).size()) + 1);
  wizard->type("Y");
  const testkit::PtyExit exit = wizard->wait_exit();
  EXPECT_EQ(exit.exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs_.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n0\r\n6\r\n");
  // The last question and its answer stay; the shell goes on below them.
  EXPECT_EQ(wizard->screen().row_text(1), padded(question(6) + " Yes"));
  expect_handed_back(*wizard, 2);
}

TEST_F(WizardOnATerminal, SignalsHandTheTerminalBack) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    auto wizard = start();
    answer_paths(*wizard);
    wizard->type("n");
    ASSERT_TRUE(wizard->wait_for_text(question(1)));
    ASSERT_FALSE(wizard->in_line_mode());
    wizard->send_signal(signal_number);
    const testkit::PtyExit exit = wizard->wait_exit();
    EXPECT_EQ(exit.signal, signal_number);
    EXPECT_EQ(wizard->screen().row_text(1), padded(question(1)));
    expect_handed_back(*wizard, 2);
  }
}

}  // namespace

namespace {

TEST_F(WizardOnATerminal, AWindowNarrowedMeanwhileKeepsItsFrameCutToTheWidth) {
  // The kind of console is chosen at the start: lines written now would land among the
  // frame's rows. The frame is drawn again for the new size, and whole once widened.
  auto wizard = start();
  answer_paths(*wizard);
  wizard->resize(40, 20);
  ASSERT_TRUE(wizard->wait_until([&] { return wizard->screen().row_text(1) == question(0).substr(0, 40); }));
  wizard->resize(80, 25);
  ASSERT_TRUE(wizard->wait_until([&] { return wizard->screen().row_text(1) == padded(question(0)); }));
  wizard->type("YNNNNNN");
  EXPECT_EQ(wizard->wait_exit().exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs_.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n0\r\n");
  expect_handed_back(*wizard, 2);
}

TEST_F(WizardOnATerminal, ScreenIsDrawnAgainAfterAStopOrAResize) {
  for (int signal_number : {SIGTSTP, SIGWINCH}) {
    SCOPED_TRACE(signal_number);
    auto wizard = start();
    answer_paths(*wizard);
    // Someone else wrote on the terminal meanwhile, as the shell does while a program is
    // stopped.
    wizard->screen().feed("\x1b[H\x1b[2J[1]+  Stopped   veldrin /C");
    wizard->send_signal(signal_number);
    // The redraw may reach the terminal in more than one piece: wait for its end, the
    // cursor behind the question.
    const int behind_question = static_cast<int>(question(0).size()) + 1;
    ASSERT_TRUE(wizard->wait_until([&] {
      return wizard->screen().row_text(1) == padded(question(0)) &&
             wizard->screen().cursor_column() == behind_question;
    }));
    EXPECT_FALSE(wizard->screen().shows("Stopped"));
    EXPECT_FALSE(wizard->in_line_mode());
    wizard->type("YNNNNNN");
    EXPECT_EQ(wizard->wait_exit().exit_code, 0);
    EXPECT_EQ(testkit::read_file(bbs_.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n0\r\n");
    expect_handed_back(*wizard, 2);
  }
}

}  // namespace
