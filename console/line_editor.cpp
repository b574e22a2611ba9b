/*
 * Gathers key codes into a line while keeping the text and its echo in step; the flush at the top
 * of each pass puts the prompt or the previous key's echo on the display before the next key is
 * awaited.
 */
#include "console/line_editor.h"

namespace console {

namespace {
constexpr int kCtrlC = 3;
constexpr int kCtrlD = 4;
constexpr int kCtrlBackslash = 28;
}  // namespace

TypedLine edit_line(Console& console, const std::function<int()>& next_key) {
  std::string line;
  for (;;) {
    console.flush();
    const int code = next_key();
    if (code < 0 || (code == kCtrlD && line.empty())) return {std::move(line), LineEnd::end_of_input};
    if (code == kCtrlC) return {std::move(line), LineEnd::interrupt};
    if (code == kCtrlBackslash) return {std::move(line), LineEnd::quit};
    if (code == 13 || code == 10) {
      console.print("\r\n");
      console.flush();
      return {std::move(line), LineEnd::enter};
    }
    // The second code has to be consumed here: Up comes as 0 then 72, and a 72 left over would be
    // typed as H.
    if (code == 0) {
      next_key();  // the scan code of a key that types nothing
      continue;
    }
    if (code == 8) {
      if (line.empty()) continue;
      line.pop_back();
      if (console.cursor_column() > 1) {
        console.print("\b \b");
      } else if (console.cursor_row() > 1) {
        // The character stands at the end of the row above.
        const int row = console.cursor_row() - 1;
        console.move_cursor(kColumns, row);
        console.print(" ");
        // Printing the blank in the last column wraps the cursor onto the next row, so it is put
        // back.
        console.move_cursor(kColumns, row);
      }
      continue;
    }
    if (code < 32 || code == 127 || code > 255) continue;
    const char byte = static_cast<char>(code);
    line.push_back(byte);
    console.print(std::string_view(&byte, 1));
  }
}

}  // namespace console
