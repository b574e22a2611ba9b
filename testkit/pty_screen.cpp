#include "testkit/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <utmp.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testkit {

namespace {

VTerm* vt(void* p) { return static_cast<VTerm*>(p); }
VTermScreen* vs(void* p) { return static_cast<VTermScreen*>(p); }

// The lead byte tells the length and each following byte carries six bits: U+2588 becomes E2 96
// 88.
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
  // Tested first, because a default colour in libvterm also carries an ordinary colour value that
  // would pass for a chosen one.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // an RGB colour: nothing this program sends
}

}  // namespace

// Plain static functions, as libvterm's C interface needs; user is the VirtualTerminal given at
// registration. Returning 1 tells libvterm that the event was handled.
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
  // Static because libvterm keeps the pointer instead of copying the table. All terminals share
  // it, and each registers its own this, which is why a VirtualTerminal must not be copied or
  // moved.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = Callbacks::settermprop;
  callbacks.bell = Callbacks::bell;
  callbacks.sb_pushline = Callbacks::sb_pushline;
  vterm_screen_set_callbacks(screen, &callbacks, this);
  // libvterm wants a reset before the screen is used; it comes after the callbacks are set so that
  // they receive the initial properties.
  vterm_screen_reset(screen, 1);
  vterm_ = term;
  screen_ = screen;
}

// The screen belongs to the VTerm and is freed with it.
VirtualTerminal::~VirtualTerminal() { vterm_free(vt(vterm_)); }

void VirtualTerminal::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt(vterm_), bytes.data(), bytes.size());
}

void VirtualTerminal::resize(int columns, int rows) {
  vterm_set_size(vt(vterm_), rows, columns);
  columns_ = columns;
  rows_ = rows;
}

ScreenCell VirtualTerminal::cell(int column, int row) const {
  VTermScreenCell raw{};
  // libvterm counts rows and columns from 0, this class from 1.
  vterm_screen_get_cell(vs(screen_), VTermPos{row - 1, column - 1}, &raw);
  ScreenCell cell;
  // An unwritten cell becomes a space, so later text in row_text keeps its place. Otherwise the
  // base character comes first, followed by its combining characters up to a zero.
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
  // Rows are searched one by one, so text that wraps onto the next row is not found.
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

namespace {

// Set up in the child, then the program replaces it.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args,
                               const PtyOptions& options) {
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("NO_COLOR");
  for (const std::string& kv : options.env) {
    // Split at the first '=', so A=b=c sets A to b=c.
    const auto eq = kv.find('=');
    if (eq == std::string::npos) {
      ::unsetenv(kv.c_str());
    } else {
      ::setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
  }
  const auto redirect = [](const std::string& path, int fd) {
    if (path.empty()) return;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves at once, without running the exit handlers or flushing the buffers that the
    // child inherited from the test process.
    if (file < 0 || ::dup2(file, fd) < 0) ::_exit(126);
    ::close(file);
  };
  redirect(options.stdout_path, STDOUT_FILENO);
  redirect(options.stderr_path, STDERR_FILENO);
  // The array only points into program and args, which live until execv replaces the process;
  // execv needs the closing null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGUSR1}) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit no_core{0, 0};  // a test that makes the program dump core leaves no core file
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// The handler only sets this flag; the loop in run_as_job does the work, within about 2 ms.
volatile sig_atomic_t g_foreground_asked = 0;
void on_foreground_asked(int) { g_foreground_asked = 1; }

// The stand-in for a shell with job control: the program runs as its background job; the
// stand-in ends as the job ends.
[[noreturn]] void run_as_job(const std::string& program, const std::vector<std::string>& args,
                             const PtyOptions& options, int report_fd) {
  ::signal(SIGTTOU, SIG_IGN);  // the stand-in takes the terminal back from the background
  ::signal(SIGUSR1, on_foreground_asked);
  // Parent and child both call setpgid, so the job's group exists whichever of them runs first.
  const pid_t job = ::fork();
  if (job == 0) {
    ::close(report_fd);
    ::setpgid(0, 0);
    exec_program(program, args, options);
  }
  ::setpgid(job, job);
  // Tells the constructor the job's pid, which only this process knows. It is sent after setpgid,
  // so the group is in place by then.
  [[maybe_unused]] const ssize_t n = ::write(report_fd, &job, sizeof job);
  ::close(report_fd);
  for (;;) {
    // The job gets the terminal before SIGCONT; woken the other way round, it could touch the
    // terminal while still in the background and stop again.
    if (g_foreground_asked) {
      g_foreground_asked = 0;
      ::tcsetpgrp(STDIN_FILENO, job);
      ::kill(-job, SIGCONT);
    }
    int status = 0;
    const pid_t done = ::waitpid(job, &status, WUNTRACED | WNOHANG);
    // With WNOHANG, waitpid returns 0 when nothing has changed. The pid must be checked too, since
    // an untouched status of 0 would read as a normal exit.
    if (done == job && WIFSTOPPED(status)) {
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      const char stopped[] = "\r\n[1]+  Stopped\r\n";
      [[maybe_unused]] const ssize_t w = ::write(STDOUT_FILENO, stopped, sizeof stopped - 1);
    } else if (done == job && WIFEXITED(status)) {
      ::_exit(WEXITSTATUS(status));
    } else if (done == job && WIFSIGNALED(status)) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::signal(WTERMSIG(status), SIG_DFL);
      ::raise(WTERMSIG(status));
      ::_exit(128 + WTERMSIG(status));
    }
    ::usleep(2000);
  }
}

}  // namespace

PtyProgram::PtyProgram(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options)
    : screen_(options.columns, options.rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int slave = -1;
  // The size is set before the program exists, so its first query gets the right one. The modes
  // are saved before the fork for modes_as_at_start.
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  ::tcgetattr(slave, &start_modes_);
  int report[2] = {-1, -1};
  if (options.background && ::pipe(report) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    // login_tty starts a new session with the slave as its controlling terminal and as standard
    // input, output and error. The exit codes tell set-up failures apart: 125 here, 126 for the
    // directory or a redirection, 127 for exec.
    if (::login_tty(slave) != 0) ::_exit(125);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (!options.background) exec_program(program, args, options);
    ::close(report[0]);
    run_as_job(program, args, options, report[1]);
  }
  ::close(slave);
  if (options.background) {
    ::close(report[1]);
    if (::read(report[0], &job_, sizeof job_) != static_cast<ssize_t>(sizeof job_)) job_ = -1;
    ::close(report[0]);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  // After wait_exit has reaped the child, its pid may belong to another process, so it must not be
  // signalled.
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

// The master is non-blocking and may take only part of the keys. When it is full, the program's
// output is read, since a program stuck writing would never get to its input.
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
  // A timeout or an interrupted poll is not the end of the output, so the result is still true.
  if (n <= 0) return true;
  char buffer[65536];
  // Reads until EAGAIN, so one call takes everything that is waiting and not just one buffer.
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
  // The condition is tested before the clock, so even a timeout of 0 tests it once.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The call that finds the end may have fed a last piece of output first, hence one more test.
    if (!read_some(20)) return done();
  }
  return true;
}

bool PtyProgram::wait_for_text(std::string_view text, int timeout_milliseconds) {
  return wait_until([&] { return screen_.shows(text); }, timeout_milliseconds);
}

bool PtyProgram::wait_for_reading(int timeout_milliseconds) {
  const std::string stat_path = "/proc/" + std::to_string(job_ > 0 ? job_ : pid_) + "/stat";
  return wait_until([&] {
    std::ifstream stat(stat_path);
    std::string line;
    std::getline(stat, line);
    // pid (name) state ...: the state follows the name's closing parenthesis.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  }, timeout_milliseconds);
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
    // Output is read while waiting, because a program blocked on a full terminal would never exit.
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
    // On a timeout exited_ stays false, so the caller may wait again and the destructor still
    // kills the program.
    if (std::chrono::steady_clock::now() >= deadline) return PtyExit{};
  }
}

void PtyProgram::send_signal(int signal_number) { ::kill(job_ > 0 ? job_ : pid_, signal_number); }

void PtyProgram::resize(int columns, int rows) {
  // What the program wrote for the old size lands on the old size.
  read_some(0);
  screen_.resize(columns, rows);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::bring_to_foreground() { ::kill(pid_, SIGUSR1); }

bool PtyProgram::modes_as_at_start() const {
  termios now{};
  // On Linux the master side reports the modes that the program sets on the slave.
  if (::tcgetattr(master_, &now) != 0) return false;
  return now.c_iflag == start_modes_.c_iflag && now.c_oflag == start_modes_.c_oflag &&
         now.c_cflag == start_modes_.c_cflag && now.c_lflag == start_modes_.c_lflag &&
         std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(start_modes_.c_cc));
}

bool PtyProgram::in_line_mode() const {
  termios modes{};
  if (::tcgetattr(master_, &modes) != 0) return false;
  // Echo, line editing and signal keys must all be on; ICRNL makes the Enter key's carriage return
  // end the line.
  const tcflag_t wanted = ECHO | ICANON | ISIG;
  return (modes.c_lflag & wanted) == wanted && (modes.c_iflag & ICRNL) != 0;
}

}  // namespace testkit
