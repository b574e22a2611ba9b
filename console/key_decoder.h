// Turning what a terminal sends for a key into the PC's key codes: a character code, or 0
// followed by the scan code for function, cursor and editing keys.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

/// The PC scan codes of the keys that have no character code.
namespace scan {
inline constexpr int kF1 = 59;  // F1-F10 are 59-68
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
}  // namespace scan

struct DecodedKey {
  /// False when the bytes so far may be the start of a longer sequence: read more, or
  /// decode again with `complete` set once none arrives.
  bool done = false;
  /// How many input bytes the key took.
  std::size_t length = 0;
  /// The key's codes: one character code, or 0 and a scan code. None for a sequence that
  /// stands for no PC key (a mouse report, an unknown sequence): it is swallowed.
  int codes[2] = {0, 0};
  int count = 0;
};

/// Decodes the first key in `input` (which is not empty). `complete` says that no more
/// bytes are coming soon, so an Escape on its own is the Escape key. Backspace (DEL or
/// BS) gives 8, Enter 13; a UTF-8 character gives its code-page-437 byte when it has one.
DecodedKey decode_key(std::string_view input, bool complete);

}  // namespace console
