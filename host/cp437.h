// Code page 437, the character set of the PC and of every text the BBS keeps, and its
// glyphs in Unicode.
#pragma once

#include <string_view>

namespace host {

/// The UTF-8 text of a code-page-437 byte's glyph as the PC shows it; 0x01-0x1F and 0x7F
/// are the PC's pictures (smileys, card suits, arrows, the house), never control bytes.
std::string_view cp437_glyph(unsigned char byte);

/// The code-page-437 byte whose glyph is `code_point`, or -1 when it has none. Printable
/// ASCII maps to itself; the pictures of 0x01-0x1F and 0x7F are left out, so typed text
/// never turns into control bytes.
int cp437_from_unicode(char32_t code_point);

}  // namespace host
