// The built veldrin's /C dialogue with its answers piped in. (On a terminal it is driven
// key by key in lister/console_pty_test.cpp.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

using testkit::TempDir;

constexpr std::string_view kFourAreas = R"(
area GAMES Games
file DOOM1.ZIP 100 Doom
area UTILS Utilities
file QEDIT.ZIP 127 Editor
area NEWUP New Uploads
area MISC Miscellaneous
file A.ZIP 1 A
)";

// Runs "veldrin /C" in `cwd` with `answers` on standard input.
testkit::RunResult configure(const std::string& cwd, std::string answers, std::vector<std::string> env = {}) {
  testkit::RunOptions options;
  options.cwd = cwd;
  options.stdin_data = std::move(answers);
  options.env = std::move(env);
  return testkit::run_program(VELDRIN_PATH, {"/C"}, options);
}

TEST(WizardPiped, WritesTheConfigurationFromTheAnswers) {
  struct Case {
    const char* what;
    std::string answers, config;
  };
  const Case cases[] = {
      {"Y, N, Escape, y", "NEW.CFG\nDATA\nLIST.TXT\nYN\x1By", "DATA\\\r\nLIST.TXT\r\n0\r\n3\r\n"},
      {"CR LF line ends", "NEW.CFG\r\nDATA\\\r\nLIST.TXT\r\nnYyN", "DATA\\\r\nLIST.TXT\r\n1\r\n2\r\n"},
      {"a path with a final /", "NEW.CFG\nDATA/\nLIST.TXT\nYYYY", "DATA/\r\nLIST.TXT\r\n0\r\n1\r\n2\r\n3\r\n"},
      {"input ends before the areas", "NEW.CFG\nDATA\n", "DATA\\\r\n\r\n"},
      {"input ends after two keys", "NEW.CFG\nDATA\nL\nNY", "DATA\\\r\nL\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testkit::write_bbs(dir / "DATA", kFourAreas);
    const testkit::RunResult r = configure(dir.path(), c.answers);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testkit::read_file(dir / "NEW.CFG"), c.config);
  }
}

// Every failure is proved on the screen model in lister/wizard_test.cpp, and told on
// standard output and standard error in diagnostics_test.cpp; here, that piped input
// running out before the file is named is no name at all.
TEST(WizardPiped, NoInputIsNoConfigurationName) {
  TempDir dir;
  testkit::write_bbs(dir / "DATA", kFourAreas);
  const testkit::RunResult r = configure(dir.path(), "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error opening configuration file!");
  EXPECT_TRUE(testkit::names_in(dir.path()) == std::vector<std::string>{"DATA"});
}

TEST(WizardPiped, WrittenConfigurationDrivesARun) {
  TempDir dir;
  testkit::write_bbs(dir / "DATA", kFourAreas);
  ASSERT_EQ(configure(dir.path(), "NEW.CFG\nDATA\nLIST.TXT\nYnxY").exit_code, 0);
  testkit::RunOptions in_dir;
  in_dir.cwd = dir.path();
  const testkit::RunResult wizard_run = testkit::run_program(VELDRIN_PATH, {"NEW.CFG"}, in_dir);
  EXPECT_EQ(wizard_run.exit_code, 0);
  EXPECT_EQ(wizard_run.out, "");
  const auto from_wizard = testkit::read_file(dir / "LIST.TXT");

  // The same areas from a configuration written by hand.
  testkit::write_file(dir / "HAND.CFG", "DATA\\\r\nHAND.TXT\r\n0\r\n3\r\n");
  ASSERT_EQ(testkit::run_program(VELDRIN_PATH, {"HAND.CFG"}, in_dir).exit_code, 0);
  ASSERT_TRUE(from_wizard.has_value());
  EXPECT_NE(from_wizard->find("Games"), std::string::npos);
  EXPECT_NE(from_wizard->find("Miscellaneous"), std::string::npos);
  EXPECT_EQ(from_wizard, testkit::read_file(dir / "HAND.TXT"));
}

}  // namespace
