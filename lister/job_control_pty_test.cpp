// veldrin as a job of a shell on a pseudo-terminal: in the background, with its output in
// a file, and ended by signals; the terminal's modes afterwards are what they were.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lister/pty_fixture.h"
#include "testkit/pty_screen.h"
#include "testkit/testkit.h"

namespace {

using lister_pty::Bbs;
using testkit::PtyOptions;
using testkit::PtyProgram;

std::string question(int area) { return "Include Area number " + std::to_string(area) + " in the file listings (Y/N)?"; }

// A file that holds no control byte but the CR LF of the program's own messages.
void expect_no_control_bytes(const std::string& path) {
  const std::string bytes = testkit::read_file(path).value_or("");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, since a byte from 0x80 up would be negative in a signed char and fail the
    // comparison with 0x20.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      // Steps over the LF, and the loop's own step then leaves the pair behind. A CR or LF on its
      // own still fails.
      ++i;
      continue;
    }
    ASSERT_GE(byte, 0x20) << "byte " << i << " of " << path;
  }
}

TEST(VeldrinInTheBackground, ARunNeverStopsAndLeavesTheTerminalAlone) {
  for (const bool output_in_a_file : {false, true}) {
    SCOPED_TRACE(output_in_a_file ? "veldrin LISTER.CFG > log &" : "veldrin LISTER.CFG &");
    Bbs bbs(40, 3);
    PtyOptions options;
    options.background = true;
    if (output_in_a_file) options.stdout_path = bbs.dir / "log";
    PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
    ASSERT_EQ(veldrin.wait_exit().exit_code, 0) << veldrin.output();
    EXPECT_EQ(veldrin.output(), "");  // nothing drawn, and never "Stopped"
    EXPECT_TRUE(veldrin.modes_as_at_start());
    // The listing is the one a run in the foreground writes.
    Bbs same(40, 3);
    // This run has a directory of its own, so its listing does not replace the one it is compared
    // with.
    PtyProgram foreground(VELDRIN_PATH, {same.config()});
    ASSERT_EQ(foreground.wait_exit().exit_code, 0);
    EXPECT_EQ(testkit::read_file(bbs.dir / "ALL.TXT"), testkit::read_file(same.dir / "ALL.TXT"));
    // Two missing or empty listings would compare equal as well, so the size is checked too: 40
    // areas of 3 files at 80 bytes make 9600, and the listing has to be larger.
    EXPECT_GT(testkit::read_file(bbs.dir / "ALL.TXT").value_or("").size(), 40u * 3u * 80u);
  }
}

TEST(VeldrinInTheBackground, ARunBroughtToTheForegroundDrawsItsWholeScreen) {
  // One area of 20000 files, listed 1000 times, is 20 million file records: the run is still busy
  // when it is brought to the foreground and when SIGINT comes.
  Bbs bbs(1, 20000, "", std::vector<int>(1000, 0));
  PtyOptions options;
  options.background = true;
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
  veldrin.bring_to_foreground();
  // The banner belongs to the start of the run, before the program had the terminal. Finding it on
  // row 1 shows that the screen is drawn from its top and not just from the row being counted.
  ASSERT_TRUE(veldrin.wait_until([&] {
    return veldrin.screen().row_text(1).substr(0, 12) == "Veldrin v1.1" &&
           veldrin.screen().row_text(3).substr(0, 16) == "Processing Area:";
  }));
  EXPECT_FALSE(veldrin.in_line_mode());  // its own modes, now that it has the terminal
  veldrin.send_signal(SIGINT);
  EXPECT_EQ(veldrin.wait_exit().signal, SIGINT);
  EXPECT_TRUE(veldrin.modes_as_at_start());
}

TEST(VeldrinInTheBackground, TheDialogueWaitsStoppedUntilBroughtBack) {
  Bbs bbs(2, 1);
  PtyOptions options;
  options.background = true;
  options.cwd = bbs.dir.path();
  PtyProgram wizard(VELDRIN_PATH, {"/C"}, options);
  // Waiting for the stop first gives the next check its meaning: the program has had its chance to
  // draw and has not asked its first question.
  ASSERT_TRUE(wizard.wait_for_text("[1]+  Stopped"));
  EXPECT_FALSE(wizard.screen().shows("Enter the name"));
  wizard.bring_to_foreground();
  ASSERT_TRUE(wizard.wait_for_text("Enter the name of the configuration file you wish to create:"));
  EXPECT_FALSE(wizard.screen().shows("Stopped"));  // the whole screen drawn
  // The three answers are sent in one go, without waiting for each question, so keys typed ahead
  // have to be kept.
  wizard.type("NEW.CFG\rDATA\rALL.TXT\r");
  ASSERT_TRUE(wizard.wait_for_text(question(0)));
  wizard.type("yy");
  EXPECT_EQ(wizard.wait_exit().exit_code, 0);
  // The data path gains its backslash, and each "y" adds the number of its area, 0 and then 1.
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n0\r\n1\r\n");
  EXPECT_TRUE(wizard.modes_as_at_start());
}

TEST(VeldrinEndedBySignals, OutputInAFileGetsNoControlBytes) {
  struct Case { const char* name; bool dialogue; bool errors_in_a_file; int signal; };
  // Standard output is a file in all four cases. What varies is where the drawing can go: to
  // standard error while that is the terminal, otherwise to the controlling terminal for the
  // dialogue and nowhere for a run.
  const Case kCases[] = {
      {"SIGTERM in the dialogue, drawn on standard error", true, false, SIGTERM},
      {"SIGTERM in the dialogue, drawn on the controlling terminal", true, true, SIGTERM},
      {"SIGINT in a run, drawn on standard error", false, false, SIGINT},
      {"SIGINT in a run with no terminal but standard input", false, true, SIGINT},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The dialogue needs only two small areas to ask about; a run gets the long list, so that the
    // signal arrives in the middle of it.
    Bbs bbs(c.dialogue ? 2 : 1, c.dialogue ? 1 : 20000, "", c.dialogue ? std::vector<int>{} : std::vector<int>(1000, 0));
    PtyOptions options;
    options.cwd = bbs.dir.path();
    options.stdout_path = bbs.dir / "out.log";
    if (c.errors_in_a_file) options.stderr_path = bbs.dir / "err.log";
    PtyProgram veldrin(VELDRIN_PATH, {c.dialogue ? "/C" : bbs.config()}, options);
    if (c.dialogue) {
      ASSERT_TRUE(veldrin.wait_for_text("Enter the name of the configuration file you wish to create:"));
      veldrin.type("NEW.CFG\rDATA\rALL.TXT\r");
      ASSERT_TRUE(veldrin.wait_for_text(question(0)));
    } else if (!c.errors_in_a_file) {
      ASSERT_TRUE(veldrin.wait_for_text("Files: 1"));
    } else {
      // Nothing to see: wait for the listing being written (under whatever name) to grow.
      ASSERT_TRUE(veldrin.wait_until([&] {
        // Only the top directory is searched, because the .DIR file with its 20000 records lies
        // below it in DATA and is there before the run starts.
        for (const auto& entry : std::filesystem::directory_iterator(bbs.dir.path())) {
          if (entry.is_regular_file() && entry.file_size() > 100000) return true;
        }
        return false;
      }));
    }
    veldrin.send_signal(c.signal);
    // The program has to die of the signal itself, not exit with a code, so that its parent can
    // see what ended it.
    EXPECT_EQ(veldrin.wait_exit().signal, c.signal);
    expect_no_control_bytes(bbs.dir / "out.log");
    if (c.errors_in_a_file) {
      expect_no_control_bytes(bbs.dir / "err.log");
    }
    // With both outputs in files, a run draws nothing on the terminal, not even while it is being
    // ended.
    if (!c.dialogue && c.errors_in_a_file) {
      EXPECT_EQ(veldrin.output(), "");
    }
    EXPECT_TRUE(veldrin.modes_as_at_start());
  }
}

TEST(VeldrinEndedBySignals, MessagesInAFileAreTheirOwnText) {
  // Writes to /dev/full fail as on a full disk, which brings up the error message without filling
  // one.
  Bbs bbs(2, 5, "/dev/full");
  PtyOptions options;
  options.stdout_path = bbs.dir / "out.log";
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
  ASSERT_EQ(veldrin.wait_exit().exit_code, 1);
  // Compared whole, so even a line end added for the terminal's sake would fail here.
  EXPECT_EQ(testkit::read_file(bbs.dir / "out.log"), "Error writing output file.");
  EXPECT_TRUE(veldrin.screen().shows("Processing Area:"));  // drawn on standard error
}

TEST(VeldrinEndedBySignals, ACrashInARunPutsTheTerminalModesBack) {
  for (const int signal_number : {SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(signal_number);
    Bbs bbs(1, 20000, "", std::vector<int>(1000, 0));
    PtyProgram veldrin(VELDRIN_PATH, {bbs.config()});
    ASSERT_TRUE(veldrin.wait_for_text("Files: 1"));
    // Without this, the check of the modes at the end would also pass for a program that had never
    // changed them.
    ASSERT_FALSE(veldrin.in_line_mode());
    veldrin.send_signal(signal_number);
    // Putting the modes back must not swallow the crash: the process still has to end by the same
    // signal.
    EXPECT_EQ(veldrin.wait_exit().signal, signal_number);
    EXPECT_TRUE(veldrin.modes_as_at_start());
    EXPECT_TRUE(veldrin.screen().cursor_visible());
  }
}

}  // namespace
