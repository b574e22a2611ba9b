// veldrin on terminals that take no escape sequences (TERM=dumb, no TERM), and the ways
// out of its dialogue, on a pseudo-terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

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

constexpr const char* kNoEscapes[] = {"TERM=dumb", "TERM", "TERM="};

std::string question(int area) { return "Include Area number " + std::to_string(area) + " in the file listings (Y/N)?"; }

std::set<std::string> folder_entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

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
    EXPECT_EQ(veldrin.output().find('\x1b'), std::string::npos);
    const VirtualTerminal& screen = veldrin.screen();
    EXPECT_EQ(screen.row_text(1), padded("Veldrin v1.1"));
    EXPECT_EQ(screen.row_text(2), padded(""));
    for (int area = 0; area < 3; ++area) EXPECT_EQ(screen.row_text(3 + area), area_line(area, 5));
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cell(1, 1).foreground, -1);  // no colours
    EXPECT_TRUE(veldrin.modes_as_at_start());
  }
}

TEST(VeldrinOnAPlainTerminal, TheDialogueShowsQuestionsAndTypedAnswers) {
  for (const char* term : kNoEscapes) {
    SCOPED_TRACE(term);
    Bbs bbs(4, 1);
    PtyOptions options;
    options.env = {term};
    options.cwd = bbs.dir.path();
    PtyProgram wizard(VELDRIN_PATH, {"/C"}, options);
    // Keys typed ahead of a question on a plain terminal are the terminal's to echo: each
    // is typed once the program reads.
    ASSERT_TRUE(wizard.wait_for_text("Enter the name of the configuration file you wish to create:"));
    ASSERT_TRUE(wizard.wait_for_reading());
    wizard.type("NEW.CFG\r");
    ASSERT_TRUE(wizard.wait_for_text("Enter the path to your Renegade data files:"));
    ASSERT_TRUE(wizard.wait_for_reading());
    wizard.type("DATX\x7f" "A\r");  // the terminal's own editing takes the X back
    ASSERT_TRUE(wizard.wait_for_text("Enter the path and filename of the file listing you wish to create:"));
    ASSERT_TRUE(wizard.wait_for_reading());
    wizard.type("ALL.TXT\r");
    for (int area = 0; area < 4; ++area) {
      ASSERT_TRUE(wizard.wait_for_text(question(area)));
      ASSERT_TRUE(wizard.wait_for_reading());
      wizard.type(area == 0 ? "y" : area == 1 ? "n" : area == 2 ? "\x1b" : "Y");
    }
    ASSERT_EQ(wizard.wait_exit().exit_code, 0);
    EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n0\r\n3\r\n");
    EXPECT_EQ(wizard.output().find('\x1b'), std::string::npos);
    const std::string want[] = {
        "Enter the name of the configuration file you wish to create:",
        "NEW.CFG",
        "",
        "Enter the path to your Renegade data files:",
        "DATA",
        "",
        "Enter the path and filename of the file listing you wish to create:",
        "ALL.TXT",
        question(0) + " Yes",
        question(1) + " No",
        question(2),
        question(3) + " Yes",
    };
    const VirtualTerminal& screen = wizard.screen();
    for (int row = 1; row <= 12; ++row) EXPECT_EQ(trimmed(screen.row_text(row)), want[row - 1]) << row;
    EXPECT_EQ(screen.cursor_row(), 13);
    EXPECT_TRUE(wizard.modes_as_at_start());
  }
}

// The dialogue answered up to its text prompt `prompt` (1 to 3), which gets `keys`.
struct AtAPrompt {
  const char* name;
  std::vector<std::string> env;
  int prompt;
  std::string keys;
};

std::unique_ptr<PtyProgram> dialogue_at_prompt(const Bbs& bbs, const AtAPrompt& c) {
  PtyOptions options;
  options.env = c.env;
  options.cwd = bbs.dir.path();
  auto wizard = std::make_unique<PtyProgram>(VELDRIN_PATH, std::vector<std::string>{"/C"}, options);
  const char* prompts[] = {"Enter the name of the configuration file you wish to create:",
                           "Enter the path to your Renegade data files:",
                           "Enter the path and filename of the file listing you wish to create:"};
  const char* answers[] = {"NEW.CFG\r", "DATA\r"};
  // Each key once the program reads it: a Ctrl-C typed ahead of the prompt, while the
  // program is still busy, is the terminal's interrupt.
  for (int p = 0; p < c.prompt; ++p) {
    EXPECT_TRUE(wizard->wait_for_text(prompts[p]));
    EXPECT_TRUE(wizard->wait_for_reading());
    if (p + 1 < c.prompt) wizard->type(answers[p]);
  }
  wizard->type(c.keys);
  return wizard;
}

TEST(VeldrinDialogue, CtrlCAtATypedAnswerEndsItWith255) {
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
    testkit::write_file(bbs.dir / "NEW.CFG", "the last configuration\r\n");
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
    EXPECT_EQ(wizard->wait_exit().signal, SIGQUIT);
    EXPECT_TRUE(wizard->modes_as_at_start());
  }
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
  auto wizard = dialogue_at_prompt(bbs, {"Ctrl-C at a Y/N question", {}, 3, "ALL.TXT\r"});
  ASSERT_TRUE(wizard->wait_for_text(question(0)));
  ASSERT_TRUE(wizard->wait_for_reading());
  wizard->type("\x03");
  ASSERT_TRUE(wizard->wait_for_text(question(1)));
  wizard->type("y");
  EXPECT_EQ(wizard->wait_exit().exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nALL.TXT\r\n1\r\n");
}

}  // namespace
