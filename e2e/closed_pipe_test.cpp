// marbeck with its standard output a pipe whose reader has gone, as in a script's
// `marbeck ... | true`: a message it cannot write is a write fault (160), told on standard
// error, never DOS's "in use by another program" (32, the number EPIPE has on Linux).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

struct Ended {
  int exit_code = -1;
  std::string err;
};

// Runs marbeck in `cwd` with its standard output the write end of a pipe already closed
// for reading, and its standard error gathered.
Ended run_into_closed_pipe(const std::string& cwd, const std::vector<std::string>& args) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  ::close(out[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[1]);
    ::close(err[0]);
    ::close(err[1]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(MARBECK_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(MARBECK_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Ended ended;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) ended.err.append(buffer, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ended.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ended;
}

TEST(ClosedPipe, MarbecksMessagesIntoAClosedPipeAreAWriteFaultToldOnStandardError) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // {dir} stands for the data folder
    bool remove_games_dir;
    int exit_code;
    const char* told;  // the line on standard error that tells of the failure
  };
  const Case cases[] = {
      {"the help", {"--help"}, false, 160, "marbeck: cannot write standard output: "},
      // The report's own number stays the exit code: the .DIR file was not found.
      {"a run-time error report", {"{dir}"}, true, 2, "marbeck: cannot open "},
      {"a run that says nothing", {"{dir}"}, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    e2e::make_sample_folder(dir);
    if (c.remove_games_dir) std::filesystem::remove(dir / "DATA/GAMES.DIR");
    testkit::write_file(dir / "MENU/FBLIST.ANS", "last menu");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg == "{dir}" ? dir / "DATA" : arg);

    const Ended ended = run_into_closed_pipe(dir / "MENU", args);
    EXPECT_EQ(ended.exit_code, c.exit_code);
    EXPECT_EQ(ended.err.find("in use by another program"), std::string::npos) << ended.err;
    if (c.exit_code != 0) {
      EXPECT_EQ(ended.err.rfind(c.told, 0), 0u) << ended.err;
      EXPECT_EQ(testkit::read_file(dir / "MENU/FBLIST.ANS"), "last menu");
    } else {
      EXPECT_EQ(ended.err, "");
      EXPECT_NE(testkit::read_file(dir / "MENU/FBLIST.ANS"), "last menu");
    }
  }
}

}  // namespace
