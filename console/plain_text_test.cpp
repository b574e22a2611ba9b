#include "console/plain_text.h"

#include <gtest/gtest.h>

#include <string>

#include "console/line_editor.h"

namespace console {
namespace {

// A display that writes what PlainText says, as a plain terminal would receive it.
class Written final : public Display {
 public:
  void screen_changed(const Console&) override {}
  void bell() override {}
  void flush(const Console& console) override { out += text.up_to_cursor(console); }
  void leaving_row(const Console& console, bool line_feed) override { out += text.leaving_row(console, line_feed); }
  void terminal_echoes(const Console& console, bool on) override { text.terminal_echoes(console, on); }
  PlainText text;
  std::string out;
};

TEST(PlainText, EachRowOnceAsTheCursorLeavesIt) {
  Written shown;
  Console console(&shown, nullptr);
  console.clear_screen();
  console.print("Veldrin v1.1\r\n");
  EXPECT_EQ(shown.out, "Veldrin v1.1\r\n");
  // The area line with its counter, changed in place: written once, when the next begins.
  console.print("\r\nProcessing Area: A.DIR");
  console.move_cursor(35, console.cursor_row());
  console.print("Files: 1");
  console.move_cursor(42, console.cursor_row());
  console.print("12");
  EXPECT_EQ(shown.out, "Veldrin v1.1\r\n\r\n");
  console.print("\r\nProcessing Area: B.DIR");
  EXPECT_EQ(shown.out, "Veldrin v1.1\r\n\r\nProcessing Area: A.DIR            Files: 12\r\n");
  // On the way out: the rest of the cursor's row; a blank row gives nothing.
  EXPECT_EQ(shown.text.rest_of_row(console), "Processing Area: B.DIR\r\n");
  console.print("\r\n");
  EXPECT_EQ(shown.text.rest_of_row(console), "");
}

TEST(PlainText, QuestionsStandBeforeTheirAnswers) {
  Written shown;
  Console console(&shown, nullptr);
  console.clear_screen();
  console.print("Include \x01 Games in the file listings (Y/N)?");
  console.flush();  // as before a key is read
  EXPECT_EQ(shown.out, "Include \u263a Games in the file listings (Y/N)?");
  console.print(" Yes");
  console.clear_screen();  // the next question
  console.print("Include  in the file listings (Y/N)?");
  console.flush();
  console.clear_screen();  // no answer shown: the line still ends
  console.flush();
  console.clear_screen();  // a blank row left otherwise than by a line feed is no line
  EXPECT_EQ(shown.out,
            "Include \u263a Games in the file listings (Y/N)? Yes\r\n"
            "Include  in the file listings (Y/N)?\r\n");
}

TEST(PlainText, WhatTheTerminalEchoedIsNotWrittenAgain) {
  Written shown;
  Console console(&shown, nullptr);
  console.clear_screen();
  console.print("Name: ");
  console.flush();
  console.print_echoed("ALL.TXT");  // ended by Ctrl-D: the terminal's cursor stays on the line
  console.print("\r\nPath:\r\n");
  console.flush();
  console.print_echoed(std::string(85, 'x') + "\r\n");  // wrapped and ended by Enter
  console.print("\r\nDone");
  EXPECT_EQ(shown.out, "Name: \r\nPath:\r\n\r\n");
  EXPECT_EQ(shown.text.rest_of_row(console), "Done\r\n");
}

TEST(PlainText, AnAnswerEditedThroughTheModelShowsEachKeyAndBackspace) {
  // As on a Windows console, where the program echoes the keys itself.
  Written shown;
  Console console(&shown, nullptr);
  console.clear_screen();
  console.print("Path: ");
  const std::string keys = "DATX\bA\r";
  std::size_t next = 0;
  const TypedLine line = edit_line(console, [&] { return static_cast<unsigned char>(keys[next++]); });
  EXPECT_EQ(line.text, "DATA");
  EXPECT_EQ(shown.out, "Path: DATX\b \bA\r\n");
}

}  // namespace
}  // namespace console
