#include "lister/console.h"

#include <gtest/gtest.h>

namespace lister {
namespace {

TEST(ConsoleModel, WrapsPastColumn80AndScrollsBelowRow25) {
  Console c;
  c.set_attribute(kLightGreen);
  c.clear_screen();
  c.print("top");
  c.move_cursor(80, 25);
  c.set_attribute(kYellow);
  c.print("X");  // the last cell: the cursor wraps and the screen scrolls
  EXPECT_EQ(c.cursor_column(), 1);
  EXPECT_EQ(c.cursor_row(), 25);
  EXPECT_EQ(c.cell(80, 24), (Cell{'X', kYellow}));
  EXPECT_EQ(c.cell(1, 25), (Cell{' ', kYellow}));  // new bottom row in the current attribute
  EXPECT_EQ(c.row_text(1), std::string(80, ' '));  // "top" scrolled away
}

TEST(ConsoleModel, ControlBytes) {
  Console c;
  c.clear_screen();
  c.print("ab\bc\rd\ne\a\t");
  EXPECT_EQ(c.row_text(1).substr(0, 3), "dc ");
  EXPECT_EQ(c.row_text(2).substr(0, 4), " e\t ");  // LF keeps the column; tab is a glyph
  EXPECT_EQ(c.bells(), 1);
  c.print("\r\b");
  EXPECT_EQ(c.cursor_column(), 1);  // backspace stops at column 1
  c.move_cursor(81, 1);
  c.move_cursor(0, 3);
  EXPECT_EQ(c.cursor_row(), 2);  // moves outside the window are ignored
}

}  // namespace
}  // namespace lister
