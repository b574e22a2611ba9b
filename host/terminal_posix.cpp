#include "host/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/ending.h"

namespace host {

namespace {

// The session's state lives here, where the signal handlers can reach it. Everything the
// handlers read is set up before they are installed or switched with a single store.
int g_input_fd = -1;  // the input terminal whose mode is ours to restore, else -1
int g_output_fd = -1;
termios g_original{};  // the input mode before the session
termios g_current{};   // the mode in force now, put back after a stop
termios g_before_raw{};
bool g_raw = false;
bool g_active = false;

// The exit output is double-buffered: the handler reads the slot last completed.
char g_exit[2][256];
std::size_t g_exit_length[2] = {0, 0};
volatile sig_atomic_t g_exit_slot = 0;
volatile sig_atomic_t g_redraw = 0;

struct sigaction g_previous_stop;
struct sigaction g_previous_winch;
bool g_installed_stop = false;

// Async-signal-safe: only tcsetattr and write.
void write_raw(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(g_output_fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void put_back_terminal() {
  if (g_input_fd >= 0) ::tcsetattr(g_input_fd, TCSANOW, &g_original);
  const int slot = g_exit_slot;
  write_raw(g_exit[slot], g_exit_length[slot]);
}

// Run on a way out that skips the destructors (host/ending.h).
void put_back_on_ending() {
  // CAN ends any escape sequence that the signal cut in half.
  write_raw("\x18", 1);
  put_back_terminal();
}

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
  write_raw("\x18", 1);
  put_back_terminal();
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
  if (g_input_fd >= 0) ::tcsetattr(g_input_fd, TCSANOW, &g_current);
  g_redraw = 1;
  errno = saved_errno;
}

void on_window_change(int) { g_redraw = 1; }

}  // namespace

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<WindowSize> window_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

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
      if (::poll(&ready, 1, 1000) > 0) continue;
    }
    return false;
  }
  return true;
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

TerminalSession::TerminalSession(int input_fd, int output_fd, bool quiet_input) {
  if (g_active) return;
  g_active = true;
  owner_ = true;
  g_output_fd = output_fd;
  g_exit_length[0] = g_exit_length[1] = 0;
  g_exit_slot = 0;
  g_redraw = 0;
  if (is_terminal(input_fd) && ::tcgetattr(input_fd, &g_original) == 0) {
    g_current = g_original;
    g_input_fd = input_fd;
    if (quiet_input) {
      termios quiet = g_original;
      // Keys typed ahead stay unechoed and arrive as they will in raw mode, Enter as CR;
      // the signal keys still work, so Ctrl-C stops a run.
      quiet.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
      quiet.c_cc[VMIN] = 1;
      quiet.c_cc[VTIME] = 0;
      if (::tcsetattr(input_fd, TCSANOW, &quiet) == 0) g_current = quiet;
    }
  }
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
}

TerminalSession::~TerminalSession() {
  if (!owner_) return;
  remove_ending_action(put_back_on_ending);
  if (g_installed_stop) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
  g_installed_stop = false;
  ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
  put_back_terminal();
  g_input_fd = -1;
  g_output_fd = -1;
  g_active = false;
}

void TerminalSession::set_exit_output(std::string_view bytes) {
  if (!owner_) return;
  const int next = 1 - g_exit_slot;
  const std::size_t length = std::min(bytes.size(), sizeof g_exit[0]);
  std::memcpy(g_exit[next], bytes.data(), length);
  g_exit_length[next] = length;
  g_exit_slot = next;
}

bool TerminalSession::take_redraw_request() {
  if (!owner_ || g_redraw == 0) return false;
  g_redraw = 0;
  return true;
}

TerminalSession::RawInput::RawInput(TerminalSession& session) : session_(session) {
  if (!session_.owner_ || g_input_fd < 0 || g_raw) return;
  termios raw = g_current;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(g_input_fd, TCSANOW, &raw) != 0) return;
  g_before_raw = g_current;
  g_current = raw;
  g_raw = true;
  entered_ = true;
}

TerminalSession::RawInput::~RawInput() {
  if (!entered_) return;
  g_current = g_before_raw;
  ::tcsetattr(g_input_fd, TCSANOW, &g_current);
  g_raw = false;
}

}  // namespace host
