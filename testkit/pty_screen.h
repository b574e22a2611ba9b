// Running a program on a pseudo-terminal and looking at what a real terminal would show:
// its output is fed to a terminal emulator (libvterm), and tests type keys and read cells.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

/// One cell as the terminal shows it.
struct ScreenCell {
  std::string text;     // UTF-8; a blank for a cell nothing was written to
  int foreground = -1;  // palette index 0-15, or -1 for the terminal's default colour
  int background = -1;
  bool bold = false;
  bool blink = false;
};

/// A terminal emulator of a fixed size, fed with bytes. Columns and rows count from 1.
class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void feed(std::string_view bytes);
  /// The window is made `columns` x `rows`, as a terminal window dragged to that size.
  void resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  ScreenCell cell(int column, int row) const;
  /// The text of columns 1 to `columns` of a row, blanks included.
  std::string row_text(int row, int columns = 0) const;
  /// True when `text` stands anywhere on the screen.
  bool shows(std::string_view text) const;
  int cursor_column() const;
  int cursor_row() const;
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  /// Rows that scrolled off the top so far.
  int scrolled_rows() const { return scrolled_rows_; }

 private:
  struct Callbacks;
  int columns_;
  int rows_;
  void* vterm_;   // VTerm*, kept out of this header so that users need no libvterm headers
  void* screen_;  // VTermScreen*
  bool cursor_visible_ = true;
  int bells_ = 0;
  int scrolled_rows_ = 0;
};

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  std::string cwd;               // empty: the test's own
  std::vector<std::string> env;  // NAME=value to set, a bare NAME to unset; applied after
                                 // the defaults TERM=xterm-256color and NO_COLOR unset
  std::string stdout_path;       // not empty: standard output goes to this file
  std::string stderr_path;       // not empty: standard error goes to this file
  /// The program runs as a background job, `program &`: in a process group of its own
  /// that is not the terminal's foreground group. A stand-in for the shell holds the
  /// terminal, shows "[1]+  Stopped" when the job stops, and gives the terminal to it on
  /// `bring_to_foreground`, as `fg` does.
  bool background = false;
};

struct PtyExit {
  int exit_code = -1;  // -1 when ended by a signal or still running at the timeout
  int signal = 0;
};

/// A program running on a pseudo-terminal of the given size; killed if still running when
/// this goes out of scope.
class PtyProgram {
 public:
  PtyProgram(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  VirtualTerminal& screen() { return screen_; }
  /// Every byte the program wrote, as it came.
  const std::string& output() const { return output_; }

  /// Sends `keys` as if typed.
  void type(std::string_view keys);
  /// Feeds the program's output to the screen until `done` holds; false when it does not
  /// within the time, or the program's output ended first.
  bool wait_until(const std::function<bool()>& done, int timeout_milliseconds = 10000);
  bool wait_for_text(std::string_view text, int timeout_milliseconds = 10000);
  /// Waits until the program sleeps in the kernel, as it does while it waits for keys:
  /// what it showed before asking is then all it does before reading.
  bool wait_for_reading(int timeout_milliseconds = 10000);
  /// Feeds whatever arrives within `milliseconds`.
  void pump(int milliseconds);
  /// Waits for the program to end, feeding all its output to the screen.
  PtyExit wait_exit(int timeout_milliseconds = 20000);
  /// Sends a signal to the program (not to the stand-in shell of a background job).
  void send_signal(int signal_number);
  /// Resizes the window, as a sysop dragging its edge does: the emulator first, then the
  /// pseudo-terminal, which sends SIGWINCH to the program.
  void resize(int columns, int rows);
  /// Does what the shell's `fg` does for a background job.
  void bring_to_foreground();
  /// True when the terminal is in its ordinary line mode: typed keys echoed, lines edited.
  bool in_line_mode() const;
  /// True when every terminal mode is what it was before the program started.
  bool modes_as_at_start() const;

 private:
  /// Reads and feeds what arrives within `milliseconds`; false once the output has ended.
  bool read_some(int milliseconds);

  VirtualTerminal screen_;
  std::string output_;
  int master_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;  // the program when it runs as a background job under a stand-in shell
  termios start_modes_{};
  bool output_ended_ = false;
  bool exited_ = false;
  PtyExit exit_;
};

}  // namespace testkit
