// How both programs end when their standard output cannot take the message, and how the
// message and the diagnostics read when both streams go to one place (cron's mail, a
// service's journal, `>LOG 2>&1`).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/testkit.h"

extern char** environ;

namespace {

struct Ended {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string err;
};

// Runs `program` in `cwd` with standard output on `out_fd` (dup'd) and standard error into a
// pipe, or onto `out_fd` too when `err_to_out`, as `2>&1` does.
Ended run_with_output(const std::string& program, const std::vector<std::string>& args, int out_fd,
                      const std::string& cwd, bool err_to_out = false) {
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {};
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_to_out ? out_fd : err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  const std::string command = "cd '" + cwd + "' && exec \"$0\" \"$@\"";
  std::vector<char*> shell_argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                                   const_cast<char*>(command.c_str())};
  shell_argv.insert(shell_argv.end(), argv.begin(), argv.end());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, shell_argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  Ended ended;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err_pipe[0], buffer, sizeof buffer)) > 0;) ended.err.append(buffer, static_cast<std::size_t>(n));
  ::close(err_pipe[0]);
  if (spawned != 0) return ended;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

// A pipe whose reading end is closed already: every write fails with EPIPE, at once.
struct ClosedPipe {
  ClosedPipe() {
    EXPECT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
  }
  ~ClosedPipe() { ::close(fds[1]); }
  int fds[2] = {-1, -1};
};

struct FullDisk {
  FullDisk() : fd(::open("/dev/full", O_WRONLY)) { EXPECT_GE(fd, 0); }
  ~FullDisk() { ::close(fd); }
  int fd;
};

TEST(ProgramEnd, AMessageThatCannotBeWrittenIsAFailureToldOnStandardError) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::write_file(dir / "GONE.CFG", dir.path() + "/NOWHERE/\r\n" + dir.path() + "/OUT.TXT\r\n0\r\n");
  std::filesystem::copy(dir / "DATA", dir / "NODIR");
  std::filesystem::remove(dir / "NODIR/GAMES.DIR");
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string cwd;
    int exit_code;
    std::string pipe_err;  // the line into a closed pipe
    std::string full_err;  // the line into /dev/full
  };
  const std::string closed = "cannot write standard output: write fault\n";
  const std::string full = "cannot write standard output: disk full\n";
  const std::vector<Case> cases = {
      {"veldrin --help", VELDRIN_PATH, {"--help"}, dir.path(), 1, "veldrin: " + closed, "veldrin: " + full},
      {"veldrin --version", VELDRIN_PATH, {"--version"}, dir.path(), 1, "veldrin: " + closed, "veldrin: " + full},
      {"veldrin's usage", VELDRIN_PATH, {}, dir.path(), 1, "veldrin: " + closed, "veldrin: " + full},
      // A run that fails keeps its exit code; its own diagnostic comes first.
      {"a veldrin run that fails", VELDRIN_PATH, {"GONE.CFG"}, dir.path(), 1,
       "veldrin: cannot open " + dir.path() + "/NOWHERE/extended.dat: No such file or directory\nveldrin: " + closed,
       "veldrin: cannot open " + dir.path() + "/NOWHERE/extended.dat: No such file or directory\nveldrin: " + full},
      {"marbeck --help", MARBECK_PATH, {"--help"}, dir / "MENU", 160, "marbeck: " + closed, "marbeck: " + full},
      {"marbeck's usage complaint", MARBECK_PATH, {}, dir / "MENU", 160, "marbeck: " + closed, "marbeck: " + full},
      // A run-time error report keeps its own number, the failure it reports.
      {"marbeck's run-time error report", MARBECK_PATH, {dir / "NODIR"}, dir / "MENU", 2,
       "marbeck: cannot open " + dir.path() + "/NODIR/GAMES.DIR: No such file or directory\nmarbeck: " + closed,
       "marbeck: cannot open " + dir.path() + "/NODIR/GAMES.DIR: No such file or directory\nmarbeck: " + full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ClosedPipe pipe;
      const Ended e = run_with_output(c.program, c.args, pipe.fds[1], c.cwd);
      EXPECT_EQ(e.signal, 0) << "ended by a signal";
      EXPECT_EQ(e.exit_code, c.exit_code);
      EXPECT_EQ(e.err, c.pipe_err);
    }
    {
      FullDisk disk;
      const Ended e = run_with_output(c.program, c.args, disk.fd, c.cwd);
      EXPECT_EQ(e.exit_code, c.exit_code == 160 ? 101 : c.exit_code);  // a disk full, not a write fault
      EXPECT_EQ(e.err, c.full_err);
    }
  }
  // Nothing of the failed run was made.
  EXPECT_FALSE(testkit::exists(dir / "OUT.TXT"));
}

TEST(ProgramEnd, AMenuBuiltIntoAClosedPipeIsBuiltAndSaysNothing) {
  // A successful build writes nothing on standard output, so there is nothing to lose.
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  ClosedPipe pipe;
  const Ended e = run_with_output(MARBECK_PATH, {dir / "DATA"}, pipe.fds[1], dir / "MENU");
  EXPECT_EQ(e.exit_code, 0);
  EXPECT_EQ(e.err, "");
  EXPECT_TRUE(testkit::exists(dir / "MENU/FBLIST.ANS"));
}

// With standard output and standard error in one file or one pipe, a message without a line
// end of its own is ended before the diagnostic begins.
TEST(ProgramEnd, OneStreamForBothGetsTheDiagnosticOnALineOfItsOwn) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::write_file(dir / "NODIR.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n0\r\n");
  std::filesystem::remove(dir / "DATA/GAMES.DIR");
  const std::string want = "Error opening GAMES.DIR\nveldrin: NODIR.CFG line 3: area 0 (Games and Diversions): cannot open " + dir.path() +
                           "/DATA/GAMES.DIR: No such file or directory\n";
  {
    const int log = ::open((dir / "NIGHTLY.LOG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Ended e = run_with_output(VELDRIN_PATH, {"NODIR.CFG"}, log, dir.path(), true);
    ::close(log);
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_EQ(testkit::read_file(dir / "NIGHTLY.LOG"), want);
  }
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const Ended e = run_with_output(VELDRIN_PATH, {"NODIR.CFG"}, fds[1], dir.path(), true);
    ::close(fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_EQ(got, want);
  }
  {
    // Two places: the message stays as it always was, the diagnostic needs no blank line.
    const int log = ::open((dir / "OUT.LOG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Ended e = run_with_output(VELDRIN_PATH, {"NODIR.CFG"}, log, dir.path());
    ::close(log);
    EXPECT_EQ(testkit::read_file(dir / "OUT.LOG"), "Error opening GAMES.DIR");
    EXPECT_EQ(e.err, "veldrin: NODIR.CFG line 3: area 0 (Games and Diversions): cannot open " + dir.path() + "/DATA/GAMES.DIR: No such file or directory\n");
  }
}

}  // namespace
