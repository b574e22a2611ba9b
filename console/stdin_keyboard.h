// The keyboard of a real run: keys from standard input, typed on a terminal or piped in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "host/terminal.h"
#include "console/console.h"

namespace console {

/// Reads keys and lines from `fd`.
///
/// On a terminal (given a session to switch its modes) keys are read raw and unechoed and
/// decoded into PC key codes; an Escape on its own is told from the start of a sequence by
/// a short wait. Lines are edited with echo through the console (console/line_editor.h),
/// or, with `terminal_lines`, by the terminal's own line editing and echo, for a plain
/// console. From the first read on the terminal stays raw until the keyboard goes (or a
/// line is typed on the terminal's terms), so that a Ctrl-C typed between two questions
/// is a key as well and never ends the dialogue. Keys are read only in the foreground: in
/// the background the program stops, as a terminal stops any program that reads.
///
/// Piped input is taken byte for byte: a key is one byte, a line runs up to LF with every
/// CR dropped, and the answer is echoed through the console as if it had been typed.
///
/// At the end of input a key is Ctrl-Z (neither Y nor N) and a line ends.
class StdinKeyboard final : public Keyboard {
 public:
  StdinKeyboard(int fd, host::TerminalSession* session, bool terminal_lines = false);

  int read_key() override;
  TypedLine read_line(Console& console) override;

  /// Called every `kIdleMilliseconds` while a terminal keeps the keyboard waiting, so the
  /// screen can be drawn again after a change of window size or a return from a stop.
  void set_idle(std::function<void()> idle) { idle_ = std::move(idle); }
  /// Called before each key or line is read.
  void set_before_read(std::function<void()> before_read) { before_read_ = std::move(before_read); }

  /// How long a lone Escape waits for the rest of a sequence.
  static constexpr int kEscapeWaitMilliseconds = 50;
  static constexpr int kIdleMilliseconds = 200;

 private:
  /// Reads what is there (waiting for at least one byte) onto the input; false at the end.
  bool fill();
  /// The next byte of piped input, or -1 at the end of input.
  int next_byte();
  /// The next key code from the terminal, or -1 at the end of input.
  int next_terminal_code();
  /// The bytes up to LF, every CR dropped; ended by Enter when the LF came, else by the end
  /// of input.
  TypedLine next_line();
  TypedLine read_piped_line(Console& console);
  TypedLine read_terminal_line(Console& console);
  void enter_raw_input();
  /// Returns once input waits in the foreground, or the program cannot get there.
  void wait_in_foreground();

  int fd_;
  host::TerminalSession* session_;  // null when `fd` is no terminal
  std::optional<host::TerminalSession::RawInput> raw_;
  std::string input_;
  std::size_t used_ = 0;
  std::function<void()> idle_;
  std::function<void()> before_read_;
  bool terminal_lines_;
  int queued_scan_code_ = -1;
  bool at_end_ = false;
};

}  // namespace console
