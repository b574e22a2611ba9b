// The terminal this process may be attached to: whether a descriptor is one, its size, the
// input modes the console needs, job control, and putting everything back on every way out.
#pragma once

#include <chrono>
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

/// Milliseconds of a monotonic clock from an arbitrary start, for pacing the console's
/// frames: as cheap to read as the host has one (the screen asks on every change), and
/// right to a few milliseconds, well within a frame.
std::chrono::milliseconds frame_time();

/// Waits up to `milliseconds` for input on `fd`; true when some is there (or the end).
bool wait_for_input(int fd, int milliseconds);

/// Opens the process's controlling terminal for writing, for a dialogue whose standard
/// output and error go elsewhere; -1 when there is none. The caller closes it.
int open_controlling_terminal();

/// The console's hold on the terminal, one per process.
///
/// Only the foreground touches the terminal: while the process group is not the terminal's
/// foreground group, nothing is drawn and no mode is changed, so a run in the background
/// never stops for terminal output. `claim` tells whether the terminal may be used now.
/// Input modes are the session's own changes on top of the modes found; on every way out
/// (destruction, SIGINT, SIGTERM, SIGHUP, SIGQUIT, a crash, Ctrl-Z) exactly those changes
/// are put back, and the exit output is written to the output terminal when the program
/// is in the foreground. Coming back from a stop, to the foreground, or a change of the
/// window's size asks for a redraw.
class TerminalSession {
 public:
  /// `input_fd`: the keyboard; its modes are the session's to change when it is a terminal.
  /// `output_fd`: the terminal the screen is drawn on with escape sequences, or -1.
  /// `quiet_input`: keys typed while the screen is drawn are not echoed (they would land
  /// on it) and arrive as raw mode will give them, Enter as CR; the signal keys still work.
  TerminalSession(int input_fd, int output_fd, bool quiet_input);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// Changes the output terminal. `escapes`: what is drawn there holds escape sequences,
  /// so a signal that cuts one in half first ends it with CAN.
  void set_output(int fd, bool escapes);

  /// True when the process may use the terminal now: it is in the foreground (or the
  /// terminal is not its controlling one). Then the session's input mode is put in force
  /// when it is not (after a stop, or when the shell set its own modes meanwhile).
  bool claim();

  /// Writes to the output terminal; false when the write fails. Call after `claim`. Text
  /// is UTF-8, which a Windows console is given as its own UTF-16.
  bool write(std::string_view bytes);

  /// Stops the process as the terminal stops a background job that reads, until it is
  /// continued. False when it could not be stopped (an orphaned process group, or SIGTTIN
  /// ignored): reading will then fail instead.
  bool stop_for_input();

  /// What puts the output terminal back (colours, cursor, its place below the screen);
  /// replaced at every call. At most 255 bytes are kept. A signal at any instant finds
  /// one whole version of it.
  void set_exit_output(std::string_view bytes);

  /// True once after the window changed size or the program came back from a stop or to
  /// the foreground: the screen is to be drawn whole again.
  bool take_redraw_request();

  /// True once after the program came back from a stop or to the foreground, when the
  /// shell has had the terminal (a narrower notice than `take_redraw_request`).
  bool take_resume_notice();

  /// Raw input while it lives: keys arrive one by one, unechoed, with Ctrl-C, Ctrl-Z,
  /// Ctrl-S and Enter as plain bytes. The mode before is back at its end.
  class RawInput {
   public:
    explicit RawInput(TerminalSession& session);
    ~RawInput();
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

   private:
    TerminalSession& session_;
    int previous_ = 0;
    bool entered_ = false;
  };

 private:
  bool owner_ = false;  // false for a second session, which leaves everything alone
};

}  // namespace host
