// Drawing the screen model on an ANSI terminal: each frame becomes one string of escape
// sequences and UTF-8 text that turns what the terminal shows into what the model holds.
// Pure: no terminal is touched here, so the output can be fed to a terminal emulator in a
// test and its cells compared with the model's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

/// What the terminal is to show: the model's cells and its cursor.
struct Frame {
  std::array<Cell, kColumns * kRows> cells{};
  int cursor_column = 1;
  int cursor_row = 1;

  static Frame of(const Console& console);
  const Cell& cell(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  bool operator==(const Frame&) const = default;
};

/// The terminal drawn on: its size and whether colours may be used (not under NO_COLOR).
/// The model shows in its top-left corner. A narrower terminal shows the model's first
/// columns; one with fewer rows shows a window of consecutive rows that holds the cursor.
struct TerminalShape {
  int columns = kColumns;
  int rows = kRows;
  bool colour = true;
};

/// The model's row that a terminal of `terminal_rows` rows shows at its top, with the
/// model's cursor on `cursor_row`: row 1 while the cursor is within the first rows, else
/// the rows that end at the cursor's. 1 when the whole screen fits.
int window_top(int cursor_row, int terminal_rows);

/// A complete SGR sequence (starting from a reset) for a PC attribute: bits 0-2 the
/// foreground in PC colour order, bit 3 its intensity, bits 4-6 the background, bit 7
/// blink. Without colour only intensity (as bold) and blink remain.
std::string sgr_for_attribute(std::uint8_t attribute, bool colour);

/// One write that makes a terminal showing `shown` show `next`, ringing the bell `bells`
/// times. With `shown` null the terminal's content is unknown: it is cleared and every
/// cell drawn. The terminal never wraps or scrolls on its own while the frame is drawn;
/// afterwards colours are reset, autowrap is on and the cursor is visible at the model's
/// cursor. Empty when nothing would change.
std::string render_frame(const Frame& next, const Frame* shown, const TerminalShape& shape, int bells = 0);

/// The last row (1-25) that shows anything: a glyph other than a blank, or a background
/// colour. 0 for a blank screen.
int last_used_row(const Frame& frame);

/// Hands a terminal showing `shown` back to the shell: colours reset, autowrap on, cursor
/// visible at column 1 of the row below the last used row of those shown, so that what is
/// written next appears after the screen and nothing of it is overwritten.
std::string render_exit(const Frame& shown, const TerminalShape& shape);

}  // namespace console
