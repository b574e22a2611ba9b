// veldrin on terminals that take no escape sequences (TERM=dumb, no TERM) or are narrower
// than its screen, and the ways out of its dialogue, on a pseudo-terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lister/pty_fixture.h"
#include "testkit/pty_screen.h"
#include "testkit/testkit.h"

namespace {

using lister_pty::area_line;
using lister_pty::Bbs;
using lister_pty::padded;
using testkit::PtyOptions;
using testkit::PtyProgram;
using testkit::VirtualTerminal;

// The bare name is the case of no TERM at all, apart from a TERM that is set but empty.
constexpr const char* kNoEscapes[] = {"TERM=dumb", "TERM", "TERM="};

std::string question(int area) { return "Include Area number " + std::to_string(area) + " in the file listings (Y/N)?"; }

// Names only, without going into subfolders. A set compares equal whatever order the directory is
// read in.
std::set<std::string> folder_entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text goes.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(VeldrinOnAPlainTerminal, ARunLeavesOneLinePerArea) {
  for (const char* term : kNoEscapes) {
    SCOPED_TRACE(term);
    Bbs bbs(3, 5);
    PtyOptions options;
    options.env = {term};
    PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
    ASSERT_EQ(veldrin.wait_exit().exit_code, 0);
    // Looked for in the raw bytes, since a terminal acts on an escape sequence and need not show
    // it in a row.
    EXPECT_EQ(veldrin.output().find('\x1b'), std::string::npos);
    const VirtualTerminal& screen = veldrin.screen();
    EXPECT_EQ(screen.row_text(1), padded("Veldrin v1.1"));
    EXPECT_EQ(screen.row_text(2), padded(""));
    // Areas 0 to 2 stand on rows 3 to 5. The last line is ended too, which leaves the cursor at
    // the start of row 6.
    for (int area = 0; area < 3; ++area) EXPECT_EQ(screen.row_text(3 + area), area_line(area, 5));
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cell(1, 1).foreground, -1);  // no colours
    EXPECT_TRUE(veldrin.modes_as_at_start());
  }
}

// The rows a terminal `columns` wide shows for `lines` written one after the other, each
// wrapped by the terminal itself, blanks at the end of a row left out.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, int columns) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    // The body runs at least once, so an empty line still takes a row, and a line of exactly
    // `columns` characters takes one row, not two. The 60 characters of the first question at 40
    // columns give "Enter the name of the configuration file" and " you wish to create:"; the
    // blank in front of the second stays.
    do {
      rows.push_back(trimmed(line.substr(at, static_cast<std::size_t>(columns))));
      at += static_cast<std::size_t>(columns);
    } while (at < line.size());
  }
  return rows;
}

// Checks only the rows it is given. What stands below them is not looked at, so callers check the
// cursor's row as well to see where the output ended.
void expect_rows(const VirtualTerminal& screen, const std::vector<std::string>& rows, int first_row = 1) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    EXPECT_EQ(trimmed(screen.row_text(row)), rows[i]) << row;
  }
}

// How often `text` stands in `bytes` (where the terminal has made every line end CR CR LF).
int occurrences(const std::string& bytes, const std::string& text) {
  int n = 0;
  // Each search starts one byte past the last hit, so overlapping hits count too.
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

struct WindowSize { int columns, rows; };

TEST(VeldrinOnANarrowTerminal, ARunWritesEachAreaLineOnceWithItsCount) {
  // One column short of the screen is as narrow as any: a cut row loses its counter.
  for (const WindowSize size : {WindowSize{40, 20}, WindowSize{60, 15}, WindowSize{79, 25}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    Bbs bbs(3, 5);
    PtyOptions options;
    options.columns = size.columns;
    options.rows = size.rows;
    PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
    ASSERT_EQ(veldrin.wait_exit().exit_code, 0);
    EXPECT_EQ(veldrin.output().find('\x1b'), std::string::npos);
    // "Files:" ends at column 40, so in the 40-column window the count wraps: each area takes two
    // rows, the second holding " 5". That makes 8 rows and leaves the cursor on row 9; at 60 and
    // 79 columns there are 5 rows and the cursor is on row 6.
    const std::vector<std::string> rows = wrapped(
        {"Veldrin v1.1", "", trimmed(area_line(0, 5)), trimmed(area_line(1, 5)), trimmed(area_line(2, 5))},
        size.columns);
    const VirtualTerminal& screen = veldrin.screen();
    expect_rows(screen, rows);
    EXPECT_EQ(screen.cursor_row(), static_cast<int>(rows.size()) + 1);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_TRUE(veldrin.modes_as_at_start());
  }
}

// Areas 0 to 34 are listed and the missing .DIR file of area 35 ends the run. The lines outgrow
// the 20 rows, so the earlier ones are checked in the raw output and only the last ones on the
// screen.
TEST(VeldrinOnANarrowTerminal, ALongRunScrollsAndEndsWithItsMessage) {
  Bbs bbs(40, 3);
  std::filesystem::remove(bbs.dir / "DATA/AREA35.DIR");
  PtyOptions options;
  options.columns = 40;
  options.rows = 20;
  const testkit::TempDir logs;
  options.stderr_path = logs / "stderr";  // the screen alone
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config()}, options);
  ASSERT_EQ(veldrin.wait_exit().exit_code, 1);
  EXPECT_NE(testkit::read_file(logs / "stderr").value_or("").find("AREA35.DIR: No such file or directory"),
            std::string::npos);
  const std::string& output = veldrin.output();
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  // The bytes hold each line unbroken, as the wrapping is the terminal's. The "\r" pins the end of
  // the count: without it "Files: 3" would also match a count of 30.
  for (int area = 0; area < 35; ++area) EXPECT_EQ(occurrences(output, trimmed(area_line(area, 3)) + "\r"), 1) << area;
  // Standard error goes to a file here; on the terminal its diagnostic would add another.
  EXPECT_EQ(occurrences(output, "AREA35.DIR"), 2);  // its line, and the message
  // The area that stopped the run and the message, on the last rows.
  const VirtualTerminal& screen = veldrin.screen();
  // Area 34 takes two rows. Area 35 never got a count, so its line is exactly 40 characters and
  // takes one. The three rows start at 20 - 3 = 17 and end just above the message on row 20.
  const std::vector<std::string> rows = wrapped({trimmed(area_line(34, 3)), trimmed(area_line(35, -1))}, 40);
  expect_rows(screen, rows, 20 - static_cast<int>(rows.size()));
  EXPECT_EQ(trimmed(screen.row_text(20)), "Error opening AREA35.DIR");
}

// The dialogue's transcript on a terminal that takes no escape sequences, and on one
// narrower than its screen: every question and every answer typed stands on its rows as
// the terminal wraps them, and the configuration holds the areas answered yes.
TEST(VeldrinDialogue, ItsTranscriptShowsQuestionsAndTypedAnswersOnPlainAndNarrowTerminals) {
  struct Case {
    std::string what;
    std::vector<std::string> env;
    int columns, rows;
    std::vector<std::string> keys;     // one answer per area
    std::vector<std::string> answers;  // what each answer shows after its question
    std::string areas;                 // the configuration's area lines
  };
  std::vector<Case> cases;
  for (const char* term : kNoEscapes) {
    // Esc leaves an area out without a word.
    cases.push_back({term, {term}, 80, 25, {"y", "n", "\x1b", "Y"}, {" Yes", " No", "", " Yes"}, "0\r\n3\r\n"});
  }
  cases.push_back({"40 x 20", {}, 40, 20, {"y", "n", "Y"}, {" Yes", " No", " Yes"}, "0\r\n2\r\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs(static_cast<int>(c.keys.size()), 1);
    PtyOptions options;
    options.env = c.env;
    options.columns = c.columns;
    options.rows = c.rows;
    options.cwd = bbs.dir.path();
    PtyProgram wizard(VELDRIN_PATH, {"/C"}, options);
    // Keys typed ahead of a question on a plain terminal are the terminal's to echo: each
    // is typed once the program reads.
    const auto ask = [&](const std::string& text, const std::string& keys) {
      ASSERT_TRUE(wizard.wait_until([&] { return wizard.output().find(text) != std::string::npos; })) << text;
      ASSERT_TRUE(wizard.wait_for_reading());
      wizard.type(keys);
    };
    ask("Enter the name of the configuration file you wish to create:", "NEW.CFG\r");
    ask("Enter the path to your Renegade data files:", "DATX\x7f" "A\r");  // the terminal's own editing
    ask("Enter the path and filename of the file listing you wish to create:", "ALL.TXT\r");
    for (std::size_t area = 0; area < c.keys.size(); ++area) ask(question(static_cast<int>(area)), c.keys[area]);
    ASSERT_EQ(wizard.wait_exit().exit_code, 0);
    EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n" + c.areas);
    EXPECT_EQ(wizard.output().find('\x1b'), std::string::npos);
    std::vector<std::string> lines = {
        "Enter the name of the configuration file you wish to create:",
        "NEW.CFG",
        "",
        "Enter the path to your Renegade data files:",
        "DATA",
        "",
        "Enter the path and filename of the file listing you wish to create:",
        "ALL.TXT",
    };
    for (std::size_t area = 0; area < c.answers.size(); ++area) {
      lines.push_back(question(static_cast<int>(area)) + c.answers[area]);
    }
    const std::vector<std::string> rows = wrapped(lines, c.columns);
    expect_rows(wizard.screen(), rows);
    EXPECT_EQ(wizard.screen().cursor_row(), static_cast<int>(rows.size()) + 1);
    EXPECT_TRUE(wizard.modes_as_at_start());
  }
}

TEST(VeldrinOnANarrowTerminal, AWindowWidenedMeanwhileKeepsGettingLines) {
  // The kind of console is chosen at the start: a frame drawn now would land among the
  // lines written so far.
  Bbs bbs(2, 1);
  PtyOptions options;
  options.columns = 40;
  options.rows = 20;
  options.cwd = bbs.dir.path();
  PtyProgram wizard(VELDRIN_PATH, {"/C"}, options);
  ASSERT_TRUE(wizard.wait_until([&] { return wizard.output().find("create:") != std::string::npos; }));
  ASSERT_TRUE(wizard.wait_for_reading());
  wizard.type("NEW.CFG\r");
  ASSERT_TRUE(wizard.wait_until([&] { return wizard.output().find("data files:") != std::string::npos; }));
  ASSERT_TRUE(wizard.wait_for_reading());
  // The program is reading its second answer when the window grows, so the questions after it are
  // written at the new width.
  wizard.resize(100, 30);
  wizard.type("DATA\r");
  // "create:" alone would match the first question, which is in the output already, and the wait
  // would end too early.
  ASSERT_TRUE(wizard.wait_until([&] { return wizard.output().find("file listing you wish to create:") != std::string::npos; }));
  ASSERT_TRUE(wizard.wait_for_reading());
  wizard.type("ALL.TXT\r");
  ASSERT_TRUE(wizard.wait_until([&] { return wizard.output().find(question(0)) != std::string::npos; }));
  ASSERT_TRUE(wizard.wait_for_reading());
  // Answers both questions in one go: area 0 is left out and area 1 taken, so the file lists only
  // 1.
  wizard.type("nY");
  ASSERT_EQ(wizard.wait_exit().exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n1\r\n");
  // An escape sequence here would mean that the program had changed to the drawn screen once the
  // window was wide enough.
  EXPECT_EQ(wizard.output().find('\x1b'), std::string::npos);
  EXPECT_EQ(occurrences(wizard.output(), question(0) + " No\r"), 1);
}

// The dialogue answered up to its text prompt `prompt` (1 to 3), which gets `keys`.
struct AtAPrompt {
  const char* name;
  // Left empty in the cases called drawn, which run with the default environment of PtyOptions.
  std::vector<std::string> env;
  int prompt;
  std::string keys;
};

// Returns the program still running, with the keys sent but their effect not awaited; the caller
// waits for the next question or for the exit.
std::unique_ptr<PtyProgram> dialogue_at_prompt(const Bbs& bbs, const AtAPrompt& c) {
  PtyOptions options;
  options.env = c.env;
  options.cwd = bbs.dir.path();
  auto wizard = std::make_unique<PtyProgram>(VELDRIN_PATH, std::vector<std::string>{"/C"}, options);
  const char* prompts[] = {"Enter the name of the configuration file you wish to create:",
                           "Enter the path to your Renegade data files:",
                           "Enter the path and filename of the file listing you wish to create:"};
  // Two answers are enough, as the prompt aimed at gets c.keys instead. For prompt 3 the loop
  // types both and at its last turn only waits.
  const char* answers[] = {"NEW.CFG\r", "DATA\r"};
  // Each key once the program reads it: a Ctrl-C typed ahead of the prompt, while the
  // program is still busy, is the terminal's interrupt.
  for (int p = 0; p < c.prompt; ++p) {
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(wizard->wait_for_text(prompts[p]));
    EXPECT_TRUE(wizard->wait_for_reading());
    if (p + 1 < c.prompt) wizard->type(answers[p]);
  }
  wizard->type(c.keys);
  return wizard;
}

TEST(VeldrinDialogue, CtrlCAtATypedAnswerEndsItWith255) {
  // Each of the three prompts on both kinds of console, with Ctrl-C on an empty answer at the
  // second and after typed letters at the others.
  const AtAPrompt kCases[] = {
      {"drawn, first prompt", {}, 1, "NEW\x03"},
      {"drawn, second prompt", {}, 2, "\x03"},
      {"drawn, third prompt", {}, 3, "ALL\x03"},
      {"plain, first prompt", {"TERM=dumb"}, 1, "NEW\x03"},
      {"plain, second prompt", {"TERM"}, 2, "\x03"},
      {"plain, third prompt", {"TERM=dumb"}, 3, "ALL\x03"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bbs bbs(2, 1);
    // An older configuration under the name that is typed shows whether a broken-off dialogue
    // touches it.
    testkit::write_file(bbs.dir / "NEW.CFG", "the last configuration\r\n");
    // Taken with NEW.CFG in place, so an equal set afterwards means that no half-written file
    // stayed and none was lost.
    const auto before = folder_entries(bbs.dir.path());
    auto wizard = dialogue_at_prompt(bbs, c);
    EXPECT_EQ(wizard->wait_exit().exit_code, 255);
    EXPECT_TRUE(wizard->modes_as_at_start());
    EXPECT_TRUE(wizard->screen().cursor_visible());
    // The way out runs the program's ending actions: the file being written goes, the
    // last one stays.
    EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "the last configuration\r\n");
    EXPECT_EQ(folder_entries(bbs.dir.path()), before);
  }
}

TEST(VeldrinDialogue, OtherWaysOutOfATypedAnswer) {
  {
    // Ctrl-\ quits as it does everywhere on a terminal.
    Bbs bbs(2, 1);
    auto wizard = dialogue_at_prompt(bbs, {"Ctrl-\\", {}, 2, "DA\x1c"});
    // The process is ended by the signal itself, not by an exit code as with Ctrl-C, and the
    // terminal's modes must be back all the same.
    EXPECT_EQ(wizard->wait_exit().signal, SIGQUIT);
    EXPECT_TRUE(wizard->modes_as_at_start());
  }
  // One terminal that takes escape sequences and one that does not, so the message is checked on
  // both kinds of console.
  for (const char* term : {"TERM=xterm", "TERM=dumb"}) {
    SCOPED_TRACE(term);
    // Ctrl-D on an empty line ends it empty: no file of that name can be made.
    Bbs bbs(2, 1);
    auto wizard = dialogue_at_prompt(bbs, {"Ctrl-D", {term}, 1, "\x04"});
    EXPECT_EQ(wizard->wait_exit().exit_code, 1);
    EXPECT_TRUE(wizard->screen().shows("Error opening configuration file!"));
    EXPECT_TRUE(wizard->modes_as_at_start());
  }
}

TEST(VeldrinDialogue, CtrlCAtAQuestionIsAKey) {
  Bbs bbs(2, 1);
  // The keys end with a return, which completes the third prompt and takes the dialogue on to its
  // Y/N questions.
  auto wizard = dialogue_at_prompt(bbs, {"Ctrl-C at a Y/N question", {}, 3, "ALL.TXT\r"});
  ASSERT_TRUE(wizard->wait_for_text(question(0)));
  ASSERT_TRUE(wizard->wait_for_reading());
  wizard->type("\x03");
  // The next question coming up shows that Ctrl-C did not end the program here. It counted as a
  // no: the file written at the end lists area 1 and not area 0.
  ASSERT_TRUE(wizard->wait_for_text(question(1)));
  wizard->type("y");
  EXPECT_EQ(wizard->wait_exit().exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n1\r\n");
}

}  // namespace
