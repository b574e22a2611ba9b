/*
 * Decodes one key from the front of a terminal's byte stream, choosing a path by the first bytes:
 * CSI, SS3, UTF-8 or a single byte. No state is kept between calls, so after an unfinished result
 * the caller passes the same bytes again with more added, or with `complete` set. A finished
 * result says how many bytes to drop, even when it carries no code.
 */
#include "console/key_decoder.h"

#include "host/cp437.h"

namespace console {

namespace {

constexpr int kEscape = 27;

DecodedKey key(std::size_t length, int code) {
  DecodedKey k;
  k.done = true;
  k.length = length;
  k.codes[0] = code;
  k.count = 1;
  return k;
}

DecodedKey extended_key(std::size_t length, int scan_code) {
  DecodedKey k = key(length, 0);
  k.codes[1] = scan_code;
  k.count = 2;
  return k;
}

// Finished with a count of 0: the caller drops the bytes and no key is typed.
DecodedKey swallowed(std::size_t length) {
  DecodedKey k;
  k.done = true;
  k.length = length;
  return k;
}

DecodedKey need_more() { return DecodedKey{}; }

// A cursor or editing key by the final letter that xterm and its kin send after CSI or SS3.
int scan_code_of_letter(char letter) {
  switch (letter) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF1 + 1;
    case 'R': return scan::kF1 + 2;
    case 'S': return scan::kF1 + 3;
    case 'Z': return 15;  // Shift-Tab
    default: return -1;
  }
}

// ESC [ <number> ~, as VT220-style terminals send the editing and function keys.
int scan_code_of_number(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    // The numbers skip 16, so F1-F10 need two ranges: 15 gives 59 + 4 = 63 (F5), and 17 gives 64
    // (F6).
    case 11: case 12: case 13: case 14: case 15: return scan::kF1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::kF1 + 5 + (number - 17);
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return -1;
  }
}

// Expects `in` to start with ESC [. When the sequence is cut short and `complete` is set, only the
// Escape is taken, so the '[' and what follows are decoded as keys of their own.
DecodedKey decode_csi(std::string_view in, bool complete) {
  std::size_t at = 2;
  if (at < in.size() && in[at] == '[') {
    // The Linux console's F1-F5: ESC [ [ A to E.
    if (at + 1 >= in.size()) return complete ? key(1, kEscape) : need_more();
    const char letter = in[at + 1];
    if (letter >= 'A' && letter <= 'E') return extended_key(4, scan::kF1 + (letter - 'A'));
    return swallowed(4);
  }
  int number = -1;  // the first parameter; the modifiers after ';' do not change the key
  bool first = true;
  for (; at < in.size(); ++at) {
    const unsigned char b = static_cast<unsigned char>(in[at]);
    if (b >= '0' && b <= '9') {
      if (first) number = (number < 0 ? 0 : number) * 10 + (b - '0');
      // Capping after each digit keeps the next multiplication within int, however long the digit
      // run is.
      if (number > 9999) number = 9999;
    } else if (b >= 0x3A && b <= 0x3F) {
      // This range holds ';' and also '?', so in ESC [ ? 1 ; 2 c no digit is counted and `number`
      // stays -1.
      first = false;
    } else if (b >= 0x20 && b <= 0x2F) {
      first = false;
    } else if (b >= 0x40 && b <= 0x7E) {
      const std::size_t length = at + 1;
      int code = -1;
      if (b == '~') {
        code = scan_code_of_number(number);
      } else if (number <= 1) {
        // A letter names a key only with no first parameter or one of 0 or 1: ESC [ 1 ; 5 A is Up,
        // while ESC [ 5 A is swallowed.
        code = scan_code_of_letter(static_cast<char>(b));
      }
      return code < 0 ? swallowed(length) : extended_key(length, code);
    } else {
      return key(1, kEscape);  // not a sequence after all
    }
  }
  return complete ? key(1, kEscape) : need_more();
}

DecodedKey decode_ss3(std::string_view in, bool complete) {
  if (in.size() < 3) return complete ? key(1, kEscape) : need_more();
  const char letter = in[2];
  if (letter == 'M') return key(3, 13);  // keypad Enter
  // Subtracting 0x40 turns the keypad letter into its character: 'j' (0x6A) becomes '*' (0x2A),
  // and 'y' (0x79) becomes '9' (0x39).
  if (letter >= 'j' && letter <= 'y') return key(3, letter - 0x40);  // keypad * + , - . / 0-9
  const int code = scan_code_of_letter(letter);
  return code < 0 ? swallowed(3) : extended_key(3, code);
}

DecodedKey decode_utf8(std::string_view in, bool complete) {
  const unsigned char lead = static_cast<unsigned char>(in[0]);
  std::size_t length;
  char32_t code_point;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    // Stray continuation bytes and leads that valid UTF-8 never uses are dropped one at a time, so
    // decoding resumes at the next byte.
    return swallowed(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return complete ? swallowed(in.size()) : need_more();
    const unsigned char b = static_cast<unsigned char>(in[i]);
    // The offending byte is not counted in the length, so it is decoded next: C3 41 drops C3 and
    // then types 'A'.
    if ((b & 0xC0) != 0x80) return swallowed(i);
    // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    code_point = (code_point << 6) | (b & 0x3F);
  }
  const int byte = host::cp437_from_unicode(code_point);
  return byte < 0 ? swallowed(length) : key(length, byte);
}

}  // namespace

DecodedKey decode_key(std::string_view input, bool complete) {
  if (input.empty()) return need_more();
  const unsigned char first = static_cast<unsigned char>(input[0]);
  if (first == kEscape) {
    if (input.size() == 1) return complete ? key(1, kEscape) : need_more();
    if (input[1] == '[') return decode_csi(input, complete);
    if (input[1] == 'O') return decode_ss3(input, complete);
    // Escape before any other byte stands alone, and that byte remains for the next call: ESC x
    // gives 27, then 'x'.
    return key(1, kEscape);
  }
  if (first == 0x7F) return key(1, 8);  // what most terminals send for Backspace
  if (first < 0x80) return key(1, first);
  return decode_utf8(input, complete);
}

}  // namespace console
