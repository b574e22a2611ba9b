#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "host/cp437.h"

namespace console {
namespace {

// All the keys in `input`, decoded one after another the way the keyboard does it: an
// unfinished sequence at the end counts as complete (the short wait ran out).
std::vector<int> codes_of(std::string_view input) {
  std::vector<int> codes;
  while (!input.empty()) {
    DecodedKey key = decode_key(input, false);
    if (!key.done) key = decode_key(input, true);
    EXPECT_TRUE(key.done);
    EXPECT_GT(key.length, 0u);
    for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
    input.remove_prefix(key.length);
  }
  return codes;
}

TEST(KeyDecoder, TerminalBytesBecomePcKeyCodes) {
  struct Case { std::string_view bytes; std::vector<int> codes; };
  const Case kCases[] = {
      {"y", {'y'}},
      {"\r", {13}},
      {"\x7f", {8}},  // Backspace as most terminals send it
      {"\b", {8}},
      {"\t", {9}},
      {"\x03", {3}},  // Ctrl-C is a key like any other
      {"\x1b", {27}},
      {"\x1b\x1b", {27, 27}},
      {"\x1bx", {27, 'x'}},
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[C", {0, 77}},
      {"\x1b[D", {0, 75}},
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOA", {0, 72}},  // cursor keys in application mode
      {"\x1bOH", {0, 71}},
      {"\x1b[1;5A", {0, 72}},  // Ctrl-Up is still Up
      {"\x1b[1~", {0, 71}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[7~", {0, 71}},
      {"\x1b[8~", {0, 79}},
      {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},
      {"\x1b[11~", {0, 59}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[17~", {0, 64}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[24;2~", {0, 134}},
      {"\x1b[[A", {0, 59}},  // the Linux console's F1 and F5
      {"\x1b[[E", {0, 63}},
      {"\x1b[200~", {}},  // no PC key: swallowed
      {"\x1b[99~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1bOM", {13}},  // keypad Enter
      {"\x1b[Ay", {0, 72, 'y'}},
      {"\xc3\xa9", {0x82}},  // é in UTF-8 is the code page's é
      {"\xe2\x94\x80", {0xC4}},
      {"\xe2\x82\xac", {}},  // € has no byte in the code page
      {"\xff", {}},          // not UTF-8 at all
      {"\xc3", {}},          // cut short
      {"\x1b[", {27, '['}},  // the wait ran out: Escape, then a plain '['
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(codes_of(c.bytes), c.codes);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  for (std::string_view start : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[24", "\x1bO", "\x1b[[", "\xe2", "\xe2\x94"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(start)));
    EXPECT_FALSE(decode_key(start, false).done);
  }
}

TEST(KeyDecoder, EveryHighGlyphTypesItsByte) {
  for (int b = 0x80; b < 256; ++b) {
    EXPECT_EQ(codes_of(host::cp437_glyph(static_cast<unsigned char>(b))), std::vector<int>{b}) << b;
  }
}

// A key source that plays back codes and then reports the end of input.
std::function<int()> keys(std::vector<int> codes) {
  return [codes = std::move(codes), at = std::size_t{0}]() mutable {
    return at < codes.size() ? codes[at++] : -1;
  };
}

TEST(LineEditor, EchoesEditsAndEndsAtEnter) {
  Console screen;
  screen.clear_screen();
  screen.print("> ");
  EXPECT_EQ(edit_line(screen, keys({'A', 'B', 8, 'C', 0, 72, 27, 9, 0x82, 13, 'Z'})).text, "AC\x82");
  EXPECT_EQ(screen.row_text(1).substr(0, 6), "> AC\x82 ");
  EXPECT_EQ(screen.cursor_row(), 2);  // Enter echoed as a new line
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(LineEditor, BackspaceStopsAtTheStartAndCrossesRows) {
  Console screen;
  screen.clear_screen();
  screen.move_cursor(79, 1);
  EXPECT_EQ(edit_line(screen, keys({8, 'a', 'b', 'c', 8, 8, 'x', 13})).text, "ax");
  EXPECT_EQ(screen.cell(79, 1).glyph, 'a');
  EXPECT_EQ(screen.cell(80, 1).glyph, 'x');
  EXPECT_EQ(screen.cell(1, 2).glyph, ' ');  // the wrapped 'c' was taken back
  EXPECT_EQ(screen.cell(78, 1).glyph, ' ');  // the first Backspace erased nothing
}

TEST(LineEditor, HowALineEnds) {
  struct Case { const char* name; std::vector<int> keys; std::string text; LineEnd end; int cursor_row; };
  const Case kCases[] = {
      {"Enter", {'N', 'O', 13}, "NO", LineEnd::enter, 2},
      {"the end of the keys", {'N', 'O'}, "NO", LineEnd::end_of_input, 1},
      {"no keys at all", {}, "", LineEnd::end_of_input, 1},
      {"Ctrl-D on an empty line", {4, 'X', 13}, "", LineEnd::end_of_input, 1},
      {"Ctrl-D after text types nothing", {'A', 4, 'B', 13}, "AB", LineEnd::enter, 2},
      {"Ctrl-D once the text is taken back", {'A', 8, 4}, "", LineEnd::end_of_input, 1},
      {"Ctrl-C", {'A', 3, 'B', 13}, "A", LineEnd::interrupt, 1},
      {"Ctrl-C on an empty line", {3}, "", LineEnd::interrupt, 1},
      {"Ctrl-\\", {'A', 28, 13}, "A", LineEnd::quit, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Console screen;
    screen.clear_screen();
    const TypedLine line = edit_line(screen, keys(c.keys));
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.end, c.end);
    EXPECT_EQ(screen.cursor_row(), c.cursor_row);
    EXPECT_EQ(screen.row_text(1).substr(0, 3), (c.text + "   ").substr(0, 3));  // no control code echoed
  }
}

}  // namespace
}  // namespace console
