// The screen model and the keyboard on the Windows console, through its own calls rather
// than escape sequences, which older consoles (and Wine's) print as they are. Built for
// Windows only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "host/terminal.h"

namespace console {

/// Draws the model into a console screen buffer with WriteConsoleOutputW, the window's
/// top left corner as column 1, row 1: each cell's glyph from code page 437 and its PC
/// attribute byte as the Windows attribute (the same bits; bit 7 shows as a bright
/// background). The cursor is put with SetConsoleCursorPosition. In a window of fewer
/// than 25 rows the rows shown follow the cursor. Until the first change it draws
/// nothing; then at most `kFramesPerSecond` times a second, and always at `flush`.
class WindowsDisplay final : public Display {
 public:
  static constexpr int kFramesPerSecond = 30;

  /// `output` is the HANDLE of a console screen buffer.
  explicit WindowsDisplay(void* output);
  ~WindowsDisplay() override;

  void screen_changed(const Console& console) override;
  void bell() override;
  void flush(const Console& console) override;

  /// Draws what is still owed and puts the cursor on the row below the screen, so that
  /// what is written next stands below it. Nothing more is drawn afterwards.
  void finish();

  /// The attribute of the console's text before the program, blink bit cleared.
  std::uint8_t initial_attribute() const { return initial_attribute_; }

 private:
  void draw(const Console& console);

  void* output_;
  int left_ = 0, top_ = 0;  // the buffer cell that shows column 1, row 1
  int columns_ = kColumns, rows_ = kRows;
  int first_row_ = 1;  // the model's row on the first row shown
  std::uint8_t initial_attribute_ = kScreenDefault;
  const Console* owed_ = nullptr;
  bool drawn_ = false;
  bool finished_ = false;
  std::chrono::milliseconds last_draw_{};  // host::frame_time
};

/// Keys from standard input. On a console they are read as key events
/// (ReadConsoleInputW) with no processed input, so Ctrl-C is the key 3, and turned into
/// PC key codes by their scan code and character; lines are edited with echo through the
/// console. Piped input is taken byte for byte as on every host: a key is one byte, a line
/// runs up to LF with every CR dropped, echoed through the console. At the end of input a
/// key is Ctrl-Z (neither Y nor N) and a line ends.
class WindowsKeyboard final : public Keyboard {
 public:
  /// `session` switches the console's input modes; null when standard input is no console.
  explicit WindowsKeyboard(host::TerminalSession* session);

  int read_key() override;
  TypedLine read_line(Console& console) override;

  /// Called before every read of a key or line, so that the console can be shown first.
  void set_before_read(std::function<void()> before_read) { before_read_ = std::move(before_read); }

 private:
  /// The next key code from the console, or -1 at the end of input.
  int next_console_code();
  /// The next byte of piped input, or -1 at the end.
  int next_byte();
  TypedLine read_piped_line(Console& console);

  host::TerminalSession* session_;
  std::optional<host::TerminalSession::RawInput> raw_;
  std::function<void()> before_read_;
  int queued_[3] = {0, 0, 0};  // codes of a key event not handed out yet
  int queued_count_ = 0;
  int repeats_ = 0;  // further presses of the last key event
  int repeat_codes_[2] = {0, 0};
  int repeat_count_ = 0;
  std::string input_;
  std::size_t used_ = 0;
  bool at_end_ = false;
};

}  // namespace console
