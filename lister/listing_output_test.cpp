// The listing as an output, and its UTF-8 copy, made from the same lines.
#include "lister/listing_output.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace lister {
namespace {

using publish::AreaTotals;
using publish::ListedArea;
using publish::ListedFile;
using publish::StringOut;
using publish::TextOut;
using publish::Utf8Out;

// Two sections, the second empty, told to one export; the file it wrote.
template <class MakeExport>
std::string exported(MakeExport make) {
  // Declared outside the block so that it outlives the output, which is destroyed before the text
  // is read.
  StringOut out;
  {
    auto output = make(out);
    const std::array<std::string_view, 2> extended = {"  first ", "second"};
    output->begin_listing();
    // Byte 0x81 is u with diaeresis in code page 437, so the name is one byte per character here
    // and grows only in the copy.
    output->begin_area({.number = 3, .name = "G\x81mes", .dir_file = "GAMES.DIR"});
    // The escape byte checks that a control code comes out as a visible glyph, and the angle
    // brackets that nothing is escaped as markup.
    output->add_file({.name = "A.ZIP", .size = 8388735, .description = "\x1B[31m<b>", .extended = extended});
    output->add_file({.name = "B.ZIP", .size = 0, .description = "", .extended = {}});
    output->end_area({.bytes = 8388735, .files = 2});
    // An area without a name or files still gets a full head and totals; its number and .DIR name
    // must not show up in the text.
    output->begin_area({.number = -1, .name = "", .dir_file = ".DIR"});
    output->end_area({.bytes = 0, .files = 0});
    output->end_listing();
  }
  return out.text();
}

TEST(ListingOutput, TheUtf8CopyIsTheListingInGlyphs) {
  const std::string utf8 = exported([](TextOut& w) {
    // Copy is no publish::Output: the template needs only the five calls by name. utf8 must stay
    // declared before listing, because members are built in that order and ListingOutput asks its
    // TextOut for the text buffer while being constructed.
    struct Copy {
      explicit Copy(TextOut& out) : utf8(out), listing(utf8) {}
      Utf8Out utf8;
      ListingOutput listing;
      void begin_listing() { listing.begin_listing(); }
      void begin_area(const ListedArea& a) { listing.begin_area(a); }
      void add_file(const ListedFile& f) { listing.add_file(f); }
      void end_area(const AreaTotals& t) { listing.end_area(t); }
      void end_listing() { listing.end_listing(); }
    };
    return std::make_unique<Copy>(w);
  });
  const std::string rule = [] {
    std::string r;
    // A glyph takes three bytes in UTF-8, so the string constructor that repeats a single char
    // cannot build the rule.
    for (int i = 0; i < 78; ++i) r += "\xE2\x94\x80";  // U+2500
    return r;
  }();
  const std::string cross = [] {
    std::string r;
    for (int i = 0; i < 13; ++i) r += "\xE2\x94\x80";
    r += "\xE2\x94\xBC";
    for (int i = 0; i < 8; ++i) r += "\xE2\x94\x80";
    r += "\xE2\x94\xBC";
    for (int i = 0; i < 55; ++i) r += "\xE2\x94\x80";
    return r;
  }();
  const auto head = [&](const std::string& title) {
    return "\r\n\r\n" + rule + "\r\n" + title + "\r\n" + rule + "\r\n\r\n" +
           "Filename     \xE2\x94\x82Size    \xE2\x94\x82" "Description\r\n" + cross + "\r\n";
  };
  // The title keeps 32 blanks although its name is now six bytes long: the centring was worked out
  // on the five code page bytes, 34 - 5 / 2. The escape byte has become U+2190, a left arrow.
  EXPECT_EQ(utf8, head(std::string(32, ' ') + "\xC2\xAB\xC2\xAB" "G\xC3\xBCmes\xC2\xBB\xC2\xBB") +
                      "A.ZIP   8388735  \xE2\x86\x90[31m<b>\r\n" + std::string(24, ' ') + "  first \r\n" +
                      std::string(24, ' ') + "second\r\n" + "B.ZIP         0  \r\n" + rule + "\r\n" +
                      "Totals: 8388735 bytes in 2 file(s)\r\n" +
                      head(std::string(34, ' ') + "\xC2\xAB\xC2\xAB\xC2\xBB\xC2\xBB") + rule + "\r\n" +
                      "Totals: 0 bytes in 0 file(s)\r\n");
}

}  // namespace
}  // namespace lister
