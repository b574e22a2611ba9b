#include "testkit/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace testkit {

namespace {

VTerm* vt(void* p) { return static_cast<VTerm*>(p); }
VTermScreen* vs(void* p) { return static_cast<VTermScreen*>(p); }

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int colour_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // an RGB colour: nothing this program sends
}

}  // namespace

struct VirtualTerminal::Callbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VirtualTerminal*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells_;
    return 1;
  }
  static int sb_pushline(int, const VTermScreenCell*, void* user) {
    ++static_cast<VirtualTerminal*>(user)->scrolled_rows_;
    return 1;
  }
};

VirtualTerminal::VirtualTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
  VTerm* term = vterm_new(rows, columns);
  vterm_set_utf8(term, 1);
  VTermScreen* screen = vterm_obtain_screen(term);
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = Callbacks::settermprop;
  callbacks.bell = Callbacks::bell;
  callbacks.sb_pushline = Callbacks::sb_pushline;
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_reset(screen, 1);
  vterm_ = term;
  screen_ = screen;
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt(vterm_)); }

void VirtualTerminal::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt(vterm_), bytes.data(), bytes.size());
}

ScreenCell VirtualTerminal::cell(int column, int row) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(vs(screen_), VTermPos{row - 1, column - 1}, &raw);
  ScreenCell cell;
  if (raw.chars[0] == 0) {
    cell.text.push_back(' ');
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) append_utf8(cell.text, raw.chars[i]);
  }
  cell.foreground = colour_index(raw.fg, true);
  cell.background = colour_index(raw.bg, false);
  cell.bold = raw.attrs.bold != 0;
  cell.blink = raw.attrs.blink != 0;
  return cell;
}

std::string VirtualTerminal::row_text(int row, int columns) const {
  if (columns <= 0) columns = columns_;
  std::string text;
  for (int column = 1; column <= columns; ++column) text += cell(column, row).text;
  return text;
}

bool VirtualTerminal::shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

int VirtualTerminal::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt(vterm_)), &pos);
  return pos.col + 1;
}

int VirtualTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt(vterm_)), &pos);
  return pos.row + 1;
}

PtyProgram::PtyProgram(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options)
    : screen_(options.columns, options.rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("NO_COLOR");
    for (const std::string& kv : options.env) {
      const auto eq = kv.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(kv.c_str());
      } else {
        ::setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE}) ::signal(s, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyProgram::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      read_some(10);  // let the program catch up
    } else {
      return;
    }
  }
}

bool PtyProgram::read_some(int milliseconds) {
  if (output_ended_) return false;
  pollfd ready{master_, POLLIN, 0};
  const int n = ::poll(&ready, 1, milliseconds);
  if (n <= 0) return true;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
      screen_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    output_ended_ = true;  // EIO: the program and everything it started have closed the terminal
    return false;
  }
}

bool PtyProgram::wait_until(const std::function<bool()>& done, int timeout_milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!read_some(20)) return done();
  }
  return true;
}

bool PtyProgram::wait_for_text(std::string_view text, int timeout_milliseconds) {
  return wait_until([&] { return screen_.shows(text); }, timeout_milliseconds);
}

void PtyProgram::pump(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline && read_some(10)) {
  }
}

PtyExit PtyProgram::wait_exit(int timeout_milliseconds) {
  if (exited_) return exit_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_milliseconds);
  for (;;) {
    read_some(20);
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The program is gone; take what it left in the terminal.
      while (read_some(20)) {
      }
      exited_ = true;
      if (WIFEXITED(status)) exit_.exit_code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
      return exit_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return PtyExit{};
  }
}

void PtyProgram::send_signal(int signal_number) { ::kill(pid_, signal_number); }

bool PtyProgram::in_line_mode() const {
  termios modes{};
  if (::tcgetattr(master_, &modes) != 0) return false;
  const tcflag_t wanted = ECHO | ICANON | ISIG;
  return (modes.c_lflag & wanted) == wanted && (modes.c_iflag & ICRNL) != 0;
}

}  // namespace testkit
