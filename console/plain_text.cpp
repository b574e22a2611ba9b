#include "console/plain_text.h"

#include "host/cp437.h"

namespace console {

namespace {

bool blank(unsigned char glyph) { return glyph == ' ' || glyph == 0x00 || glyph == 0xFF; }

int last_glyph_column(const Console& console, int row) {
  for (int column = kColumns; column >= 1; --column) {
    if (!blank(console.cell(column, row).glyph)) return column;
  }
  return 0;
}

std::string glyphs(const Console& console, int row, int first, int last) {
  std::string out;
  for (int column = first; column <= last; ++column) out += host::cp437_glyph(console.cell(column, row).glyph);
  return out;
}

}  // namespace

std::string PlainText::leaving_row(const Console& console, bool line_feed) {
  if (echoing_) {
    written_ = 0;
    return {};
  }
  std::string out = rest_of_row(console);
  if (out.empty() && line_feed) out = "\r\n";
  written_ = 0;
  return out;
}

std::string PlainText::up_to_cursor(const Console& console) {
  const int up_to = console.cursor_column() - 1;
  if (echoing_ || up_to == written_) return {};
  if (up_to < written_) {
    // Back along the row, as Backspace in an answer edited through the model goes: what
    // the columns show now (the blank that took a character's place) is written over
    // them, and the terminal's cursor goes back to the model's.
    const std::string back(static_cast<std::size_t>(written_ - up_to), '\b');
    std::string out = back + glyphs(console, console.cursor_row(), up_to + 1, written_) + back;
    written_ = up_to;
    return out;
  }
  std::string out = glyphs(console, console.cursor_row(), written_ + 1, up_to);
  written_ = up_to;
  return out;
}

std::string PlainText::rest_of_row(const Console& console) const {
  const int row = console.cursor_row();
  const int last = last_glyph_column(console, row);
  if (written_ == 0 && last == 0) return {};
  std::string out = glyphs(console, row, written_ + 1, last);
  out += "\r\n";
  return out;
}

void PlainText::terminal_echoes(const Console& console, bool on) {
  echoing_ = on;
  // The terminal's cursor stands where the model's does.
  if (!on) written_ = console.cursor_column() - 1;
}

}  // namespace console
