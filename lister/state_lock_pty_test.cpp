// A run that waits for another run's lock on its state: on a terminal it says so, once,
// before it waits; with standard error elsewhere (a nightly job's log) it says nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "lister/pty_fixture.h"
#include "testkit/pty_screen.h"
#include "testkit/testkit.h"

namespace {

using lister_pty::Bbs;
using testkit::PtyOptions;
using testkit::PtyProgram;


// The lock of another run on the state, held while this lives.
struct HeldLock {
  int fd;
  explicit HeldLock(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(VeldrinWaitingForTheState, SaysWhatItWaitsForOnATerminalOnce) {
  Bbs bbs(2, 3);
  const std::string state = bbs.dir / "STATE.TXT";
  HeldLock other(state + ".lock");
  PtyOptions options;
  options.env = {"TERM=dumb"};
  PtyProgram veldrin(VELDRIN_PATH, {bbs.config(), "--state=" + state}, options);
  const std::string line = "veldrin: waiting for another run on " + state + " to end (it holds " + state + ".lock)";
  // The line is longer than the screen is wide: looked for in the bytes written.
  ASSERT_TRUE(veldrin.wait_until([&] { return veldrin.output().find(line) != std::string::npos; })) << veldrin.output();
  // Said before it waits, not after: the kernel has it waiting now.
  const int waiting = testkit::wait_for_lock_waiters(state + ".lock", 1, 5000);
  EXPECT_EQ(waiting, 1);
  EXPECT_FALSE(testkit::exists(bbs.dir / "ALL.TXT"));
  other.release();
  ASSERT_EQ(veldrin.wait_exit().exit_code, 0);
  EXPECT_EQ(count(veldrin.output(), line), 1u);
  EXPECT_TRUE(testkit::exists(bbs.dir / "ALL.TXT"));
}

TEST(VeldrinWaitingForTheState, SaysNothingWhenStandardErrorIsNoTerminal) {
  for (const bool lock_held : {true, false}) {
    SCOPED_TRACE(lock_held ? "waiting" : "not waiting");
    Bbs bbs(2, 3);
    const std::string state = bbs.dir / "STATE.TXT";
    HeldLock other(state + ".lock");
    if (!lock_held) other.release();
    PtyOptions options;
    options.env = {"TERM=dumb"};
    options.stderr_path = bbs.dir / "ERR.LOG";
    PtyProgram veldrin(VELDRIN_PATH, {bbs.config(), "--state=" + state}, options);
    if (lock_held) {
      const int waiting = testkit::wait_for_lock_waiters(state + ".lock", 1, 5000);
      ASSERT_EQ(waiting, 1);
      other.release();
    }
    ASSERT_EQ(veldrin.wait_exit().exit_code, 0);
    EXPECT_EQ(testkit::read_file(bbs.dir / "ERR.LOG").value_or("missing"), "");
    EXPECT_EQ(veldrin.output().find("waiting"), std::string::npos);
  }
}

}  // namespace
