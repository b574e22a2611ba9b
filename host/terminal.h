// The terminal this process may be attached to: whether a descriptor is one, its size, the
// input modes the console needs, and putting everything back on every way out.
#pragma once

#include <optional>
#include <string_view>

namespace host {

/// True when `fd` is a terminal.
bool is_terminal(int fd);

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

/// The size of the terminal on `fd`, or nothing when it cannot tell.
std::optional<WindowSize> window_size(int fd);

/// Writes all of `bytes` to `fd`, going on after interruptions; false when it fails.
bool write_all(int fd, std::string_view bytes);

/// Waits up to `milliseconds` for input on `fd`; true when some is there (or the end).
bool wait_for_input(int fd, int milliseconds);

/// The console's hold on the terminal, one per process. While it lives, keys typed on
/// `input_fd` are not echoed (they would land on the drawn screen), and SIGINT, SIGTERM,
/// SIGHUP and SIGQUIT first put the terminal back and then take their default action.
/// On the way out (destruction or signal) the input mode in force before is restored and
/// the exit output is written to `output_fd`, once. Ctrl-Z puts the terminal back too, and
/// on return asks for a redraw; so does a change of the window's size.
class TerminalSession {
 public:
  /// `quiet_input`: turn the echo of `input_fd` off for the session when it is a terminal.
  TerminalSession(int input_fd, int output_fd, bool quiet_input);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// What puts the output terminal back (colours, cursor, its place below the screen);
  /// replaced at every call. At most 255 bytes are kept.
  void set_exit_output(std::string_view bytes);

  /// True once after the window changed size or the program came back from a stop: the
  /// screen is to be drawn whole again.
  bool take_redraw_request();

  /// Raw input while it lives: keys arrive one by one, unechoed, with Ctrl-C, Ctrl-Z,
  /// Ctrl-S and Enter as plain bytes. The mode before is restored at its end.
  class RawInput {
   public:
    explicit RawInput(TerminalSession& session);
    ~RawInput();
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

   private:
    TerminalSession& session_;
    bool entered_ = false;
  };

 private:
  bool owner_ = false;  // false for a second session, which leaves everything alone
};

}  // namespace host
