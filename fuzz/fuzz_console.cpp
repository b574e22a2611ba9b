// Drives the console model with arbitrary output and cursor moves: every byte sequence and
// every place must leave the cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::Console console;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t op = data[i++];
    switch (op % 4) {
      case 0: {  // print the next up to 64 bytes
        const std::size_t n = std::min<std::size_t>(op / 4u, size - i);
        console.print(std::string_view(reinterpret_cast<const char*>(data + i), n));
        i += n;
        break;
      }
      case 1:
        if (i + 2 <= size) {
          console.move_cursor(static_cast<std::int8_t>(data[i]), static_cast<std::int8_t>(data[i + 1]));
          i += 2;
        }
        break;
      case 2:
        if (i < size) console.set_attribute(data[i++]);
        break;
      default:
        console.clear_screen();
        break;
    }
    if (console.cursor_column() < 1 || console.cursor_column() > console::kColumns || console.cursor_row() < 1 ||
        console.cursor_row() > console::kRows) {
      __builtin_trap();
    }
  }
  return 0;
}
