#include "console/screen_renderer.h"

#include <algorithm>

#include "host/cp437.h"

namespace console {

namespace {

// The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int value) { out += std::to_string(value); }

void append_move(std::string& out, int column, int row) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, column);
  out += 'H';
}

bool cell_used(const Cell& cell) {
  const bool blank = cell.glyph == ' ' || cell.glyph == 0x00 || cell.glyph == 0xFF;
  return !blank || (cell.attribute & 0x70) != 0;
}

// A run of unchanged cells shorter than this is drawn again rather than jumped over: the
// cells cost less than a cursor move.
constexpr int kShortestJump = 4;

// The last row up to `bottom` that shows anything, 0 when none does.
int last_used_row_up_to(const Frame& frame, int bottom) {
  for (int row = bottom; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (cell_used(frame.cell(column, row))) return row;
    }
  }
  return 0;
}

}  // namespace

Frame Frame::of(const Console& console) {
  Frame frame;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      frame.cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))] = console.cell(column, row);
    }
  }
  frame.cursor_column = console.cursor_column();
  frame.cursor_row = console.cursor_row();
  return frame;
}

std::string sgr_for_attribute(std::uint8_t attribute, bool colour) {
  const int foreground = attribute & 0x07;
  const bool intense = (attribute & 0x08) != 0;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  std::string out = "\x1b[0";
  if (colour) {
    // Bright colours 90-97 give the PC's sixteen foregrounds; bold would be a font change.
    out += ';';
    append_number(out, (intense ? 90 : 30) + kAnsiColour[foreground]);
    out += ';';
    append_number(out, 40 + kAnsiColour[background]);
  } else if (intense) {
    out += ";1";
  }
  if (blink) out += ";5";
  out += 'm';
  return out;
}

int window_top(int cursor_row, int terminal_rows) {
  const int rows = std::max(terminal_rows, 1);
  return cursor_row <= rows ? 1 : cursor_row - rows + 1;
}

int last_used_row(const Frame& frame) { return last_used_row_up_to(frame, kRows); }

std::string render_frame(const Frame& next, const Frame* shown, const TerminalShape& shape, int bells) {
  const int columns = std::min(shape.columns, kColumns);
  const int rows = std::min(shape.rows, kRows);
  // The model's row shown on the terminal's first row, now and in the frame shown before.
  const int top = window_top(next.cursor_row, shape.rows);
  const int shown_top = shown != nullptr ? window_top(shown->cursor_row, shape.rows) : top;
  const auto unchanged = [&](int column, int row) {
    return shown != nullptr && next.cell(column, top + row - 1) == shown->cell(column, shown_top + row - 1);
  };
  std::string cells;
  std::string current_sgr;
  // Where the terminal's cursor is while drawing; column 0 when it is not known.
  int at_column = 0;
  int at_row = 0;
  for (int row = 1; row <= rows; ++row) {
    int column = 1;
    while (column <= columns) {
      if (unchanged(column, row)) {
        ++column;
        continue;
      }
      // Draw from here up to the last change that no long unchanged stretch cuts off.
      int end = column;
      int same = 0;
      for (int c = column + 1; c <= columns && same < kShortestJump; ++c) {
        if (unchanged(c, row)) {
          ++same;
        } else {
          end = c;
          same = 0;
        }
      }
      if (at_row != row || at_column != column) append_move(cells, column, row);
      for (int c = column; c <= end; ++c) {
        const Cell& cell = next.cell(c, top + row - 1);
        std::string sgr = sgr_for_attribute(cell.attribute, shape.colour);
        if (sgr != current_sgr) {
          cells += sgr;
          current_sgr = std::move(sgr);
        }
        cells += host::cp437_glyph(cell.glyph);
      }
      // Autowrap is off while drawing, so the last column keeps the cursor where it is.
      at_row = row;
      at_column = end < shape.columns ? end + 1 : 0;
      column = end + 1;
    }
  }
  const bool cursor_moved =
      shown == nullptr || shown->cursor_column != next.cursor_column || shown->cursor_row != next.cursor_row;
  if (cells.empty() && bells == 0 && !cursor_moved) return {};

  std::string out = "\x1b[?25l\x1b[?7l";  // cursor hidden and autowrap off while drawing
  if (shown == nullptr) out += "\x1b[0m\x1b[H\x1b[2J";
  out += cells;
  out.append(static_cast<std::size_t>(std::max(bells, 0)), '\a');
  out += "\x1b[0m";
  append_move(out, std::min(next.cursor_column, std::max(shape.columns, 1)),
              std::min(next.cursor_row - top + 1, std::max(shape.rows, 1)));
  out += "\x1b[?7h\x1b[?25h";
  return out;
}

std::string render_exit(const Frame& shown, const TerminalShape& shape) {
  const int rows = std::max(shape.rows, 1);
  const int top = window_top(shown.cursor_row, rows);
  const int bottom = std::min(top + rows - 1, kRows);
  std::string out = "\x1b[0m\x1b[?7h\x1b[?25h";
  const int below = std::max(last_used_row_up_to(shown, bottom) - top + 1, 0) + 1;
  if (below <= rows) {
    append_move(out, 1, below);
  } else {
    // The output reaches the terminal's last row: make room for what follows.
    append_move(out, 1, rows);
    out += "\r\n";
  }
  return out;
}

}  // namespace console
