/*
 * Keeps the cells, cursor and attribute of the text screen up to date as text is printed, and
 * tells an optional display about it. Printing fills cells first and then reports one change per
 * call, however many bytes it took. A row about to be left is reported before the cursor moves or
 * the cells are cleared or scrolled, so the display can still read it. Between calls the cursor
 * stays within the screen, which the unchecked cell indexing relies on.
 */
#include "console/console.h"

#include <algorithm>

namespace console {

namespace {
// What a keyboard at the end of input gives: Ctrl-Z, neither Y nor N.
constexpr int kEndOfInputKey = 0x1A;
}  // namespace

void Console::clear_screen() {
  leaving_row(false);
  cells_.fill(Cell{' ', attribute_});
  column_ = 1;
  row_ = 1;
  changed();
}

void Console::print(std::string_view text) {
  // Glyphs that end before the row does (a counter, a name) go straight to their cells;
  // text with control bytes, or that wraps, goes byte by byte.
  const auto is_control = [](char c) { return c == '\a' || c == '\b' || c == '\n' || c == '\r'; };
  // The cursor must end on this row too: two glyphs at column 78 leave it at 80, but at 79 it
  // would reach 81, so they take the byte path and wrap.
  if (text.size() <= static_cast<std::size_t>(kColumns - column_) &&
      std::none_of(text.begin(), text.end(), is_control)) {
    Cell* cell = &cells_[index(column_, row_)];
    for (const char c : text) *cell++ = Cell{static_cast<unsigned char>(c), attribute_};
    column_ += static_cast<int>(text.size());
  } else {
    for (const char c : text) put_byte(static_cast<unsigned char>(c));
  }
  changed();
}

void Console::print_at(int column, std::uint8_t attribute, std::string_view text) {
  if (column >= 1 && column <= kColumns) column_ = column;
  attribute_ = attribute;
  print(text);
}

void Console::print_echoed(std::string_view text) {
  if (display_ != nullptr) display_->terminal_echoes(*this, true);
  print(text);
  if (display_ != nullptr) display_->terminal_echoes(*this, false);
}

void Console::put_byte(unsigned char byte) {
  switch (byte) {
    case 7:
      ++bells_;
      if (display_ != nullptr) display_->bell();
      return;
    case 8:
      if (column_ > 1) --column_;
      return;
    case 13:
      column_ = 1;
      return;
    case 10:
      leaving_row(true);
      ++row_;
      break;
    default:
      cells_[index(column_, row_)] = Cell{byte, attribute_};
      ++column_;
      break;
  }
  if (column_ > kColumns) {
    leaving_row(true);
    column_ = 1;
    ++row_;
  }
  // A line feed or wrap on row 25 makes row_ 26, which has no cells, so it is brought back before
  // another byte is stored.
  if (row_ > kRows) {
    scroll_up();
    row_ = kRows;
  }
}

void Console::scroll_up() {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  // The copy leaves the old bottom row in place as well, so it is blanked here, in the current
  // attribute.
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attribute_});
}

void Console::move_cursor(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  if (row != row_) leaving_row(false);
  column_ = column;
  row_ = row;
  changed();
}

std::string Console::row_text(int row) const {
  std::string out;
  for (int column = 1; column <= kColumns; ++column) out.push_back(static_cast<char>(cell(column, row).glyph));
  return out;
}

int Console::read_key() {
  flush();
  return keyboard_ != nullptr ? keyboard_->read_key() : kEndOfInputKey;
}

TypedLine Console::read_line() {
  flush();
  return keyboard_ != nullptr ? keyboard_->read_line(*this) : TypedLine{{}, LineEnd::end_of_input};
}

void Console::flush() {
  if (display_ != nullptr) display_->flush(*this);
}

void Console::leaving_row(bool line_feed) {
  if (display_ != nullptr) display_->leaving_row(*this, line_feed);
}

void Console::changed() {
  if (display_ != nullptr) display_->screen_changed(*this);
}

}  // namespace console
