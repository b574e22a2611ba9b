/*
 * Each case runs in a forked child, so a signal that kills the child leaves the test process
 * standing. The child's actions write one letter each to a pipe. The parent reads the letters
 * until the pipe closes, collects the wait status, and compares both with what the case expects.
 */
#include "host/ending.h"
#include "host/posix_host.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace host {
namespace {

// Set in the child after the fork; the parent's copy stays -1.
int g_pipe = -1;
// The actions may run inside a signal handler, where write() is allowed and buffered output is
// not.
void say_a() { [[maybe_unused]] auto n = ::write(g_pipe, "a", 1); }
void say_b() { [[maybe_unused]] auto n = ::write(g_pipe, "b", 1); }

struct Ending {
  int status = 0;
  std::string said;
};

// Runs `body` in a child whose actions write to a pipe, and tells how the child ended.
Ending in_child(void (*body)()) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    g_pipe = fds[1];
    // A body that returns, as when its signal is ignored, goes on to exit code 0. _exit skips the
    // exit handlers inherited from the test process.
    body();
    ::_exit(0);
  }
  ::close(fds[1]);
  Ending e;
  char buffer[16];
  // Read returns 0 once no write end is open, so the parent closes its own first. Reading comes
  // before waitpid, so a child cannot hang on a full pipe.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) e.said.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, &e.status, 0);
  return e;
}

TEST(Ending, SignalsRunTheActionsLatestFirstThenEndTheSignalsWay) {
  // A `signal` of 0 means that the child is to exit by itself, and only then is `exit_code`
  // compared.
  struct Case { const char* name; void (*body)(); int signal; int exit_code; std::string said; };
  const Case kCases[] = {
      {"SIGTERM", [] { add_ending_action(say_a); add_ending_action(say_b); ::raise(SIGTERM); }, SIGTERM, 0, "ba"},
      {"SIGHUP", [] { add_ending_action(say_a); ::raise(SIGHUP); }, SIGHUP, 0, "a"},
      {"SIGINT", [] { add_ending_action(say_a); ::raise(SIGINT); }, SIGINT, 0, "a"},
      {"SIGINT with an exit code", [] { set_interrupt_exit_code(255); add_ending_action(say_a); ::raise(SIGINT); }, 0, 255, "a"},
      {"raise_quit", [] { add_ending_action(say_a); raise_quit(); }, SIGQUIT, 0, "a"},
      {"raise_quit ignored", [] { ::signal(SIGQUIT, SIG_IGN); add_ending_action(say_a); raise_quit(); ::_exit(255); }, 0, 255, ""},
      {"interrupt exit code taken back", [] { set_interrupt_exit_code(255); set_interrupt_exit_code(-1); add_ending_action(say_a); ::raise(SIGINT); }, SIGINT, 0, "a"},
      {"removed action", [] { add_ending_action(say_a); add_ending_action(say_b); remove_ending_action(say_a); ::raise(SIGTERM); }, SIGTERM, 0, "b"},
      {"abort", [] { add_ending_action(say_a); std::abort(); }, SIGABRT, 0, "a"},
      {"segmentation fault", [] { add_ending_action(say_a); ::raise(SIGSEGV); }, SIGSEGV, 0, "a"},
      {"ignored signal", [] { ::signal(SIGHUP, SIG_IGN); add_ending_action(say_a); ::raise(SIGHUP); }, 0, 0, ""},
      {"SIGALRM", [] { add_ending_action(say_a); ::raise(SIGALRM); }, SIGALRM, 0, "a"},
      {"a real-time signal", [] { add_ending_action(say_a); ::raise(SIGRTMIN + 1); }, SIGRTMIN + 1, 0, "a"},
      {"SIGPROF with a handler of its own", [] {
         ::signal(SIGPROF, [](int) { say_b(); });
         // SIGPROF already has its handler when the action is added, and keeps it: "b" is said,
         // "a" is not, and the child returns to exit with 0.
         add_ending_action(say_a);
         ::raise(SIGPROF);
       }, 0, 0, "b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Ending e = in_child(c.body);
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(e.status));
      EXPECT_EQ(WTERMSIG(e.status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(e.status));
      EXPECT_EQ(WEXITSTATUS(e.status), c.exit_code);
    }
    EXPECT_EQ(e.said, c.said);
  }
}

// A signal left to a handler of someone else's (a fuzzer's timer) ends nothing, so a step
// that must not be cut off does not take it for one that would end the run; one taken over
// still is.
TEST(Ending, ASignalLeftToSomeoneElsesHandlerIsNotHeldAsOneThatEnds) {
  const Ending e = in_child([] {
    ::signal(SIGALRM, [](int) {});
    add_ending_action(say_a);
    const sigset_t ending = posix::ending_signals();
    // Here the letters report the answers: "b" for SIGTERM in the set, then "a" for SIGALRM not in
    // it. The body then returns to _exit, which runs no action, so the "a" can only come from the
    // check.
    if (sigismember(&ending, SIGTERM) == 1) say_b();
    if (sigismember(&ending, SIGALRM) == 0) say_a();
  });
  ASSERT_TRUE(WIFEXITED(e.status));
  EXPECT_EQ(e.said, "ba");
}

}  // namespace
}  // namespace host
