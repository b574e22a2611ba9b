/*
 * Checks the glyphs of sample bytes and the way back from Unicode, which is not a full inverse:
 * 0x01 shows as U+263A, yet U+263A gives -1.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Cp437, GlyphsOfThePc) {
  struct Case { unsigned char byte; std::string_view utf8; };
  constexpr Case kCases[] = {
      {0x00, " "}, {0x01, "\u263A"}, {0x07, "\u2022"}, {0x08, "\u25D8"}, {0x09, "\u25CB"},
      {0x0A, "\u25D9"}, {0x0D, "\u266A"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {'A', "A"},
      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xAE, "\u00AB"}, {0xAF, "\u00BB"}, {0xB3, "\u2502"},
      {0xC4, "\u2500"}, {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"},
      {0xFF, "\u00A0"},
  };
  for (const auto& c : kCases) {
    // As an int the failing byte is printed as a number; as an unsigned char it would come out as
    // a raw character.
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(cp437_glyph(c.byte), c.utf8);
  }
  EXPECT_EQ(cp437_from_unicode(U'\u00E9'), 0x82);  // é
  EXPECT_EQ(cp437_from_unicode(U'\u2500'), 0xC4);
  EXPECT_EQ(cp437_from_unicode(U'\u263A'), -1);  // the control-byte pictures are not typed
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);  // € is not in the code page
}

}  // namespace
}  // namespace host
