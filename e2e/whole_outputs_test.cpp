// The previous listing, menu and configuration stay whole in every case that a sysop's
// machine brings: two runs at once, new files left by killed runs, folders that take no
// new file, hard links, long names, signals, pipes and link loops. Every case runs the
// built programs and looks at the bytes they leave.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string sample(const std::string& name) { return *testkit::read_file(std::string(SAMPLE_DIR) + "/" + name); }

// The sample BBS (see e2e_support.h) with a last good listing and menu in place, and a
// data folder BROKEN whose last area has no .DIR file, so that a run on it (FAILS.CFG, or
// marbeck's) fails only after more than a buffer of output has gone to its file: 2,000
// areas on one GAMES.DIR of 3,000 files, then GONE.
struct Folder {
  TempDir dir;
  const std::string old_listing = "the last good listing\r\n";
  const std::string old_menu = "the last good menu\r\n";
  Folder() {
    e2e::make_sample_folder(dir);
    testkit::write_file(dir / "OUT.TXT", old_listing);
    testkit::write_file(dir / "MENU/FBLIST.ANS", old_menu);
    testkit::write_file(dir / "FAILS.CFG", dir.path() + "/BROKEN/\r\n" + dir.path() + "/OUT.TXT\r\n0\r\n2000\r\n");
    std::string broken;
    for (int area = 0; area < 2000; ++area) broken += "area GAMES Games\n";
    for (int file = 0; file < 3000; ++file) broken += "file F" + std::to_string(file) + ".ZIP 1 A file\n";
    testkit::write_bbs(dir / "BROKEN", broken + "area GONE Gone\n");
    fs::remove(dir / "BROKEN/GONE.DIR");
  }
  std::string operator/(std::string_view name) const { return dir / name; }

  // Every file and folder open to the user nobody, as the sysop's own are to the sysop.
  void open_to_all() const {
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (!entry.is_symlink()) ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    }
  }
};

testkit::RunResult run(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                       bool unprivileged = false, std::vector<std::string> env = {}, const std::string& input = "") {
  testkit::RunOptions options;
  options.cwd = cwd;
  options.unprivileged = unprivileged;
  options.env = std::move(env);
  options.stdin_data = input;
  return testkit::run_program(program, args, options);
}

testkit::RunResult lister(const Folder& f, const std::string& cfg, bool unprivileged = false,
                          std::vector<std::string> env = {}) {
  return run(f.dir.path(), VELDRIN_PATH, {cfg}, unprivileged, std::move(env));
}

testkit::RunResult menu(const Folder& f, const std::string& data, bool unprivileged = false,
                        std::vector<std::string> env = {}) {
  return run(f / "MENU", MARBECK_PATH, {f / data}, unprivileged, std::move(env));
}

void expect_failed_listing(const testkit::RunResult& r) {
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error opening GONE.DIR");
}

void expect_failed_menu(const testkit::RunResult& r) {
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out.rfind("Runtime error 002 at open ", 0), 0u) << r.out;
}

void expect_good_run(const testkit::RunResult& r) {
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

// A lock on one of the target's new files tells that a run is writing it (here a stand-in
// holds one under this version's name and one under the name of earlier versions): other
// runs write a file of their own, fail or succeed without touching the target until the
// end, and leave the held files alone.
TEST(WholeOutputs, ANewFileThatAnotherRunHoldsChangesNothing) {
  Folder f;
  std::vector<int> held;
  const std::vector<std::string> stand_ins = {".OUT.TXT.partial", ".OUT.TXT.HeldByARun01.partial",
                                              "MENU/.FBLIST.ANS.partial", "MENU/.FBLIST.ANS.HeldByARun02.partial"};
  for (const std::string& name : stand_ins) {
    testkit::write_file(f / name, "a stand-in's file");
    held.push_back(::open((f / name).c_str(), O_RDWR));
    ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
  }

  expect_failed_listing(lister(f, "FAILS.CFG"));
  EXPECT_EQ(testkit::read_file(f / "OUT.TXT"), f.old_listing);
  expect_failed_menu(menu(f, "BROKEN"));
  EXPECT_EQ(testkit::read_file(f / "MENU/FBLIST.ANS"), f.old_menu);

  expect_good_run(lister(f, "LISTER.CFG"));
  EXPECT_EQ(testkit::read_file(f / "OUT.TXT"), sample("ALLFILES.TXT"));
  expect_good_run(menu(f, "DATA"));
  EXPECT_EQ(testkit::read_file(f / "MENU/FBLIST.ANS"), sample("FBLIST.ANS"));

  EXPECT_EQ(testkit::new_files(f.dir.path(), "OUT.TXT"),
            (std::vector<std::string>{".OUT.TXT.HeldByARun01.partial", ".OUT.TXT.partial"}));
  EXPECT_EQ(testkit::new_files(f / "MENU", "FBLIST.ANS"),
            (std::vector<std::string>{".FBLIST.ANS.HeldByARun02.partial", ".FBLIST.ANS.partial"}));
  for (const int fd : held) ::close(fd);
}

// New files left by killed runs: the user's own, which no run holds, go with the next run;
// one of root's that the user may not even open stays, and changes nothing.
TEST(WholeOutputs, LeftOverNewFilesGoUnlessTheUserMayNotOpenThem) {
  if (!testkit::running_as_root()) GTEST_SKIP() << "needs root to leave a file of another user";
  Folder f;
  f.open_to_all();
  const std::string roots = ".OUT.TXT.LeftByRoot01.partial";
  testkit::write_file(f / roots, std::string(100000, 'r'));
  ASSERT_EQ(::chmod((f / roots).c_str(), 0600), 0);
  for (const char* name : {".OUT.TXT.LeftByAKill1.partial", ".OUT.TXT.partial", "MENU/.FBLIST.ANS.LeftByAKill2.partial"}) {
    testkit::write_file(f / name, "left behind");
    ASSERT_EQ(::chown((f / name).c_str(), kNobody, kNobody), 0);
  }
  const std::string menu_roots = "MENU/.FBLIST.ANS.partial";
  testkit::write_file(f / menu_roots, "root's");
  ASSERT_EQ(::chmod((f / menu_roots).c_str(), 0600), 0);

  expect_failed_listing(lister(f, "FAILS.CFG", true));
  EXPECT_EQ(testkit::read_file(f / "OUT.TXT"), f.old_listing);
  EXPECT_EQ(testkit::new_files(f.dir.path(), "OUT.TXT"), std::vector<std::string>{roots});
  expect_good_run(lister(f, "LISTER.CFG", true));
  EXPECT_EQ(testkit::read_file(f / "OUT.TXT"), sample("ALLFILES.TXT"));
  EXPECT_EQ(testkit::new_files(f.dir.path(), "OUT.TXT"), std::vector<std::string>{roots});

  expect_failed_menu(menu(f, "BROKEN", true));
  EXPECT_EQ(testkit::read_file(f / "MENU/FBLIST.ANS"), f.old_menu);
  expect_good_run(menu(f, "DATA", true));
  EXPECT_EQ(testkit::read_file(f / "MENU/FBLIST.ANS"), sample("FBLIST.ANS"));
  EXPECT_EQ(testkit::new_files(f / "MENU", "FBLIST.ANS"), std::vector<std::string>{".FBLIST.ANS.partial"});
}

// Where the folder takes no new file (the user may write the target but not the folder)
// and where the target has a second hard link, the new output waits in TMPDIR and is
// copied into the target only at a successful end: a failed run leaves it whole, and a
// good one shows under every name. Nothing is left in TMPDIR.
TEST(WholeOutputs, FoldersThatTakeNoNewFileAndHardLinksGetTheOutputCopiedAtTheEnd) {
  if (!testkit::running_as_root()) GTEST_SKIP() << "needs root to run as a user whom the folder's mode binds";
  Folder f;
  fs::create_hard_link(f / "OUT.TXT", f / "DOWNLOAD.TXT");
  fs::create_hard_link(f / "MENU/FBLIST.ANS", f / "MENU/SHOWN.ANS");
  testkit::write_file(f / "SHUT/ALL.TXT", f.old_listing);
  testkit::write_file(f / "SHUT.CFG", f.dir.path() + "/DATA/\r\n" + f.dir.path() + "/SHUT/ALL.TXT\r\n0\r\n1\r\n2\r\n");
  testkit::write_file(f / "SHUTFAIL.CFG", f.dir.path() + "/BROKEN/\r\n" + f.dir.path() + "/SHUT/ALL.TXT\r\n0\r\n2000\r\n");
  testkit::write_file(f / "SHUTMENU/FBLIST.ANS", f.old_menu);
  for (const char* name : {"HEADER.ANS", "MIDDLE.ANS", "FOOTER.ANS"}) fs::copy_file(f / "MENU/" + name, f / "SHUTMENU/" + name);
  fs::create_directory(f / "TMP");
  testkit::write_file(f / ".OUT.TXT.LeftByAKill3.partial", "left behind");  // goes with a copying run too
  f.open_to_all();
  ASSERT_EQ(::chmod((f / "SHUT").c_str(), 0555), 0);
  ASSERT_EQ(::chmod((f / "SHUTMENU").c_str(), 0555), 0);
  const std::vector<std::string> env = {"TMPDIR=" + f / "TMP"};
  const auto shut_menu = [&](const std::string& data) {
    return run(f / "SHUTMENU", MARBECK_PATH, {f / data}, true, env);
  };

  expect_failed_listing(lister(f, "FAILS.CFG", true, env));
  expect_failed_listing(lister(f, "SHUTFAIL.CFG", true, env));
  expect_failed_menu(menu(f, "BROKEN", true, env));
  expect_failed_menu(shut_menu("BROKEN"));
  for (const char* name : {"OUT.TXT", "DOWNLOAD.TXT", "SHUT/ALL.TXT"}) EXPECT_EQ(testkit::read_file(f / name), f.old_listing) << name;
  for (const char* name : {"MENU/FBLIST.ANS", "MENU/SHOWN.ANS", "SHUTMENU/FBLIST.ANS"}) EXPECT_EQ(testkit::read_file(f / name), f.old_menu) << name;

  expect_good_run(lister(f, "LISTER.CFG", true, env));
  expect_good_run(lister(f, "SHUT.CFG", true, env));
  expect_good_run(menu(f, "DATA", true, env));
  expect_good_run(shut_menu("DATA"));
  for (const char* name : {"OUT.TXT", "DOWNLOAD.TXT", "SHUT/ALL.TXT"}) EXPECT_EQ(testkit::read_file(f / name), sample("ALLFILES.TXT")) << name;
  for (const char* name : {"MENU/FBLIST.ANS", "MENU/SHOWN.ANS", "SHUTMENU/FBLIST.ANS"}) EXPECT_EQ(testkit::read_file(f / name), sample("FBLIST.ANS")) << name;
  struct stat st {};
  ASSERT_EQ(::stat((f / "DOWNLOAD.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);

  EXPECT_TRUE(fs::is_empty(f / "TMP"));
  EXPECT_TRUE(testkit::new_files(f.dir.path(), "").empty());
  EXPECT_TRUE(testkit::new_files(f / "MENU", "").empty());
}

// A target name of 250 bytes, the most that leaves no room for a longer temporary name:
// the listing, the dialogue's configuration and FBLIST.ANS (as a link to such a name) are
// each written whole, beside the target, and nothing is left.
TEST(WholeOutputs, TargetsWithTheLongestNamesAreReplacedWhole) {
  Folder f;
  const std::string long_name = std::string(246, 'L') + ".TXT";
  testkit::write_file(f / long_name, f.old_listing);
  testkit::write_file(f / "LONG.CFG", f.dir.path() + "/DATA/\r\n" + long_name + "\r\n0\r\n1\r\n2\r\n");
  testkit::write_file(f / "LONGFAIL.CFG", f.dir.path() + "/BROKEN/\r\n" + long_name + "\r\n0\r\n2000\r\n");
  expect_failed_listing(lister(f, "LONGFAIL.CFG"));
  EXPECT_EQ(testkit::read_file(f / long_name), f.old_listing);
  expect_good_run(lister(f, "LONG.CFG"));
  EXPECT_EQ(testkit::read_file(f / long_name), sample("ALLFILES.TXT"));

  const std::string long_cfg = std::string(246, 'C') + ".CFG";
  const testkit::RunResult wizard = run(f.dir.path(), VELDRIN_PATH, {"/C"}, false, {}, long_cfg + "\nDATA\nOUT.TXT\nYNY");
  expect_good_run(wizard);
  EXPECT_EQ(testkit::read_file(f / long_cfg), "DATA\\\r\nOUT.TXT\r\n0\r\n2\r\n");

  const std::string long_menu = std::string(246, 'M') + ".ANS";
  testkit::write_file(f / long_menu, f.old_menu);
  fs::remove(f / "MENU/FBLIST.ANS");
  fs::create_symlink(f / long_menu, f / "MENU/FBLIST.ANS");
  expect_failed_menu(menu(f, "BROKEN"));
  EXPECT_EQ(testkit::read_file(f / long_menu), f.old_menu);
  expect_good_run(menu(f, "DATA"));
  EXPECT_EQ(testkit::read_file(f / long_menu), sample("FBLIST.ANS"));
  EXPECT_TRUE(fs::is_symlink(f / "MENU/FBLIST.ANS"));

  for (const char* start : {"LLL", "CCC", "MMM"}) EXPECT_TRUE(testkit::new_files(f.dir.path(), start).empty()) << start;
}

// A run of many files, long enough to be interrupted part-way.
void make_long_run(const TempDir& dir, const std::string& old) {
  std::string bbs = "area BIG Big\n";
  for (int i = 0; i < 40000; ++i) bbs += "file F" + std::to_string(i) + ".ZIP " + std::to_string(i) + " File\n";
  testkit::write_bbs(dir / "DATA", bbs);
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nOUT.TXT\r\n0\r\n0\r\n0\r\n");
  testkit::write_file(dir / "OUT.TXT", old);
}

// Every signal whose default action ends a program ends a run part-way through the
// ending actions: the new file goes, the previous listing stays, and the program still
// ends by that signal as its parent sees it. Each is sent as timeout(1) and service
// managers send it: to the program, then once more to its whole process group, so that
// the second comes while the first one's actions run.
TEST(WholeOutputs, EverySignalThatEndsARunLeavesThePreviousListingAndNoFile) {
  // SIGXCPU's default action dumps core; no core file is wanted in the test's folders.
  const rlimit no_core{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  for (const int signal_number : {SIGTERM, SIGALRM, SIGXCPU, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGRTMIN + 2}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    make_long_run(dir, "the whole old listing\r\n");
    testkit::Started veldrin = testkit::start_program(VELDRIN_PATH, {"LISTER.CFG"}, dir.path());
    for (int i = 0; i < 60000 && testkit::new_files(dir.path(), "OUT.TXT").empty(); ++i) ::usleep(500);
    ASSERT_EQ(testkit::new_files(dir.path(), "OUT.TXT").size(), 1u) << "the run ended before the signal";
    ASSERT_EQ(::kill(veldrin.pid, signal_number), 0);
    ::kill(-veldrin.pid, signal_number);  // its own group: start_program makes it a session leader
    EXPECT_EQ(testkit::wait_program(veldrin), 128 + signal_number);
    EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "the whole old listing\r\n");
    EXPECT_TRUE(testkit::new_files(dir.path(), "OUT.TXT").empty());
  }
}

// Standard output as the listing path, on a pipe: the listing goes down the pipe.
TEST(WholeOutputs, AListingOnStandardOutputThatIsAPipeIsWrittenToIt) {
  for (const char* path : {"/dev/stdout", "/dev/fd/1"}) {
    SCOPED_TRACE(path);
    Folder f;
    testkit::write_file(f / "PIPE.CFG", f.dir.path() + "/DATA/\r\n" + path + "\r\n0\r\n1\r\n2\r\n");
    const testkit::RunResult r = lister(f, "PIPE.CFG");
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, sample("ALLFILES.TXT"));
  }
}

// The configuration from a pipe, a shell's process substitution and a FIFO whose writer
// comes after veldrin has opened it.
TEST(WholeOutputs, TheConfigurationIsReadFromPipesAndFifos) {
  Folder f;
  const std::string config = *testkit::read_file(f / "LISTER.CFG");
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string input;
  };
  ASSERT_EQ(::mkfifo((f / "CFG.FIFO").c_str(), 0644), 0);
  const Case cases[] = {
      {"a pipe as /dev/stdin", VELDRIN_PATH, {"/dev/stdin"}, config},
      {"process substitution", "/bin/bash", {"-c", "exec \"$0\" <(cat LISTER.CFG)", VELDRIN_PATH}, ""},
      {"a FIFO written later", "/bin/sh", {"-c", "\"$0\" CFG.FIFO & sleep 0.3; cat LISTER.CFG > CFG.FIFO; wait $!", VELDRIN_PATH}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(f / "OUT.TXT");
    const testkit::RunResult r = run(f.dir.path(), c.program, c.args, false, {}, c.input);
    expect_good_run(r);
    EXPECT_EQ(testkit::read_file(f / "OUT.TXT"), sample("ALLFILES.TXT"));
  }
}

// A loop of symbolic links as the output is no file to write: each program fails as at an
// output that does not open, and the links stay as they were.
TEST(WholeOutputs, ALoopOfSymbolicLinksIsAFailedOpenAndStays) {
  Folder f;
  for (const char* name : {"OUT.TXT", "NEW.CFG", "MENU/FBLIST.ANS"}) fs::remove(f / name);
  fs::create_symlink("LOOP.TXT", f / "OUT.TXT");
  fs::create_symlink("OUT.TXT", f / "LOOP.TXT");
  fs::create_symlink("NEW.CFG", f / "NEW.CFG");
  fs::create_symlink("FBLIST.ANS", f / "MENU/FBLIST.ANS");

  const testkit::RunResult r = lister(f, "LISTER.CFG");
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error opening output file.");
  const testkit::RunResult wizard = run(f.dir.path(), VELDRIN_PATH, {"/C"}, false, {}, "NEW.CFG\nDATA\nOUT.TXT\nYYY");
  e2e::expect_clean_end(wizard);
  EXPECT_EQ(wizard.exit_code, 1);
  EXPECT_EQ(wizard.out, "Error opening configuration file!");
  const testkit::RunResult m = menu(f, "DATA");
  e2e::expect_clean_end(m);
  EXPECT_EQ(m.out, "Runtime error 003 at create FBLIST.ANS.\r\n");  // links that lead nowhere
  EXPECT_EQ(m.exit_code, 3);

  EXPECT_EQ(fs::read_symlink(f / "OUT.TXT"), "LOOP.TXT");
  EXPECT_EQ(fs::read_symlink(f / "LOOP.TXT"), "OUT.TXT");
  EXPECT_EQ(fs::read_symlink(f / "NEW.CFG"), "NEW.CFG");
  EXPECT_EQ(fs::read_symlink(f / "MENU/FBLIST.ANS"), "FBLIST.ANS");
  EXPECT_TRUE(testkit::new_files(f.dir.path(), "").empty());
  EXPECT_TRUE(testkit::new_files(f / "MENU", "").empty());
}

// Two real runs of one configuration at once, one of which fails part-way (its file size
// limit is a third of the listing): a caller downloading the listing over and over meanwhile
// only ever gets the whole old or the whole new one, and that is what stays.
TEST(WholeOutputs, TwoRunsAtOnceOneFailingShowAReaderOnlyWholeListings) {
  TempDir dir;
  const std::string old = "the whole old listing\r\n";
  make_long_run(dir, old);
  testkit::Started good = testkit::start_program(VELDRIN_PATH, {"LISTER.CFG"}, dir.path());
  // ulimit -f counts 512-byte blocks: 2,000 are about a third of the listing.
  testkit::Started failing =
      testkit::start_program("/bin/sh", {"-c", "ulimit -f 2000; exec \"$0\" LISTER.CFG", VELDRIN_PATH}, dir.path());
  std::set<std::string> seen;
  int good_status = -1, failing_status = -1;
  while (good_status < 0 || failing_status < 0) {
    seen.insert(testkit::read_file(dir / "OUT.TXT").value_or("(missing)"));
    for (auto [started, status] : {std::pair{&good, &good_status}, std::pair{&failing, &failing_status}}) {
      int wstatus = 0;
      if (*status < 0 && ::waitpid(started->pid, &wstatus, WNOHANG) == started->pid) {
        *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      }
    }
  }
  ::close(good.input);
  ::close(failing.input);
  EXPECT_EQ(good_status, 0);
  EXPECT_EQ(failing_status, 1);
  const std::string now = *testkit::read_file(dir / "OUT.TXT");
  EXPECT_NE(now.find("Totals: 799980000 bytes in 40000 file(s)"), std::string::npos);
  EXPECT_GT(seen.size(), 1u) << "the reader never saw the old listing";
  seen.erase(old);
  seen.erase(now);
  EXPECT_TRUE(seen.empty()) << seen.size() << " other contents seen, the first of " << seen.begin()->size() << " bytes";
  EXPECT_TRUE(testkit::new_files(dir.path(), "OUT.TXT").empty());
}

// Two runs at once of two configurations that write the same listing and exports from
// different BBSes: after both, every output is of the same run, whichever ended last.
TEST(WholeOutputs, TwoRunsAtOnceLeaveOneRunsWholeSet) {
  TempDir dir;
  for (const char* name : {"Alpha", "Bravo"}) {
    std::string bbs = std::string("area GAMES ") + name + "\n";
    for (int file = 0; file < 3000; ++file) bbs += "file F" + std::to_string(file) + ".ZIP 1 A file\n";
    testkit::write_bbs(dir / name, bbs);
    testkit::write_file(dir / name + ".CFG", dir / name + "/\r\n" + dir / "OUT.TXT\r\n0\r\n");
  }
  const std::vector<std::string> exports = {"--json=files.json", "--html=files.html", "--utf8=OUT.UTF8"};
  // A run waits for its turn at the folder, which another run holds while it puts its
  // outputs in place (here the test holds it), and takes it when it is given back.
  testkit::write_file(dir / "OUT.TXT", "the old listing");
  {
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    testkit::Started waiting = testkit::start_program(VELDRIN_PATH, {"Alpha.CFG"}, dir.path());
    ::close(waiting.input);
    ::usleep(300000);
    EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "the old listing");
    ::close(folder);
    EXPECT_EQ(testkit::wait_program(waiting), 0);
    EXPECT_NE(testkit::read_file(dir / "OUT.TXT"), "the old listing");
  }
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> alpha = {"Alpha.CFG"}, bravo = {"Bravo.CFG"};
    alpha.insert(alpha.end(), exports.begin(), exports.end());
    bravo.insert(bravo.end(), exports.begin(), exports.end());
    testkit::Started first = testkit::start_program(VELDRIN_PATH, alpha, dir.path());
    testkit::Started second = testkit::start_program(VELDRIN_PATH, bravo, dir.path());
    ::close(first.input);
    ::close(second.input);
    EXPECT_EQ(testkit::wait_program(first), 0);
    EXPECT_EQ(testkit::wait_program(second), 0);
    const bool alpha_listing = testkit::read_file(dir / "OUT.TXT")->find("Alpha") != std::string::npos;
    for (const char* output : {"files.json", "files.html", "OUT.UTF8"}) {
      EXPECT_EQ(testkit::read_file(dir / output)->find(alpha_listing ? "Alpha" : "Bravo") != std::string::npos, true)
          << output << " is of the other run";
    }
    EXPECT_TRUE(testkit::new_files(dir.path(), "").empty());
  }
}

// Two runs that copy into the same two targets (a folder that takes no new file), each
// with them the other way round: each holds a target from the moment it keeps its old
// bytes, so taking them one by one would leave each run waiting for the other's for good.
TEST(WholeOutputs, TwoRunsCopyingIntoTheSameTargetsTheOtherWayRoundBothEnd) {
  if (!testkit::running_as_root()) GTEST_SKIP() << "needs root to run as a user whom the folder's mode binds";
  Folder f;
  fs::create_directory(f / "SHUT");
  fs::create_directory(f / "TMP");
  testkit::write_file(f / "ONE.CFG", f.dir.path() + "/DATA/\r\n" + f / "SHUT/A.TXT" + "\r\n0\r\n1\r\n2\r\n");
  testkit::write_file(f / "TWO.CFG", f.dir.path() + "/DATA/\r\n" + f / "SHUT/B.TXT" + "\r\n0\r\n1\r\n2\r\n");
  // Old bytes enough that keeping them takes a while.
  const std::string old(16 << 20, 'o');
  testkit::write_file(f / "SHUT/A.TXT", old);
  testkit::write_file(f / "SHUT/B.TXT", old);
  f.open_to_all();
  ASSERT_EQ(::chmod((f / "SHUT").c_str(), 0555), 0);
  // Both started at once by one shell, as nobody, from a copy of the program that nobody
  // may run; each given half a minute, which a run that waits for good does not survive.
  fs::copy_file(VELDRIN_PATH, f / "veldrin");
  ::chmod((f / "veldrin").c_str(), 0755);
  const std::string both =
      "(timeout 30 ./veldrin ONE.CFG --json=SHUT/B.TXT; echo $? > ONE.RC) & "
      "(timeout 30 ./veldrin TWO.CFG --json=SHUT/A.TXT; echo $? > TWO.RC) & wait";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const testkit::RunResult r = run(f.dir.path(), "/bin/sh", {"-c", both}, true, {"TMPDIR=" + f / "TMP"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(testkit::read_file(f / "ONE.RC"), "0\n");
    EXPECT_EQ(testkit::read_file(f / "TWO.RC"), "0\n");
    // One run's set: its listing in one target and its JSON in the other.
    const std::string a = *testkit::read_file(f / "SHUT/A.TXT"), b = *testkit::read_file(f / "SHUT/B.TXT");
    EXPECT_TRUE((a == sample("ALLFILES.TXT")) != (b == sample("ALLFILES.TXT")));
    EXPECT_TRUE((a.rfind("{", 0) == 0) != (b.rfind("{", 0) == 0));
    EXPECT_TRUE(fs::is_empty(f / "TMP"));
  }
}

}  // namespace
