// The lister's text console: a model of the 80 x 25 PC text screen and its keyboard. The
// model is the truth; a Display draws it somewhere, and tests look at its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

/// PC text attributes the lister uses: bits 0-3 foreground, 4-6 background, 7 blink.
inline constexpr std::uint8_t kLightGreen = 0x0A;
inline constexpr std::uint8_t kCyan = 0x03;
inline constexpr std::uint8_t kYellow = 0x0E;
inline constexpr std::uint8_t kLightRed = 0x0C;
inline constexpr std::uint8_t kScreenDefault = 0x07;  // light grey on black

/// One character cell: a code-page-437 byte and its attribute.
struct Cell {
  unsigned char glyph = ' ';
  std::uint8_t attribute = kScreenDefault;
  bool operator==(const Cell&) const = default;
};

class Console;

/// How a typed line ended.
enum class LineEnd {
  enter,
  end_of_input,  // the keys ran out, or Ctrl-D on an empty line
  interrupt,     // Ctrl-C (or Ctrl-Break): the program is to end at once
  quit,          // Ctrl-\: the program is to end as SIGQUIT ends it
};

/// A line as it was typed, and how it ended.
struct TypedLine {
  std::string text;
  LineEnd end = LineEnd::enter;
  /// True when the sysop left the dialogue with Ctrl-C, Ctrl-Break or Ctrl-\.
  bool broken_off() const { return end == LineEnd::interrupt || end == LineEnd::quit; }
};

/// Something that shows the screen model, such as a terminal. It is told of every change
/// and may draw later; `flush` draws whatever it still owes, and comes before every read
/// of a key or line.
class Display {
 public:
  virtual ~Display() = default;
  virtual void screen_changed(const Console& console) = 0;
  virtual void bell() = 0;
  virtual void flush(const Console& console) = 0;
  /// The cursor is about to leave its row, which still holds what was written on it: a
  /// line feed or a wrap (`line_feed`), a move to another row or a clear. For a display
  /// that writes the screen as lines of text.
  virtual void leaving_row(const Console& console, bool line_feed) {
    static_cast<void>(console);
    static_cast<void>(line_feed);
  }
  /// While `on`, what is printed is on the terminal already: the terminal's own line
  /// editing echoed it as it was typed.
  virtual void terminal_echoes(const Console& console, bool on) {
    static_cast<void>(console);
    static_cast<void>(on);
  }
};

/// Where keys come from.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// One key code 0-255 without echo; a key without a character code gives 0 and its scan
  /// code on the next call. Every key is a code, Ctrl-C (3) too. At the end of input a
  /// code that is neither Y nor N.
  virtual int read_key() = 0;
  /// One line without its line end, and how it ended; typed input is echoed through
  /// `console`. At the end of input (Ctrl-D on an empty line) the line ends; with nothing
  /// read it is empty. Ctrl-C, Ctrl-Break and Ctrl-\ end it with their own end, for the
  /// caller to end the program; where the terminal's own line editing reads the line, they
  /// come as signals and end the program the signal's way (host/ending.h).
  virtual TypedLine read_line(Console& console) = 0;
};

/// The 80 x 25 screen with a cursor and a current attribute. Columns and rows count from 1.
class Console {
 public:
  /// A console that draws nowhere and whose keyboard is at the end of input.
  Console() = default;
  Console(Display* display, Keyboard* keyboard) : display_(display), keyboard_(keyboard) {}

  /// Shows the model on `display` from now on; it is told of the next change.
  void set_display(Display* display) { display_ = display; }

  /// Blanks in the current attribute everywhere; cursor to column 1, row 1.
  void clear_screen();
  /// Replaces the whole attribute byte for later output.
  void set_attribute(std::uint8_t attribute) { attribute_ = attribute; }
  /// Writes single-byte text at the cursor: 7 rings the bell, 8 moves left (not past
  /// column 1), 13 goes to column 1, 10 one row down; every other byte is a glyph. Past
  /// column 80 the cursor wraps to the next row; below row 25 the screen scrolls up.
  void print(std::string_view text);
  /// Moves the cursor to `column` of its row (where that is on the screen), makes
  /// `attribute` the current one and prints `text`: one change, as a counter is updated.
  void print_at(int column, std::uint8_t attribute, std::string_view text);
  /// Prints typed input that the terminal has echoed itself, so the display shows it only
  /// if it has to.
  void print_echoed(std::string_view text);
  /// Moves the cursor; a place outside the screen is ignored.
  void move_cursor(int column, int row);

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  std::uint8_t attribute() const { return attribute_; }
  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }
  /// The 80 glyph bytes of a row.
  std::string row_text(int row) const;
  /// How often the bell has sounded.
  int bells() const { return bells_; }

  int read_key();
  TypedLine read_line();

  /// Makes the display show the model now.
  void flush();

 private:
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void put_byte(unsigned char byte);
  void scroll_up();
  void changed();
  void leaving_row(bool line_feed);

  std::array<Cell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attribute_ = kScreenDefault;
  int bells_ = 0;
  Display* display_ = nullptr;
  Keyboard* keyboard_ = nullptr;
};

}  // namespace console
