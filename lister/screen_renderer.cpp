/*
 * Turns a text screen of PC character and attribute bytes into the UTF-8 text and ANSI escape
 * sequences that show it on a terminal. Frame::of takes a snapshot of the console; render_frame
 * compares that snapshot with the one already on the terminal and returns the bytes that bring the
 * terminal up to date. The caller supplies the earlier frame, as nothing is remembered here
 * between calls. At the end, render_exit places the cursor below the last used row. The glyph
 * lookups rest on constant tables.
 */
#include "lister/screen_renderer.h"

#include <algorithm>

namespace lister {

namespace {

// Code page 437 as the PC's character ROM draws it. 0x00 shows as a blank, 0xFF as a
// no-break space.
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// UTF-8 form of each code page byte. The entries are read by length and not as C strings; three
// bytes are enough because a char16_t table entry never needs four.
struct GlyphTable {
  char bytes[256][4];
  unsigned char length[256];
};

// Encodes kCp437 at compile time, choosing one, two or three bytes by the size of the code point.
// Byte 0x80 is U+00C7 and becomes C3 87; byte 0xB0 is U+2591 and becomes E2 96 91.
constexpr GlyphTable make_glyph_table() {
  GlyphTable table{};
  for (int i = 0; i < 256; ++i) {
    const unsigned cp = kCp437[i];
    char* out = table.bytes[i];
    if (cp < 0x80) {
      out[0] = static_cast<char>(cp);
      table.length[i] = 1;
    } else if (cp < 0x800) {
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      table.length[i] = 2;
    } else {
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      table.length[i] = 3;
    }
  }
  return table;
}

constexpr GlyphTable kGlyphs = make_glyph_table();

// The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int value) { out += std::to_string(value); }

// Takes column before row, as the console model does, but the escape sequence wants the row first.
// Both count from 1.
void append_move(std::string& out, int column, int row) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, column);
  out += 'H';
}

// A blank glyph still counts as used when its background is not black, since that shows as a
// coloured block. Foreground and blink bits alone leave a blank invisible.
bool cell_used(const Cell& cell) {
  const bool blank = cell.glyph == ' ' || cell.glyph == 0x00 || cell.glyph == 0xFF;
  return !blank || (cell.attribute & 0x70) != 0;
}

// A run of unchanged cells shorter than this is drawn again rather than jumped over: the
// cells cost less than a cursor move.
constexpr int kShortestJump = 4;

}  // namespace

// Copies the cells row by row, turning the console's 1-based positions into 0-based indexes:
// column 1 of row 2 lands at index kColumns.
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

// The view points into the constant table, so it stays valid for the whole program.
std::string_view cp437_glyph(unsigned char byte) {
  return {kGlyphs.bytes[byte], kGlyphs.length[byte]};
}

// Returns -1 when no byte matches. 0x7F is left out of the direct range because the code page
// draws U+2302 there; the search starts at 0x80, so neither that sign nor the pictures of bytes
// below 0x20 are found.
int cp437_from_unicode(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  for (int i = 0x80; i < 256; ++i) {
    if (kCp437[i] == code_point) return i;
  }
  return -1;
}

// Starts with a reset, so each sequence is complete whatever was set before it. Attribute 0x1E
// (intense 6 on 1) gives "0;93;44" in colour and "0;1" without; 0x9E adds ";5" for blink.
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

// Returns 0 for a screen with nothing visible, which render_exit turns into row 1.
int last_used_row(const Frame& frame) {
  for (int row = kRows; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (cell_used(frame.cell(column, row))) return row;
    }
  }
  return 0;
}

// A null `shown` means the terminal's content is unknown, so every cell that fits is drawn.
// Otherwise only changes are drawn, and the result is empty when there is no change, bell or
// cursor move.
std::string render_frame(const Frame& next, const Frame* shown, const TerminalShape& shape, int bells) {
  const int columns = std::min(shape.columns, kColumns);
  const int rows = std::min(shape.rows, kRows);
  std::string cells;
  std::string current_sgr;
  // Where the terminal's cursor is while drawing; column 0 when it is not known.
  int at_column = 0;
  int at_row = 0;
  for (int row = 1; row <= rows; ++row) {
    int column = 1;
    while (column <= columns) {
      if (shown != nullptr && next.cell(column, row) == shown->cell(column, row)) {
        ++column;
        continue;
      }
      // Draw from here up to the last change that no long unchanged stretch cuts off.
      int end = column;
      // With changes at columns 5 and 8, the two equal cells between are redrawn and one run
      // covers 5 to 8. With changes at 5 and 10, four equal cells end the run at 5.
      int unchanged = 0;
      for (int c = column + 1; c <= columns && unchanged < kShortestJump; ++c) {
        if (shown != nullptr && next.cell(c, row) == shown->cell(c, row)) {
          ++unchanged;
        } else {
          end = c;
          unchanged = 0;
        }
      }
      if (at_row != row || at_column != column) append_move(cells, column, row);
      for (int c = column; c <= end; ++c) {
        const Cell& cell = next.cell(c, row);
        std::string sgr = sgr_for_attribute(cell.attribute, shape.colour);
        // The last sequence carries over from run to run and row to row, so neighbours of one
        // colour share it. It starts empty, which makes the first drawn cell set its own colours.
        if (sgr != current_sgr) {
          cells += sgr;
          current_sgr = std::move(sgr);
        }
        cells += cp437_glyph(cell.glyph);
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
  // The reset comes before the clear because many terminals fill erased cells with the current
  // background.
  if (shown == nullptr) out += "\x1b[0m\x1b[H\x1b[2J";
  out += cells;
  // A negative count would become a huge size once cast, hence the lower bound of 0.
  out.append(static_cast<std::size_t>(std::max(bells, 0)), '\a');
  out += "\x1b[0m";
  // The model's cursor may lie outside a small terminal, so it is held to the last column and row,
  // and never below 1.
  append_move(out, std::min(next.cursor_column, std::max(shape.columns, 1)),
              std::min(next.cursor_row, std::max(shape.rows, 1)));
  out += "\x1b[?7h\x1b[?25h";
  return out;
}

std::string render_exit(const Frame& shown, const TerminalShape& shape) {
  const int rows = std::max(shape.rows, 1);
  std::string out = "\x1b[0m\x1b[?7h\x1b[?25h";
  // With row 4 last used on a 25-row terminal the cursor goes to row 5; with row 25 used, 26 does
  // not fit and the line feed below scrolls the screen up by one.
  const int below = std::min(last_used_row(shown), std::min(rows, kRows)) + 1;
  if (below <= rows) {
    append_move(out, 1, below);
  } else {
    // The output reaches the terminal's last row: make room for what follows.
    append_move(out, 1, rows);
    out += "\r\n";
  }
  return out;
}

}  // namespace lister
