#include "console/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/cp437.h"
#include "testkit/pty_screen.h"

namespace console {
namespace {

using testkit::VirtualTerminal;

// Every cell of the model as the terminal shows it: the glyph, and the colours when the
// attribute is mapped with colour on.
void expect_terminal_shows(const VirtualTerminal& term, const Console& model, int columns = kColumns,
                           int rows = kRows) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& want = model.cell(column, row);
      const testkit::ScreenCell got = term.cell(column, row);
      ASSERT_EQ(got.text, host::cp437_glyph(want.glyph)) << "column " << column << " row " << row;
      ASSERT_EQ(got.foreground & 7, ((want.attribute & 1) << 2 | (want.attribute & 2) | (want.attribute & 4) >> 2))
          << "column " << column << " row " << row;
    }
  }
  EXPECT_EQ(term.cursor_column(), model.cursor_column());
  EXPECT_EQ(term.cursor_row(), model.cursor_row());
}

TEST(ScreenRenderer, EveryByteShowsAsItsGlyphAndNeverActsAsControl) {
  Console model;
  model.clear_screen();
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != 7 && b != 8 && b != 10 && b != 13) all.push_back(static_cast<char>(b));
  }
  model.print(all);
  // Put the bytes that print acts on into cells too, the way BBS data could reach them.
  Frame frame = Frame::of(model);
  frame.cells[300] = Cell{7, kScreenDefault};
  frame.cells[301] = Cell{8, kScreenDefault};
  frame.cells[302] = Cell{10, kScreenDefault};
  frame.cells[303] = Cell{13, kScreenDefault};
  frame.cells[304] = Cell{0x1B, kScreenDefault};
  VirtualTerminal term(kColumns, kRows);
  term.feed(render_frame(frame, nullptr, {}));
  for (int i = 0; i < kColumns * kRows; ++i) {
    const int column = i % kColumns + 1, row = i / kColumns + 1;
    ASSERT_EQ(term.cell(column, row).text, host::cp437_glyph(frame.cells[static_cast<std::size_t>(i)].glyph)) << i;
  }
  EXPECT_EQ(term.bells(), 0);
  EXPECT_EQ(term.scrolled_rows(), 0);
}

TEST(ScreenRenderer, AttributesBecomeTheirColours) {
  struct Case { std::uint8_t attribute; int foreground, background; bool blink; };
  // PC colour order: 1 blue, 2 green, 3 cyan, 4 red, 6 brown; the terminal's palette puts
  // red at 1 and blue at 4, and the intense colours at 8-15.
  constexpr Case kCases[] = {
      {0x07, 7, 0, false},   // light grey on black
      {0x0A, 10, 0, false},  // light green: the banner
      {0x03, 6, 0, false},   // cyan: the labels of the area line
      {0x0E, 11, 0, false},  // yellow: the .DIR name
      {0x0C, 9, 0, false},   // light red: the counter
      {0x01, 4, 0, false},   // blue
      {0x06, 3, 0, false},   // brown
      {0x1F, 15, 4, false},  // white on blue
      {0x4E, 11, 1, false},  // yellow on red
      {0x70, 0, 7, false},   // black on light grey
      {0x8C, 9, 0, true},    // blinking light red
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.attribute));
    Console model;
    model.set_attribute(c.attribute);
    model.clear_screen();
    model.print("X");
    VirtualTerminal term(kColumns, kRows);
    term.feed(render_frame(Frame::of(model), nullptr, {}));
    for (int column : {1, 2}) {  // the glyph and a blank of the cleared screen
      const testkit::ScreenCell cell = term.cell(column, 1);
      EXPECT_EQ(cell.foreground, c.foreground);
      EXPECT_EQ(cell.background, c.background);
      EXPECT_EQ(cell.blink, c.blink);
      EXPECT_FALSE(cell.bold);
    }
  }
}

TEST(ScreenRenderer, WithoutColourOnlyIntensityAndBlinkRemain) {
  Console model;
  model.clear_screen();
  model.set_attribute(0x1A);  // light green on blue
  model.print("A");
  model.set_attribute(0x83);  // blinking cyan
  model.print("B");
  VirtualTerminal term(kColumns, kRows);
  term.feed(render_frame(Frame::of(model), nullptr, {.colour = false}));
  const testkit::ScreenCell a = term.cell(1, 1), b = term.cell(2, 1), blank = term.cell(3, 1);
  EXPECT_EQ(a.text, "A");
  EXPECT_EQ(a.foreground, -1);
  EXPECT_EQ(a.background, -1);
  EXPECT_TRUE(a.bold);
  EXPECT_FALSE(a.blink);
  EXPECT_EQ(b.foreground, -1);
  EXPECT_FALSE(b.bold);
  EXPECT_TRUE(b.blink);
  EXPECT_EQ(blank.foreground, -1);
  EXPECT_FALSE(blank.bold);
}

TEST(ScreenRenderer, FramesDrawnAsDifferencesKeepTheTerminalEqualToTheModel) {
  Console model;
  VirtualTerminal term(kColumns, kRows);
  std::unique_ptr<Frame> shown;
  const auto draw = [&] {
    auto next = std::make_unique<Frame>(Frame::of(model));
    term.feed(render_frame(*next, shown.get(), {}));
    shown = std::move(next);
  };
  model.set_attribute(kLightGreen);
  model.clear_screen();
  model.print("Veldrin v1.1\r\n");
  draw();
  for (int area = 0; area < 40; ++area) {
    model.set_attribute(kCyan);
    model.print("\r\nProcessing Area:");
    model.set_attribute(kYellow);
    model.print(" AREA" + std::to_string(area) + ".DIR");
    model.move_cursor(35, model.cursor_row());
    model.set_attribute(kCyan);
    model.print("Files:");
    for (int r = 1; r < 30; r += 7) {
      model.move_cursor(42, model.cursor_row());
      model.set_attribute(kLightRed);
      model.print(std::to_string(r * 1000 + area));
      draw();
    }
    expect_terminal_shows(term, model);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(term.scrolled_rows(), 0);  // the screen scrolled in the model, never on its own

  // Nothing changed: nothing to send. One cell changed: a few bytes, not a screen.
  EXPECT_EQ(render_frame(Frame::of(model), shown.get(), {}), "");
  model.move_cursor(42, model.cursor_row());
  model.print("9");
  const std::string small = render_frame(Frame::of(model), shown.get(), {});
  EXPECT_LT(small.size(), 64u);
  term.feed(small);
  expect_terminal_shows(term, model);
}

TEST(ScreenRenderer, TheLastCellIsDrawnWithoutScrolling) {
  Console model;
  model.set_attribute(0x1E);
  model.clear_screen();
  for (int row = 1; row <= kRows; ++row) {
    model.move_cursor(1, row);
    model.print(std::string(row == kRows ? 79 : 80, static_cast<char>('A' + row % 26)));
  }
  model.print("Z");  // the model scrolls here; its new last row is blank
  model.move_cursor(80, 25);
  Frame frame = Frame::of(model);
  frame.cells.back() = Cell{'Z', 0x1E};
  VirtualTerminal term(kColumns, kRows);
  term.feed(render_frame(frame, nullptr, {}));
  EXPECT_EQ(term.scrolled_rows(), 0);
  EXPECT_EQ(term.cell(80, 25).text, "Z");
  EXPECT_EQ(term.cell(1, 1).text, std::string(1, static_cast<char>('A' + 2)));
  // Autowrap is back on after the frame: the terminal behaves normally for others.
  term.feed("\x1b[1;80Hxy");
  EXPECT_EQ(term.cell(1, 2).text, "y");
}

TEST(ScreenRenderer, OtherTerminalSizesShowTheTopLeftCornerOrAWindowOnTheCursor) {
  Console model;
  model.set_attribute(kLightGreen);
  model.clear_screen();
  for (int row = 1; row <= kRows; ++row) {
    model.move_cursor(1, row);
    model.print(std::string(80, static_cast<char>('a' + row % 26)));
  }
  model.move_cursor(70, 24);
  {
    VirtualTerminal big(100, 30);
    big.feed("\x1b[1;1H" + std::string(3000, '#'));  // whatever was there before
    big.feed(render_frame(Frame::of(model), nullptr, {.columns = 100, .rows = 30}));
    expect_terminal_shows(big, model);
    EXPECT_EQ(big.cell(81, 1).text, " ");
    EXPECT_EQ(big.cell(1, 26).text, " ");
  }
  {
    // 20 rows: the cursor's row 24 is the last one shown, so rows 5 to 24 are.
    VirtualTerminal small(60, 20);
    small.feed(render_frame(Frame::of(model), nullptr, {.columns = 60, .rows = 20}));
    EXPECT_EQ(small.scrolled_rows(), 0);
    for (int row = 1; row <= 20; ++row) {
      EXPECT_EQ(small.row_text(row), model.row_text(row + 4).substr(0, 60)) << row;
    }
    EXPECT_EQ(small.cursor_column(), 60);  // as near to the model's cursor as it can
    EXPECT_EQ(small.cursor_row(), 20);
  }
}

TEST(ScreenRenderer, TheWindowFollowsTheCursor) {
  struct Case { int cursor_row, terminal_rows, top; };
  constexpr Case kCases[] = {
      {1, 24, 1}, {24, 24, 1}, {25, 24, 2}, {10, 10, 1}, {11, 10, 2}, {25, 10, 16}, {25, 25, 1}, {25, 40, 1}, {3, 1, 3},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(window_top(c.cursor_row, c.terminal_rows), c.top) << c.cursor_row << " on " << c.terminal_rows;
  }
  // Frames drawn as differences while the cursor walks down and the model scrolls: the
  // terminal always shows the rows that end at the cursor's, once it is past the first.
  const TerminalShape shape{.columns = 80, .rows = 10};
  VirtualTerminal term(80, 10);
  Console model;
  model.clear_screen();
  std::unique_ptr<Frame> shown;
  for (int line = 1; line <= 40; ++line) {
    if (line > 1) model.print("\r\n");
    model.print("line " + std::to_string(line));
    auto next = std::make_unique<Frame>(Frame::of(model));
    term.feed(render_frame(*next, shown.get(), shape));
    shown = std::move(next);
    const int top = std::max(model.cursor_row() - 9, 1);
    for (int row = 1; row <= 10; ++row) {
      ASSERT_EQ(term.row_text(row), model.row_text(top + row - 1)) << "line " << line << " row " << row;
    }
    ASSERT_EQ(term.cursor_row(), model.cursor_row() - top + 1);
  }
  EXPECT_EQ(term.row_text(10).substr(0, 8), "line 40 ");
  EXPECT_EQ(term.scrolled_rows(), 0);
  // On the way out the rows shown stay, and what follows comes below them.
  term.feed(render_exit(*shown, shape));
  term.feed("$ ");
  EXPECT_EQ(term.row_text(9).substr(0, 8), "line 40 ");
  EXPECT_EQ(term.row_text(10).substr(0, 2), "$ ");
}

TEST(ScreenRenderer, BellsRingWithTheFrame) {
  Console model;
  model.clear_screen();
  const Frame frame = Frame::of(model);
  VirtualTerminal term(kColumns, kRows);
  term.feed(render_frame(frame, nullptr, {}));
  term.feed(render_frame(frame, &frame, {}, 2));
  EXPECT_EQ(term.bells(), 2);
}

TEST(ScreenRenderer, ExitPutsTheCursorBelowTheOutput) {
  struct Case { int used_rows, terminal_rows, cursor_row, scrolled; };
  constexpr Case kCases[] = {
      {0, 25, 1, 0},   // a blank screen
      {5, 25, 6, 0},
      {25, 25, 25, 1},  // the output fills the terminal: it moves up a row for what follows
      {25, 30, 26, 0},
      {24, 25, 25, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.used_rows);
    Console model;
    model.clear_screen();
    for (int row = 1; row <= c.used_rows; ++row) {
      model.move_cursor(1, row);
      model.print("row " + std::to_string(row));
    }
    model.move_cursor(40, 1);
    const TerminalShape shape{.columns = 80, .rows = c.terminal_rows};
    VirtualTerminal term(80, c.terminal_rows);
    const Frame frame = Frame::of(model);
    term.feed(render_frame(frame, nullptr, shape));
    term.feed("\x1b[?25l");
    term.feed(render_exit(frame, shape));
    EXPECT_EQ(term.cursor_row(), c.cursor_row);
    EXPECT_EQ(term.cursor_column(), 1);
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.scrolled_rows(), c.scrolled);
    term.feed("Error writing output file.");
    EXPECT_EQ(term.row_text(c.cursor_row).substr(0, 26), "Error writing output file.");
    if (c.used_rows > 0) {
      EXPECT_EQ(term.row_text(c.cursor_row - 1).substr(0, 4), "row ");
    }
    EXPECT_EQ(term.cell(1, c.cursor_row).foreground, -1);  // the message in the terminal's own colours
  }
}

}  // namespace
}  // namespace console
