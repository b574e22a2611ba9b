#include "console/console.h"

#include <gtest/gtest.h>

namespace console {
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

TEST(ConsoleModel, TextThatFillsTheRowWrapsOnlyAfterColumn80) {
  struct Case {
    int column;
    std::string_view text;
    int cursor_column, cursor_row;
  };
  for (const Case& c : {Case{78, "ab", 80, 3}, Case{79, "ab", 1, 4}, Case{1, std::string_view("x\ry"), 2, 3},
                        Case{80, "", 80, 3}}) {
    SCOPED_TRACE(c.column);
    Console console;
    console.move_cursor(c.column, 3);
    console.print(c.text);
    EXPECT_EQ(console.cursor_column(), c.cursor_column);
    EXPECT_EQ(console.cursor_row(), c.cursor_row);
  }
  Console console;
  console.move_cursor(79, 3);
  console.print("ab");
  EXPECT_EQ(console.row_text(3).substr(78), "ab");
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

TEST(ConsoleModel, ClearAndAttributes) {
  Console c;
  c.print("old");
  c.set_attribute(0x1F);
  EXPECT_EQ(c.cell(1, 1), (Cell{'o', kScreenDefault}));  // a new attribute changes no cell
  c.clear_screen();
  for (int row : {1, 25}) {
    for (int column : {1, 80}) EXPECT_EQ(c.cell(column, row), (Cell{' ', 0x1F}));
  }
  EXPECT_EQ(c.cursor_column(), 1);
  EXPECT_EQ(c.cursor_row(), 1);
  c.move_cursor(10, 5);
  c.set_attribute(kLightRed);
  c.print("123");
  c.move_cursor(10, 5);
  c.set_attribute(kYellow);
  c.print("45");  // over what is there, in the current attribute
  EXPECT_EQ(c.row_text(5).substr(9, 4), "453 ");
  EXPECT_EQ(c.cell(11, 5), (Cell{'5', kYellow}));
  EXPECT_EQ(c.cell(12, 5), (Cell{'3', kLightRed}));
}

// A display and keyboard that note what the console tells them, in order.
struct Recorder final : Display, Keyboard {
  std::string events;
  void screen_changed(const Console&) override { events += 'c'; }
  void bell() override { events += 'b'; }
  void flush(const Console&) override { events += 'f'; }
  int read_key() override {
    events += 'k';
    return 'Y';
  }
  TypedLine read_line(Console&) override {
    events += 'l';
    return {"x", LineEnd::enter};
  }
};

TEST(ConsoleModel, TellsItsDisplayOfEveryChangeAndDrawsBeforeWaitingForKeys) {
  Recorder r;
  Console c(&r, &r);
  c.clear_screen();
  c.print("a\a");
  c.move_cursor(5, 5);
  c.set_attribute(kCyan);  // nothing to draw yet
  EXPECT_EQ(r.events, "cbcc");
  r.events.clear();
  EXPECT_EQ(c.read_key(), 'Y');
  EXPECT_EQ(c.read_line().text, "x");
  EXPECT_EQ(r.events, "fkfl");
}

TEST(ConsoleModel, PrintAtIsOneChangeInItsColourOnTheCursorsRow) {
  Recorder r;
  Console c(&r, &r);
  c.move_cursor(1, 7);
  r.events.clear();
  c.print_at(42, kLightRed, "1999");
  EXPECT_EQ(r.events, "c");
  EXPECT_EQ(c.cell(42, 7), (Cell{'1', kLightRed}));
  EXPECT_EQ(c.cell(45, 7), (Cell{'9', kLightRed}));
  EXPECT_EQ(c.cursor_column(), 46);
  EXPECT_EQ(c.cursor_row(), 7);
  EXPECT_EQ(c.attribute(), kLightRed);
}

}  // namespace
}  // namespace console
