#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/ending.h"
#include "host/posix_host.h"

namespace host {

namespace {

enum Mode : int { kAsFound, kQuiet, kRaw };

// The session's state lives here, where the signal handlers can reach it. What a handler
// reads is either set before the handlers are installed or an atomic, and the main code
// changes modes with the session's signals held, so a handler never sees a half-done
// change.
int g_input_fd = -1;  // the keyboard's terminal, else -1
std::atomic<int> g_output_fd{-1};
std::atomic<bool> g_escapes{false};
int g_wanted = kAsFound;  // main code only
termios g_found{};        // the modes found before ours went in force
termios g_ours{};         // the modes we put in force
std::atomic<bool> g_in_force{false};
bool g_was_background = false;  // main code only
std::atomic<bool> g_redraw{false};
std::atomic<bool> g_continued{false};
std::atomic<bool> g_resumed{false};
bool g_active = false;

// The exit output is double-buffered: the handler reads the slot last published, and the
// main code only ever fills the other one.
struct ExitOutput {
  std::size_t length = 0;
  char bytes[256];
};
ExitOutput g_exit[2];
std::atomic<int> g_exit_slot{0};

struct sigaction g_previous_stop;
struct sigaction g_previous_winch;
struct sigaction g_previous_continue;
bool g_installed_stop = false;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers read these");

// The fields of a terminal's modes that the session changes, and nothing else.
constexpr tcflag_t kInputFlags = BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON;
constexpr tcflag_t kLocalFlags = ECHO | ICANON | IEXTEN | ISIG;

termios with_mode(termios modes, int mode) {
  if (mode == kQuiet) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  } else if (mode == kRaw) {
    modes.c_iflag &= ~kInputFlags;
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    modes.c_lflag &= ~kLocalFlags;
  }
  if (mode != kAsFound) {
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
  }
  return modes;
}

// `now` with the session's fields taken back from `found`.
termios put_back_fields(termios now, const termios& found) {
  now.c_iflag = (now.c_iflag & ~kInputFlags) | (found.c_iflag & kInputFlags);
  now.c_cflag = (now.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | (found.c_cflag & CSIZE);
  now.c_lflag = (now.c_lflag & ~kLocalFlags) | (found.c_lflag & kLocalFlags);
  now.c_cc[VMIN] = found.c_cc[VMIN];
  now.c_cc[VTIME] = found.c_cc[VTIME];
  return now;
}

bool same_fields(const termios& a, const termios& b) {
  return (a.c_iflag & kInputFlags) == (b.c_iflag & kInputFlags) &&
         (a.c_cflag & CSIZE) == (b.c_cflag & CSIZE) && (a.c_lflag & kLocalFlags) == (b.c_lflag & kLocalFlags) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The signals to hold while the terminal is used. With SIGTTOU held the terminal lets a
// write or a mode change through instead of stopping the program, should it have just
// been put in the background; for a change of modes (`all`) the other signals are held
// too, so that no handler runs in the middle of it.
posix::SignalsHeld held_for(bool all) {
  if (!all) return posix::SignalsHeld({SIGTTOU});
  return posix::SignalsHeld({SIGTTOU, SIGTSTP, SIGCONT, SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT});
}

// Async-signal-safe from here to the handlers: only tcgetpgrp, tcgetattr, tcsetattr,
// sigprocmask and write.
int terminal_fd() { return g_input_fd >= 0 ? g_input_fd : g_output_fd.load(); }

bool in_foreground() {
  const int fd = terminal_fd();
  if (fd < 0) return true;
  const pid_t group = ::tcgetpgrp(fd);
  // A terminal that is not our controlling one has no job control for us.
  return group < 0 || group == ::getpgrp();
}

void write_raw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void put_back_modes() {
  if (g_input_fd < 0 || !g_in_force.exchange(false)) return;
  termios now;
  if (::tcgetattr(g_input_fd, &now) != 0) return;
  const termios back = put_back_fields(now, g_found);
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &before);
  ::tcsetattr(g_input_fd, TCSANOW, &back);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// `cut_short`: the program is left in the middle of whatever it was doing.
void put_back_terminal(bool cut_short) {
  put_back_modes();
  const int fd = g_output_fd.load();
  if (fd < 0 || !in_foreground()) return;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &before);
  // CAN ends any escape sequence that the signal cut in half.
  if (cut_short && g_escapes.load()) write_raw(fd, "\x18", 1);
  const ExitOutput& exit = g_exit[g_exit_slot.load(std::memory_order_acquire)];
  write_raw(fd, exit.bytes, exit.length);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Run on a way out that skips the destructors (host/ending.h).
void put_back_on_ending() { put_back_terminal(true); }

void on_stop(int);

void install_stop_handler() {
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &action, nullptr);
}

void on_stop(int) {
  const int saved_errno = errno;
  put_back_terminal(true);
  struct sigaction stop_default {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  ::sigaction(SIGTSTP, &stop_default, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the program stops here until continued
  install_stop_handler();
  // The modes go back in force, and the screen is drawn, once the program is in the
  // foreground again: it may well have been continued in the background.
  g_redraw = true;
  g_resumed = true;
  errno = saved_errno;
}

void on_continue(int) {
  g_continued = true;
  g_redraw = true;
  g_resumed = true;
}

void on_window_change(int) { g_redraw = true; }

// Puts the wanted mode in force on the keyboard's terminal; the program is in the
// foreground and the session's signals are held.
void apply_wanted_mode() {
  if (g_input_fd < 0) return;
  termios now;
  if (::tcgetattr(g_input_fd, &now) != 0) return;
  // Someone else set the modes while the program was stopped (a shell puts back its own):
  // those are the ones to come back to.
  if (g_in_force && !same_fields(now, g_ours)) g_in_force = false;
  if (!g_in_force) {
    if (g_wanted == kAsFound) return;
    g_found = now;
  }
  if (g_wanted == kAsFound) {
    put_back_modes();
    return;
  }
  const termios wanted = with_mode(put_back_fields(now, g_found), g_wanted);
  if (g_in_force && same_fields(now, wanted)) return;
  g_ours = wanted;
  // In force before the change, so that a signal in between puts back the modes found.
  g_in_force = true;
  ::tcsetattr(g_input_fd, TCSANOW, &wanted);
}

// Writes all of `bytes` to `fd`, going on after interruptions; false when it fails.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      int got;
      do {
        got = ::poll(&ready, 1, 1000);
      } while (got < 0 && errno == EINTR);
      if (got > 0) continue;
    }
    return false;
  }
  return true;
}

}  // namespace

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<WindowSize> window_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

std::chrono::milliseconds frame_time() {
#ifdef CLOCK_MONOTONIC_COARSE
  // Read without a call into the kernel, and without reading the processor's counter.
  timespec now {};
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
  }
#endif
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

bool wait_for_input(int fd, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    const int n = ::poll(&ready, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

int open_controlling_terminal() { return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); }

TerminalSession::TerminalSession(int input_fd, int output_fd, bool quiet_input) {
  if (g_active) return;
  g_active = true;
  owner_ = true;
  g_input_fd = is_terminal(input_fd) ? input_fd : -1;
  g_output_fd = output_fd;
  g_escapes = output_fd >= 0;
  g_wanted = quiet_input ? kQuiet : kAsFound;
  g_in_force = false;
  g_was_background = false;
  g_exit[0].length = g_exit[1].length = 0;
  g_exit_slot = 0;
  g_redraw = false;
  g_resumed = false;
  add_ending_action(put_back_on_ending);
  struct sigaction previous_stop {};
  ::sigaction(SIGTSTP, nullptr, &previous_stop);
  if (previous_stop.sa_handler != SIG_IGN) {
    g_previous_stop = previous_stop;
    install_stop_handler();
    g_installed_stop = true;
  }
  struct sigaction winch {};
  winch.sa_handler = on_window_change;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &winch, &g_previous_winch);
  struct sigaction continued {};
  continued.sa_handler = on_continue;
  sigemptyset(&continued.sa_mask);
  continued.sa_flags = SA_RESTART;
  ::sigaction(SIGCONT, &continued, &g_previous_continue);
}

TerminalSession::~TerminalSession() {
  if (!owner_) return;
  {
    const auto held = held_for(true);
    remove_ending_action(put_back_on_ending);
    if (g_installed_stop) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
    g_installed_stop = false;
    ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
    ::sigaction(SIGCONT, &g_previous_continue, nullptr);
    put_back_terminal(false);
    g_input_fd = -1;
    g_output_fd = -1;
  }
  g_active = false;
}

void TerminalSession::set_output(int fd, bool escapes) {
  if (!owner_) return;
  const auto held = held_for(true);
  g_output_fd = fd;
  g_escapes = escapes;
  g_exit[0].length = g_exit[1].length = 0;
}

bool TerminalSession::claim() {
  if (!owner_) return false;
  const auto held = held_for(true);
  if (!in_foreground()) {
    g_was_background = true;
    return false;
  }
  if (g_was_background) {
    g_was_background = false;
    g_redraw = true;
    g_resumed = true;
  }
  apply_wanted_mode();
  return true;
}

bool TerminalSession::write(std::string_view bytes) {
  const int fd = g_output_fd.load();
  if (!owner_ || fd < 0) return false;
  const auto held = held_for(false);
  return write_all(fd, bytes);
}

bool TerminalSession::stop_for_input() {
  if (!owner_) return false;
  struct sigaction input {};
  if (::sigaction(SIGTTIN, nullptr, &input) != 0 || input.sa_handler == SIG_IGN) return false;
  g_continued = false;
  // As the terminal does it: the whole process group stops. The signal is delivered before
  // kill returns, so once continued, the handler has run.
  ::kill(0, SIGTTIN);
  return g_continued.load();
}

void TerminalSession::set_exit_output(std::string_view bytes) {
  if (!owner_) return;
  const int next = 1 - g_exit_slot.load(std::memory_order_relaxed);
  ExitOutput& slot = g_exit[next];
  slot.length = std::min(bytes.size(), sizeof slot.bytes);
  if (slot.length > 0) std::memcpy(slot.bytes, bytes.data(), slot.length);
  // Release: the slot's bytes and length are complete before a handler can see its number.
  g_exit_slot.store(next, std::memory_order_release);
}

bool TerminalSession::take_redraw_request() {
  if (!owner_) return false;
  return g_redraw.exchange(false);
}

bool TerminalSession::take_resume_notice() {
  if (!owner_) return false;
  return g_resumed.exchange(false);
}

TerminalSession::RawInput::RawInput(TerminalSession& session) : session_(session) {
  if (!session_.owner_ || g_input_fd < 0 || g_wanted == kRaw) return;
  previous_ = g_wanted;
  g_wanted = kRaw;
  entered_ = true;
  session_.claim();
}

TerminalSession::RawInput::~RawInput() {
  if (!entered_) return;
  g_wanted = previous_;
  session_.claim();
}

}  // namespace host
