// What only the whole marbeck program shows: a complaint it cannot write, a full disk, the
// files an unprivileged sysop may only read or may not read, and its end on an interrupt.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "menu/test_folder.h"
#include "host/writer.h"
#include "testkit/testkit.h"

namespace menu {
namespace {

using test::fbases_missing;
using test::kMiddleMissing;
using test::MenuFolder;
using test::write_good_bbs;

TEST(Complaints, AFailedWriteOfTheComplaintIsARuntimeError) {
  // Standard output on a full disk: the complaint cannot be written, and neither can the
  // report, but the exit code still tells.
  const testkit::RunResult r = testkit::run_program("/bin/sh", {"-c", "exec \"$0\" > /dev/full", MARBECK_PATH});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "marbeck: cannot write standard output: disk full\n");
}

TEST(RuntimeErrors, ADamagedDirNameCannotReachTheTerminal) {
  // Windows refuses such a name as invalid (3); a POSIX host looks for it and finds nothing.
  MenuFolder f;
  write_good_bbs(f);
  f.put_data("FBASES.DAT", testkit::area_record("Games", "\x1B[2J\x07\x7F"));
  const host::Outcome r = f.run();
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.message, "Runtime error 002 at open " + f.data_path() + "\\?[2J??.DIR.\r\n");
}

TEST(RuntimeErrors, AFullDiskIsReportedWhereverItIsFound) {
  struct Case {
    const char* what;
    std::size_t areas;
    const char* location;
  };
  const Case cases[] = {
      {"a small menu fails at the close", 2, "close FBLIST.ANS"},
      // An area's line holds at least its 30-byte name: a tenth of the writer's buffer
      // size in areas makes a menu of three buffers' worth.
      {"a large one fails at a write on the way", host::Writer::kBufferSize / 10, "write FBLIST.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    std::string fbases;
    for (std::size_t i = 0; i < c.areas; ++i) fbases += testkit::area_record(std::string(30, 'n'), "GAMES");
    f.put_data("FBASES.DAT", fbases);
    std::filesystem::create_symlink("/dev/full", f / "FBLIST.ANS");
    const testkit::RunResult r = f.run_program();
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "Runtime error 101 at " + std::string(c.location) + ".\r\n");
  }
}

struct PermissionCase {
  const char* what;
  const char* file;  // the one file whose permission bits change, relative to the run's folder
  mode_t mode;
  int exit_code;
  std::function<std::string(const MenuFolder&)> out;
  std::function<std::optional<std::string>(const MenuFolder&)> menu;
};

TEST(RuntimeErrors, FilePermissionsAsTheSysopMeetsThem) {
  const auto unchanged = [](const MenuFolder&) { return std::optional<std::string>("old menu"); };
  const auto built = [](const MenuFolder&) { return std::optional<std::string>("head\r\nGames 2\r\nUtils 1\r\nfoot\r\n"); };
  const auto silent = [](const MenuFolder&) { return std::string(); };
  const PermissionCase cases[] = {
      // The build writes none of its inputs: read-only ones are read.
      {"a read-only FBASES.DAT is read", "BBS/FBASES.DAT", 0444, 0, silent, built},
      {"a read-only .DIR is read", "BBS/UTILS.DIR", 0444, 0, silent, built},
      {"a read-only MIDDLE.ANS is read", "MIDDLE.ANS", 0444, 0, silent, built},
      {"a read-only HEADER.ANS is copied", "HEADER.ANS", 0444, 0, silent, built},
      // An input that may not be read is missing, or a run-time error, as before.
      {"an unreadable FBASES.DAT counts as missing", "BBS/FBASES.DAT", 0200, 1,
       [](const MenuFolder& f) { return fbases_missing(f.data_path() + "\\FBASES.DAT"); }, unchanged},
      {"an unreadable MIDDLE.ANS counts as missing", "MIDDLE.ANS", 0200, 1,
       [](const MenuFolder&) { return kMiddleMissing; }, unchanged},
      {"an unreadable .DIR cannot be opened", "BBS/UTILS.DIR", 0200, 5,
       [](const MenuFolder& f) { return "Runtime error 005 at open " + f.data_path() + "\\UTILS.DIR.\r\n"; },
       unchanged},
      {"an unreadable HEADER.ANS is skipped without a word", "HEADER.ANS", 0200, 0, silent,
       [](const MenuFolder&) { return std::optional<std::string>("Games 2\r\nUtils 1\r\nfoot\r\n"); }},
      {"a read-only FBLIST.ANS is left as it was", "FBLIST.ANS", 0444, 5,
       [](const MenuFolder&) { return std::string("Runtime error 005 at create FBLIST.ANS.\r\n"); }, unchanged},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    f.put("FBLIST.ANS", "old menu");
    f.open_to_all();
    ::chmod((f / c.file).c_str(), c.mode);
    testkit::RunOptions as_nobody;
    as_nobody.unprivileged = true;
    const testkit::RunResult r = f.run_program(std::nullopt, as_nobody);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out(f));
    ::chmod((f / "FBLIST.ANS").c_str(), 0644);
    EXPECT_EQ(f.menu(), c.menu(f));
  }
}

TEST(Devices, HoldNoAreaRecordsButMayGiveATemplate) {
  // FBASES.DAT is read at offsets, which a device cannot be: it is not found. A template is
  // read in order, so a device gives one, here an empty MIDDLE.ANS.
  MenuFolder f;
  write_good_bbs(f);
  std::filesystem::remove(f.data("FBASES.DAT"));
  std::filesystem::create_symlink("/dev/null", f.data("FBASES.DAT"));
  EXPECT_EQ(f.run().message, fbases_missing(f.data_path() + "\\FBASES.DAT"));
  std::filesystem::remove(f.data("FBASES.DAT"));
  write_good_bbs(f);
  std::filesystem::remove(f / "MIDDLE.ANS");
  std::filesystem::create_symlink("/dev/null", f / "MIDDLE.ANS");
  const host::Outcome r = f.run();
  EXPECT_EQ(r.exit_code, 0) << r.message;
  EXPECT_EQ(f.menu(), "head\r\nfoot\r\n");
}

// "{data}" in an argument stands for the fixture's data folder, "{dir}" for its own.
std::string in(const MenuFolder& f, std::string text) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{data}", f.data_path()}, {"{dir}", f.path()}}) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

TEST(CommandLine, AMistypedLineIsOneLineOnStandardErrorAndNothingIsReadOrWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // after "marbeck: ", before "; see 'marbeck --help'"
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},  // not a data path named "--bogus"
      {{"{data}", "--chek"}, "unknown option '--chek'"},
      {{"--x\x1B[2J", "{data}"}, "unknown option '--x?[2J'"},
      {{"{data}", "b"}, "'b' is a second data path"},  // not ignored
      {{"--", "{data}", "--check"}, "'--check' is a second data path"},
      {{"--check"}, "no data path named"},
      {{"--quiet", "--"}, "no data path named"},
      {{"--check=yes", "{data}"}, "option '--check' takes no value"},
      {{"{data}", "--quiet", "--quiet"}, "'--quiet' is given twice"},
      {{"--output", "{data}"}, "option '--output' needs a value: --output=PATH"},
      {{"--templates=", "{data}"}, "option '--templates' needs a value: --templates=FOLDER"},
      {{"--output=A.ANS", "--output=B.ANS", "{data}"}, "'--output=B.ANS': --output is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.err);
    MenuFolder f;
    write_good_bbs(f);
    const std::vector<std::string> before = testkit::names_in(f.path());
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(in(f, arg));
    const testkit::RunResult r = f.run_program(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "marbeck: " + c.err + "; see 'marbeck --help'\n");
    EXPECT_EQ(testkit::names_in(f.path()), before);  // a build would have written FBLIST.ANS
  }
}

TEST(CommandLine, OptionsStandBeforeOrAfterTheDataPath) {
  const std::string built = "head\r\nGames 2\r\nUtils 1\r\nfoot\r\n";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> menu;  // nothing: a check, which writes none
  };
  const Case cases[] = {
      {{"{data}", "--check"}, std::nullopt},  // a --check after the path checks
      {{"--check", "--quiet", "{data}"}, std::nullopt},
      {{"--quiet", "{data}"}, built},  // --quiet is no path
      {{"{data}", "--"}, built},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    MenuFolder f;
    write_good_bbs(f);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(in(f, arg));
    const testkit::RunResult r = f.run_program(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(f.menu(), c.menu);
  }
  // After "--" an argument that looks like an option is the data path.
  MenuFolder f;
  write_good_bbs(f);
  std::filesystem::rename(f.data_path(), f / "-DATA");
  const testkit::RunResult r = f.run_program({{"--", "-DATA"}});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(f.menu(), built);
}

// The templates in T/ of the fixture, not in the folder the run starts in.
void move_templates(const MenuFolder& f) {
  std::filesystem::create_directory(f / "T");
  for (const char* name : {"HEADER.ANS", "MIDDLE.ANS", "FOOTER.ANS"}) std::filesystem::rename(f / name, f / ("T/" + std::string(name)));
}

TEST(Places, TemplatesAndMenuAreWhereTheCommandLineNamesThem) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* menu;  // where the menu is written, below the fixture's folder
  };
  const Case cases[] = {
      {"host paths", {"--templates={dir}/T", "{data}", "--output={dir}/OUT/MENU.ANS"}, {}, "OUT/MENU.ANS"},
      {"relative to the current folder", {"--templates=../T", "--output=../OUT/MENU.ANS", "{data}"}, {}, "OUT/MENU.ANS"},
      {"DOS paths, found case-blind", {"--templates=C:\\t\\", "--output=C:\\OUT\\menu.ans", "C:\\BBS"},
       {"DOS_DRIVE_C={dir}"}, "OUT/MENU.ANS"},
      {"templates named, menu in the current folder", {"--templates={dir}/T", "{data}"}, {}, "HERE/FBLIST.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    move_templates(f);
    std::filesystem::create_directory(f / "HERE");
    testkit::write_file(f / "OUT/MENU.ANS", "old menu");
    testkit::RunOptions options;
    options.cwd = f / "HERE";
    for (const std::string& e : c.env) options.env.push_back(in(f, e));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(in(f, arg));
    const testkit::RunResult r = testkit::run_program(MARBECK_PATH, args, options);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testkit::read_file(f / c.menu), "head\r\nGames 2\r\nUtils 1\r\nfoot\r\n");
    EXPECT_EQ(testkit::names_in(f / "T"), (std::vector<std::string>{"FOOTER.ANS", "HEADER.ANS", "MIDDLE.ANS"}));
  }
}

TEST(Places, DiagnosticsNameTheTemplatesAndTheMenuFromTheRoot) {
  struct Case {
    const char* what;
    std::function<void(const MenuFolder&)> prepare;
    std::vector<std::string> args;
    bool unprivileged;
    int exit_code;
    std::string out, err;
  };
  const std::string built = "head\r\nGames 2\r\nUtils 1\r\nfoot\r\n";
  const Case cases[] = {
      {"no MIDDLE.ANS in the current folder", [](const MenuFolder& f) { std::filesystem::remove(f / "MIDDLE.ANS"); },
       {"{data}"}, false, 1, kMiddleMissing, "marbeck: cannot open {dir}/MIDDLE.ANS: No such file or directory\n"},
      {"no MIDDLE.ANS in the templates' folder, the complaint as ever", move_templates, {"--templates=NOWHERE", "{data}"},
       false, 1, kMiddleMissing, "marbeck: cannot open {dir}/NOWHERE/MIDDLE.ANS: No such file or directory\n"},
      {"the menu's folder missing", nullptr, {"--output=NO/MENU.ANS", "{data}"}, false, 3,
       "Runtime error 003 at create NO/MENU.ANS.\r\n",
       "marbeck: cannot create {dir}/NO/MENU.ANS: No such file or directory\n"},
      {"the menu is a template", move_templates, {"--templates=T", "--output=T/MIDDLE.ANS", "{data}"}, false, 5,
       "Runtime error 005 at create T/MIDDLE.ANS.\r\n",
       "marbeck: will not write {dir}/T/MIDDLE.ANS: it is one of the files the build reads\n"},
      {"the menu is a .DIR file", nullptr, {"--output=BBS/games.dir", "{data}"}, false, 5,
       "Runtime error 005 at create BBS/games.dir.\r\n",
       "marbeck: will not write {dir}/BBS/GAMES.DIR: it is one of the files the build reads\n"},
      {"the menu is a hard link to FBASES.DAT",
       [](const MenuFolder& f) { std::filesystem::create_hard_link(f.data("FBASES.DAT"), f / "LINK.ANS"); },
       {"--output=LINK.ANS", "{data}"}, false, 5, "Runtime error 005 at create LINK.ANS.\r\n",
       "marbeck: will not write {dir}/LINK.ANS: it is one of the files the build reads\n"},
      {"a header that may not be read is left out, and told",
       [](const MenuFolder& f) { ::chmod((f / "HEADER.ANS").c_str(), 0200); }, {"{data}"}, true, 0, "",
       "marbeck: cannot open {dir}/HEADER.ANS: Permission denied; it is left out\n"},
      {"--quiet tells it not", [](const MenuFolder& f) { ::chmod((f / "HEADER.ANS").c_str(), 0200); },
       {"--quiet", "{data}"}, true, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    f.open_to_all();
    if (c.prepare) c.prepare(f);
    testkit::RunOptions options;
    options.unprivileged = c.unprivileged;
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(in(f, arg));
    const testkit::RunResult r = f.run_program(args, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, in(f, c.err));
    EXPECT_TRUE(testkit::new_files(f.path(), "").empty());
  }
}

// Starts marbeck in `f` through fork and exec, with SIGINT at its default whatever the
// test runner inherited, and its output thrown away.
pid_t start_marbeck(const MenuFolder& f) {
  const std::string folder = f.path(), data = f.data_path();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execl(MARBECK_PATH, MARBECK_PATH, data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

TEST(Interrupt, EndsTheRunAtOnceWithExitCode255) {
  MenuFolder f;
  f.put("MIDDLE.ANS", "%1%2\r\n");
  // A million areas without a name whose dir_name is empty, all on the one file ".DIR":
  // a sparse FBASES.DAT of zero bytes, which costs no disk and takes long to walk.
  f.put_data(".DIR", "");
  f.put_data("FBASES.DAT", "");
  ASSERT_EQ(::truncate(f.data("FBASES.DAT").c_str(), 1'000'000 * 237), 0);

  const pid_t pid = start_marbeck(f);
  ASSERT_GT(pid, 0);
  // The new menu file appears once the build has begun, so the handler is in place by then.
  int status = 0;
  while (testkit::new_files(f.path(), "FBLIST.ANS").empty()) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    ASSERT_EQ(done, 0) << "marbeck ended before the interrupt; the fixture needs more areas";
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 255);
  // The interrupted build leaves no menu and no half-written file behind.
  EXPECT_FALSE(testkit::exists(f / "FBLIST.ANS"));
  EXPECT_TRUE(testkit::new_files(f.path(), "FBLIST.ANS").empty());
}

}  // namespace
}  // namespace menu
