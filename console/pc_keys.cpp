#include "console/pc_keys.h"

#include "console/key_decoder.h"
#include "host/cp437.h"

namespace console {

namespace {

// Keys that change others and type nothing themselves.
bool is_modifier(unsigned scan_code) {
  switch (scan_code) {
    case 0x1D:  // Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // Alt
    case 0x3A:  // Caps Lock
    case 0x45:  // Num Lock
    case 0x46:  // Scroll Lock
    case 0x5B:  // left Windows
    case 0x5C:  // right Windows
    case 0x5D:  // Menu
      return true;
    default:
      return false;
  }
}

}  // namespace

int pc_key_codes(unsigned scan_code, char32_t character, int codes[2]) {
  if (character != 0) {
    // Control characters (Ctrl-C is 3, Enter 13, Escape 27) are the keys' own codes.
    const int code = character < 0x80 ? static_cast<int>(character) : host::cp437_from_unicode(character);
    if (code < 0) return 0;
    codes[0] = code;
    return 1;
  }
  if (scan_code == 0 || scan_code > 0xFF || is_modifier(scan_code)) return 0;
  codes[0] = 0;
  // The keyboard sends F11 and F12 as 0x57 and 0x58; the PC's BIOS gives them codes of
  // their own, after the ones F1-F10 and the cursor keys had taken.
  codes[1] = scan_code == 0x57 ? scan::kF11 : scan_code == 0x58 ? scan::kF12 : static_cast<int>(scan_code);
  return 2;
}

}  // namespace console
