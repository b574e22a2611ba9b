// The /C dialogue on the screen model, answered by a scripted keyboard.
#include "lister/wizard.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "host/file.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace lister {
namespace {

constexpr int kEscape = 27;
// Lines of a script that stand for Ctrl-C and Ctrl-\ typed at the prompt.
const std::string kCtrlC = "^C";
const std::string kCtrlBackslash = "^\\";

// Answers lines and keys in the order given; at the end of its script it behaves like the
// end of input: empty lines, and a key that is neither Y nor N.
class ScriptedKeyboard : public console::Keyboard {
 public:
  ScriptedKeyboard(std::deque<std::string> lines, std::deque<int> keys) : lines_(std::move(lines)), keys_(std::move(keys)) {}
  int read_key() override {
    if (keys_.empty()) return 0x1A;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  console::TypedLine read_line(console::Console& console) override {
    if (lines_.empty()) return {{}, console::LineEnd::end_of_input};
    std::string line = lines_.front();
    lines_.pop_front();
    if (line == kCtrlC) return {{}, console::LineEnd::interrupt};
    if (line == kCtrlBackslash) return {{}, console::LineEnd::quit};
    console.print(line + "\r\n");  // the echo, with the Enter that ended it
    return {line, console::LineEnd::enter};
  }

 private:
  std::deque<std::string> lines_;
  std::deque<int> keys_;
};

struct Dialogue {
  Outcome outcome;
  console::Console console;
  std::optional<std::string> config;  // the written configuration file
};

Dialogue answer(const std::string& config_path, std::deque<std::string> lines, std::deque<int> keys = {},
                host::FileSystem& fs = host::system_file_system()) {
  ScriptedKeyboard keyboard(std::move(lines), std::move(keys));
  Dialogue d;
  d.console = console::Console(nullptr, &keyboard);
  d.outcome = run_wizard(d.console, fs);
  // The console keeps a pointer to the keyboard gone with this scope; tests only look at
  // its cells.
  // A configuration file that is a link to /dev/full would read for ever.
  std::error_code ec;
  if (!std::filesystem::is_symlink(config_path, ec)) d.config = testkit::read_file(config_path);
  return d;
}

constexpr std::string_view kFourAreas = R"(
area GAMES Games
area UTILS Utilities
area NEWUP New Uploads
area MISC Miscellaneous
)";

TEST(Wizard, LeftAtATypedAnswerEndsWith255AndKeepsThePreviousFile) {
  struct Case { const char* what; std::size_t answered; std::string key; bool quit; };
  const Case cases[] = {
      {"Ctrl-C at the file name", 0, kCtrlC, false},
      {"Ctrl-C at the data path", 1, kCtrlC, false},
      {"Ctrl-C at the listing path", 2, kCtrlC, false},
      {"Ctrl-\\ at the data path", 1, kCtrlBackslash, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    testkit::write_bbs(dir / "DATA", kFourAreas);
    testkit::write_file(dir / "NEW.CFG", "previous\r\n");
    std::deque<std::string> lines{dir / "NEW.CFG", dir / "DATA/", "C:\\BBS\\ALLFILES.TXT"};
    lines.resize(c.answered);
    lines.push_back(c.key);
    const Dialogue d = answer(dir / "NEW.CFG", lines, {'Y'});
    EXPECT_EQ(d.outcome.exit_code, 255);
    EXPECT_EQ(d.outcome.message, "");
    EXPECT_EQ(d.outcome.quit, c.quit);
    EXPECT_EQ(d.config, "previous\r\n");
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"DATA", "NEW.CFG"}));
  }
}

TEST(Wizard, WritesAPathLineAndOneLinePerIncludedArea) {
  testkit::TempDir dir;
  testkit::write_bbs(dir / "DATA", kFourAreas);
  const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", dir / "DATA/", "C:\\BBS\\ALLFILES.TXT"},
                            {'Y', 'N', kEscape, 'y'});
  EXPECT_EQ(d.outcome.exit_code, 0);
  EXPECT_EQ(d.outcome.message, "");
  EXPECT_EQ(d.config, dir / "DATA/" + "\r\nC:\\BBS\\ALLFILES.TXT\r\n0\r\n3\r\n");
  // The last question and its answer stay on the screen, in light green.
  EXPECT_EQ(d.console.row_text(1), "Include Miscellaneous in the file listings (Y/N)? Yes" + std::string(27, ' '));
  EXPECT_EQ(d.console.cell(50, 1).attribute, console::kLightGreen);
  EXPECT_EQ(d.console.cell(1, 1).attribute, console::kLightGreen);
}

TEST(Wizard, OnlyYAndNAnswerAQuestion) {
  struct Case {
    std::deque<int> keys;
    std::string_view area_lines, last_row;
  };
  const Case cases[] = {
      {{'n', 'N', 'Y', 'n'}, "2\r\n", "Include Miscellaneous in the file listings (Y/N)? No"},
      {{13, ' ', '1', 3}, "", "Include Miscellaneous in the file listings (Y/N)?"},
      // A cursor key sends 0 and then its scan code, which answers the next question.
      {{'N', 0, 'y', 0}, "2\r\n", "Include Miscellaneous in the file listings (Y/N)?"},
      {{'y'}, "0\r\n", "Include Miscellaneous in the file listings (Y/N)?"},  // input ends after one key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.area_lines) + std::string(c.last_row));
    testkit::TempDir dir;
    testkit::write_bbs(dir.path(), kFourAreas);
    const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", dir.path() + "/", "OUT.TXT"}, c.keys);
    EXPECT_EQ(d.outcome.exit_code, 0);
    EXPECT_EQ(d.config, dir.path() + "/\r\nOUT.TXT\r\n" + std::string(c.area_lines));
    EXPECT_EQ(d.console.row_text(1), std::string(c.last_row) + std::string(80 - c.last_row.size(), ' '));
  }
}

TEST(Wizard, DataPathGetsABackslashUnlessItEndsInASeparator) {
  struct Case {
    std::string typed, line_1;
  };
  const Case cases[] = {
      {"C:\\BBS\\DATA", "C:\\BBS\\DATA\\"},
      {"C:\\BBS\\DATA\\", "C:\\BBS\\DATA\\"},
      {"C:/BBS/DATA/", "C:/BBS/DATA/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testkit::TempDir dir;
    testkit::write_bbs(dir / "BBS/DATA", "area GAMES Games\n");
    const testkit::EnvironmentGuard drive("DOS_DRIVE_C", dir.path());
    const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", c.typed, "OUT.TXT"}, {'N'});
    EXPECT_EQ(d.outcome.exit_code, 0);
    EXPECT_EQ(d.config, c.line_1 + "\r\nOUT.TXT\r\n");
  }
}

TEST(Wizard, DataPathWithoutFbasesEndsTheDialogueAndLeavesNoFile) {
  // An empty answer becomes "\": FBASES.DAT is then looked for at the root.
  for (const std::string& typed : {std::string(), std::string(300, 'd')}) {
    SCOPED_TRACE(typed);
    testkit::TempDir dir;
    const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", typed, "OUT.TXT"}, {'Y'});
    EXPECT_EQ(d.outcome.exit_code, 1);
    EXPECT_EQ(d.outcome.message, "Error opening FBASES.DAT");
    EXPECT_EQ(d.config, std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(Wizard, AreaFileWithoutAWholeRecordAsksNothing) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{236}}) {
    SCOPED_TRACE(length);
    testkit::TempDir dir;
    testkit::write_file(dir / "FBASES.DAT", std::string(length, 'x'));
    const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", dir.path() + "/", "OUT.TXT"}, {'Y'});
    EXPECT_EQ(d.outcome.exit_code, 0);
    EXPECT_EQ(d.config, dir.path() + "/\r\nOUT.TXT\r\n");
    EXPECT_EQ(d.console.row_text(8).substr(0, 20), "OUT.TXT" + std::string(13, ' '));  // the last answer
  }
}

TEST(Wizard, QuestionShowsTheAreaNameUpToAZeroByteAndEmptyNames) {
  using namespace std::string_literals;
  testkit::TempDir dir;
  testkit::write_file(dir / "FBASES.DAT", testkit::area_record("", "EMPTY") +
                                               testkit::area_record("Games\0junk"s, "GAMES") +
                                               std::string(100, 'x'));  // a partial record is never asked about
  const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", dir.path() + "/", "OUT.TXT"}, {'Y', 'Y', 'Y'});
  EXPECT_EQ(d.config, dir.path() + "/\r\nOUT.TXT\r\n0\r\n1\r\n");
  EXPECT_EQ(d.console.row_text(1).substr(0, 45), "Include Games in the file listings (Y/N)? Yes");
  // The empty name's question is gone from the screen; ask again with one area only.
  testkit::write_file(dir / "FBASES.DAT", testkit::area_record("", "EMPTY"));
  const Dialogue e = answer(dir / "NEW.CFG", {dir / "NEW.CFG", dir.path() + "/", "OUT.TXT"}, {'N'});
  EXPECT_EQ(e.console.row_text(1).substr(0, 40), "Include  in the file listings (Y/N)? No ");
}

TEST(Wizard, ConfigurationFileThatCannotBeCreated) {
  testkit::TempDir dir;
  for (const std::string& name : {std::string(), dir.path(), dir / "NO/SUCH/FOLDER.CFG"}) {
    SCOPED_TRACE(name);
    const Dialogue d = answer(name, {name, dir.path() + "/", "OUT.TXT"});
    EXPECT_EQ(d.outcome.exit_code, 1);
    EXPECT_EQ(d.outcome.message, "Error opening configuration file!");
  }
  EXPECT_FALSE(testkit::exists(dir / "NO"));
}

TEST(Wizard, FailedWriteOfTheConfigurationIsReported) {
  testkit::TempDir dir;
  testkit::write_bbs(dir.path(), kFourAreas);
  ASSERT_EQ(::symlink("/dev/full", (dir / "FULL.CFG").c_str()), 0);
  const Dialogue d = answer(dir / "FULL.CFG", {dir / "FULL.CFG", dir.path() + "/", "OUT.TXT"}, {'Y'});
  EXPECT_EQ(d.outcome.exit_code, 1);
  EXPECT_EQ(d.outcome.message, "Error writing configuration file!");
}

}  // namespace
}  // namespace lister

namespace lister {
namespace {

TEST(Wizard, AFailedReadOfFbasesEndsTheDialogueAndLeavesNoFile) {
  testkit::TempDir dir;
  testkit::write_bbs(dir.path(), "area GAMES Games\narea UTILS Utils\n");
  testkit::FaultyFileSystem fs;  // the second area record's read fails
  fs.fail_on("FBASES.DAT", host::FileCall::read, testkit::io_error(), 2);
  const Dialogue d = answer(dir / "NEW.CFG", {dir / "NEW.CFG", dir.path() + "/", "OUT.TXT"}, {'Y', 'Y'}, fs);
  EXPECT_EQ(d.outcome.exit_code, 1);
  EXPECT_EQ(d.outcome.message, "Error reading FBASES.DAT");
  EXPECT_EQ(d.config, std::nullopt);
}

}  // namespace
}  // namespace lister
