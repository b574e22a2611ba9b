// marbeck's checks and complaints, its run-time error report and what FBLIST.ANS holds
// after a failure, and its end on an interrupt.
#include "menu/run.h"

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
#include "testkit/testkit.h"

namespace menu {
namespace {

using test::dir_file;
using test::MenuFolder;

const std::string kUsage =
    "\r\n        You Fucked up\r\nRun with the parameter thingy like this:\r\n\r\n"
    "MARBECK.EXE <Renegade data path>\r\n\r\nfor example: MARBECK C:\\RENEGADE\\DATA \r\n";
const std::string kMiddleMissing =
    "\r\n        You Fucked up\r\n\r\nCant Find MIDDLE.ANS\r\n\r\nGet right next time you dumbshit\r\n\r\n";

std::string fbases_missing(const std::string& shown_path) {
  return "\r\n        You Fucked up\r\n\r\nCant Find " + shown_path + "\r\n\r\nGet right next time you dumbshit\r\n\r\n";
}

// A BBS of two good areas, with MIDDLE.ANS and a header, ready to run.
void write_good_bbs(const MenuFolder& f) {
  f.put_data("FBASES.DAT", testkit::area_record("Games", "GAMES") + testkit::area_record("Utils", "UTILS"));
  f.put_data("GAMES.DIR", dir_file(2));
  f.put_data("UTILS.DIR", dir_file(1));
  f.put("HEADER.ANS", "head");
  f.put("MIDDLE.ANS", "%1 %2\r\n");
  f.put("FOOTER.ANS", "foot");
}

struct ComplaintCase {
  const char* what;
  std::function<void(const MenuFolder&)> setup;
  std::function<std::vector<std::string>(const MenuFolder&)> args;
  std::function<std::string(const MenuFolder&)> want;
};

TEST(Complaints, AreWrittenExactlyAndEndWithTheirExitCodes) {
  const auto data_arg = [](const MenuFolder& f) { return std::vector<std::string>{f.data_path()}; };
  const ComplaintCase cases[] = {
      {"no argument", write_good_bbs, [](const MenuFolder&) { return std::vector<std::string>{}; },
       [](const MenuFolder&) { return kUsage; }},
      {"no FBASES.DAT", [](const MenuFolder& f) { f.put("MIDDLE.ANS", "%1"); }, data_arg,
       [](const MenuFolder& f) { return fbases_missing(f.data_path() + "\\FBASES.DAT"); }},
      {"a final backslash is kept", [](const MenuFolder&) {},
       [](const MenuFolder&) { return std::vector<std::string>{"C:\\BBS\\DATA\\", "EXTRA"}; },
       [](const MenuFolder&) { return fbases_missing("C:\\BBS\\DATA\\\\FBASES.DAT"); }},
      {"a folder named FBASES.DAT", [](const MenuFolder& f) {
         std::filesystem::create_directory(f.data("FBASES.DAT"));
         f.put("MIDDLE.ANS", "%1");
       }, data_arg, [](const MenuFolder& f) { return fbases_missing(f.data_path() + "\\FBASES.DAT"); }},
      {"no MIDDLE.ANS", [](const MenuFolder& f) {
         write_good_bbs(f);
         std::filesystem::remove(f / "MIDDLE.ANS");
       }, data_arg, [](const MenuFolder&) { return kMiddleMissing; }},
      {"a folder named MIDDLE.ANS", [](const MenuFolder& f) {
         write_good_bbs(f);
         std::filesystem::remove(f / "MIDDLE.ANS");
         std::filesystem::create_directory(f / "MIDDLE.ANS");
       }, data_arg, [](const MenuFolder&) { return kMiddleMissing; }},
  };
  for (const ComplaintCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    c.setup(f);
    const testkit::RunResult r = f.run(c.args(f));
    // The usage text is the only complaint a nightly job may take for success.
    EXPECT_EQ(r.exit_code, std::string_view(c.what) == "no argument" ? 0 : 1);
    EXPECT_EQ(r.out, c.want(f));
    EXPECT_FALSE(testkit::exists(f / "FBLIST.ANS"));  // no complaint touches the menu
  }
}

TEST(Complaints, FurtherArgumentsAreIgnored) {
  MenuFolder f;
  write_good_bbs(f);
  const testkit::RunResult r = f.run(std::vector<std::string>{f.data_path(), "EXTRA", "/C"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(f.menu(), "head\r\nGames 2\r\nUtils 1\r\nfoot\r\n");
}

TEST(Complaints, AFailedWriteOfTheComplaintIsARuntimeError) {
  // Standard output on a full disk: the complaint cannot be written, and neither can the
  // report, but the exit code still tells.
  const testkit::RunResult r = testkit::run_program("/bin/sh", {"-c", "exec \"$0\" > /dev/full", MARBECK_PATH});
  EXPECT_EQ(r.exit_code, 101);
}

struct ErrorCase {
  const char* what;
  std::function<void(const MenuFolder&)> damage;
  int exit_code;
  std::function<std::string(const MenuFolder&)> location;
  std::optional<std::string> menu;  // what FBLIST.ANS holds afterwards
};

TEST(RuntimeErrors, ReportTheNumberAndWhereAndKeepTheLastMenu) {
  const auto dir_location = [](std::string name) {
    return [name](const MenuFolder& f) { return "open " + f.data_path() + "\\" + name + ".DIR"; };
  };
  const auto read_location = [](int record) {
    return [record](const MenuFolder& f) {
      return "read area record " + std::to_string(record) + " of " + f.data_path() + "\\FBASES.DAT";
    };
  };
  const std::string old = "old menu";
  const ErrorCase cases[] = {
      {"missing .DIR after two good areas, with no %2 to need it",
       [](const MenuFolder& f) {
         f.put("MIDDLE.ANS", "%1\r\n");
         f.put_data("FBASES.DAT", *testkit::read_file(f.data("FBASES.DAT")) + testkit::area_record("New", "GONE"));
       },
       2, dir_location("GONE"), old},
      {"a .DIR in a missing folder",
       [](const MenuFolder& f) { f.put_data("FBASES.DAT", testkit::area_record("Games", "NOSUCH\\GAMES")); }, 3,
       dir_location("NOSUCH\\GAMES"), old},
      {"a folder named like the .DIR", [](const MenuFolder& f) {
         std::filesystem::remove(f.data("UTILS.DIR"));
         std::filesystem::create_directory(f.data("UTILS.DIR"));
       }, 5, dir_location("UTILS"), old},
      {"an empty FBASES.DAT", [](const MenuFolder& f) { f.put_data("FBASES.DAT", ""); }, 100, read_location(0),
       old},
      {"FBASES.DAT ending in a partial record", [](const MenuFolder& f) {
         f.put_data("FBASES.DAT", *testkit::read_file(f.data("FBASES.DAT")) + "0123456789");
       }, 100, read_location(2), old},
      {"a folder named FBLIST.ANS", [](const MenuFolder& f) {
         std::filesystem::remove(f / "FBLIST.ANS");
         std::filesystem::create_directory(f / "FBLIST.ANS");
       },
       5, [](const MenuFolder&) { return std::string("create FBLIST.ANS"); }, std::nullopt},
      {"a damaged dir_name cannot reach the terminal",
       [](const MenuFolder& f) { f.put_data("FBASES.DAT", testkit::area_record("Games", "\x1B[2J\x07\x7F")); }, 2,
       [](const MenuFolder& f) { return "open " + f.data_path() + "\\?[2J??.DIR"; }, old},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    f.put("FBLIST.ANS", old);
    c.damage(f);
    const testkit::RunResult r = f.run();
    EXPECT_EQ(r.exit_code, c.exit_code);
    char number[4];
    std::snprintf(number, sizeof number, "%03d", c.exit_code);
    EXPECT_EQ(r.out, "Runtime error " + std::string(number) + " at " + c.location(f) + ".\r\n");
    if (c.menu) {
      EXPECT_EQ(f.menu(), *c.menu);  // the menu of the last good run
    }
    EXPECT_TRUE(testkit::new_files(f.path(), "FBLIST.ANS").empty());
  }
}

TEST(RuntimeErrors, AFullDiskIsReportedWhereverItIsFound) {
  struct Case {
    const char* what;
    std::size_t areas;
    const char* location;
  };
  const Case cases[] = {
      {"a small menu fails at the close", 2, "close FBLIST.ANS"},
      {"a large one fails at a write on the way", 5000, "write FBLIST.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    std::string fbases;
    for (std::size_t i = 0; i < c.areas; ++i) fbases += testkit::area_record(std::string(30, 'n'), "GAMES");
    f.put_data("FBASES.DAT", fbases);
    std::filesystem::create_symlink("/dev/full", f / "FBLIST.ANS");
    const testkit::RunResult r = f.run();
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "Runtime error 101 at " + std::string(c.location) + ".\r\n");
  }
}

struct PermissionCase {
  const char* what;
  const char* read_only;  // the one file marked read-only, relative to the run's folder
  int exit_code;
  std::function<std::string(const MenuFolder&)> out;
  std::function<std::optional<std::string>(const MenuFolder&)> menu;
};

TEST(RuntimeErrors, ReadOnlyFilesAsTheSysopMeetsThem) {
  const auto unchanged = [](const MenuFolder&) { return std::optional<std::string>("old menu"); };
  const PermissionCase cases[] = {
      {"read-only FBASES.DAT counts as missing", "BBS/FBASES.DAT", 1,
       [](const MenuFolder& f) { return fbases_missing(f.data_path() + "\\FBASES.DAT"); }, unchanged},
      {"read-only MIDDLE.ANS counts as missing", "MIDDLE.ANS", 1,
       [](const MenuFolder&) { return kMiddleMissing; }, unchanged},
      {"a read-only .DIR cannot be opened", "BBS/UTILS.DIR", 5,
       [](const MenuFolder& f) { return "Runtime error 005 at open " + f.data_path() + "\\UTILS.DIR.\r\n"; },
       unchanged},
      {"a read-only FBLIST.ANS is left as it was", "FBLIST.ANS", 5,
       [](const MenuFolder&) { return std::string("Runtime error 005 at create FBLIST.ANS.\r\n"); }, unchanged},
      {"a read-only HEADER.ANS is skipped without a word", "HEADER.ANS", 0,
       [](const MenuFolder&) { return std::string(); },
       [](const MenuFolder&) { return std::optional<std::string>("Games 2\r\nUtils 1\r\nfoot\r\n"); }},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_good_bbs(f);
    f.put("FBLIST.ANS", "old menu");
    f.open_to_all();
    ::chmod((f / c.read_only).c_str(), 0444);
    testkit::RunOptions as_nobody;
    as_nobody.unprivileged = true;
    const testkit::RunResult r = f.run(std::nullopt, as_nobody);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out(f));
    EXPECT_EQ(f.menu(), c.menu(f));
  }
}

TEST(RuntimeErrorReport, ShowsThreeDigitsAndNoControlBytes) {
  EXPECT_EQ(runtime_error_report(2, "open GAMES.DIR"), "Runtime error 002 at open GAMES.DIR.\r\n");
  EXPECT_EQ(runtime_error_report(100, "read"), "Runtime error 100 at read.\r\n");
  EXPECT_EQ(runtime_error_report(5, "open \x1B[31m\r\n\t\x7F\x80\xC9.DIR"),
            "Runtime error 005 at open ?[31m????\x80\xC9.DIR.\r\n");  // CP437 letters stay
}

TEST(FileExists, OnlyAFileThatOpensForWriting) {
  testkit::TempDir dir;
  testkit::write_file(dir / "FILE.DAT", "x");
  std::filesystem::create_directory(dir / "FOLDER");
  EXPECT_TRUE(file_exists(dir / "FILE.DAT"));
  EXPECT_TRUE(file_exists(dir.path() + "\\file.dat"));
  EXPECT_FALSE(file_exists(""));
  EXPECT_FALSE(file_exists(dir / "FOLDER"));
  EXPECT_FALSE(file_exists(dir / "NONE.DAT"));
  EXPECT_FALSE(file_exists("/dev/null"));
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
