/*
 * Runs one table through pc_key_codes to pin down when a key gives one code, two or none, and
 * which codes they are.
 */
#include "console/pc_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace console {
namespace {

// Scan codes of the PC keyboard (set 1), as the Windows console reports them.
TEST(PcKeys, CharactersGiveTheirByteAndOtherKeysZeroThenTheScanCode) {
  struct Case { const char* name; unsigned scan; char32_t character; std::vector<int> want; };
  // A character wins even with scan code 0, as the box drawing row shows; F11 must give 133, not
  // its raw 0x57 (87).
  const Case kCases[] = {
      {"letter", 0x15, U'y', {'y'}},
      {"Ctrl-C at a question", 0x2E, 3, {3}},
      {"Enter", 0x1C, 13, {13}},
      {"Backspace", 0x0E, 8, {8}},
      {"Escape", 0x01, 27, {27}},
      {"a-umlaut", 0x28, U'\u00E4', {0x84}},
      {"box drawing typed", 0, U'\u2550', {0xCD}},
      {"Up", 0x48, 0, {0, 72}},
      {"Delete", 0x53, 0, {0, 83}},
      {"F1", 0x3B, 0, {0, 59}},
      {"F10", 0x44, 0, {0, 68}},
      {"F11", 0x57, 0, {0, 133}},
      {"F12", 0x58, 0, {0, 134}},
      {"Shift alone", 0x2A, 0, {}},
      {"Ctrl alone", 0x1D, 0, {}},
      {"Alt alone", 0x38, 0, {}},
      {"no scan code, no character", 0, 0, {}},
      {"a character code page 437 lacks", 0x12, U'\u20AC', {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // No key yields -1, so a code counted but not written shows up as a mismatch.
    int codes[2] = {-1, -1};
    const int n = pc_key_codes(c.scan, c.character, codes);
    // Comparing the first n entries checks count and values together.
    EXPECT_EQ(std::vector<int>(codes, codes + n), c.want);
  }
}

}  // namespace
}  // namespace console
