/*
 * Compares each line builder's bytes with text written out by hand, so a change of one blank or
 * line end fails. The cases sit at the edges of the layout: odd and even names, the longest and
 * the empty name, sizes of one to seven digits, and totals past the 32-bit ranges.
 */
#include "lister/listing_format.h"

#include <gtest/gtest.h>

#include <string>

namespace lister {
namespace {

const std::string kRule = std::string(78, '\xC4') + "\r\n";

TEST(ListingFormat, SectionHeadIsFramedTitleAndColumnHeader) {
  std::string out;
  append_section_head(out, "Games");
  const std::string want = "\r\n\r\n" + kRule + std::string(32, ' ') + "\xAE\xAEGames\xAF\xAF\r\n" + kRule + "\r\n" +
                           "Filename     \xB3Size    \xB3" "Description\r\n" + std::string(13, '\xC4') + "\xC5" +
                           std::string(8, '\xC4') + "\xC5" + std::string(55, '\xC4') + "\r\n";
  EXPECT_EQ(out, want);
  // The cross rule's crosses stand under the header's vertical lines, in columns 14 and 23.
  const std::size_t header = out.find("Filename");
  // The cross rule holds the first 0xC5 of the section, since neither the rules nor the title use
  // that byte.
  const std::size_t cross = out.find('\xC5');
  EXPECT_EQ(out[header + 13], '\xB3');
  EXPECT_EQ(out[header + 22], '\xB3');
  // Searching back from the cross finds the line end before it; taking off its two bytes leaves
  // the 13 columns to the left of the cross.
  EXPECT_EQ(cross - out.rfind("\r\n", cross) - 2, 13u);
}

TEST(ListingFormat, TitleIsCentredByHalfTheNameLength) {
  struct Case {
    std::size_t name_length, blanks;
  };
  // 13 and 12 share 28 blanks because both halve to 6, while 1 halves to 0 and so gets the same 34
  // as an empty name.
  for (const Case c : {Case{40, 14}, Case{13, 28}, Case{12, 28}, Case{1, 34}, Case{0, 34}}) {
    SCOPED_TRACE(c.name_length);
    const std::string name(c.name_length, 'n');
    std::string out;
    append_title_line(out, name);
    EXPECT_EQ(out, std::string(c.blanks, ' ') + "\xAE\xAE" + name + "\xAF\xAF\r\n");
  }
}

TEST(ListingFormat, FileLineRightAlignsTheSizeInEightColumns) {
  struct Case {
    std::string_view name;
    std::uint32_t size;
    std::string_view description, want;
  };
  // "A.ZIP" with size 0 gets 2 + 7 = 9 blanks, whatever the length of its name.
  const Case cases[] = {
      {"PKZ204G1.EXE", 401, "PKZIP", "PKZ204G1.EXE       401  PKZIP\r\n"},  // size in columns 15-22
      {"A.ZIP", 0, "zero", "A.ZIP         0  zero\r\n"},                  // the name is not filled
      {"MAX.ZIP", 8388735, "largest", "MAX.ZIP   8388735  largest\r\n"},
      {"NODESC.ZIP", 12, "", "NODESC.ZIP        12  \r\n"},  // ends with the two blanks
      {"", 5, "\xB0\xDB bytes as stored", "         5  \xB0\xDB bytes as stored\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    std::string out;
    append_file_line(out, c.name, c.size, c.description);
    EXPECT_EQ(out, c.want);
  }
}

TEST(ListingFormat, ExtendedLineStandsUnderTheDescription) {
  std::string out;
  append_file_line(out, "PKZ204G1.EXE", 1, "first");
  append_extended_line(out, "second");
  const std::size_t second_line = out.find("\r\n") + 2;
  // 12 for the name, 2 blanks, 8 for the size and 2 more blanks put the description at offset 24.
  EXPECT_EQ(out.find("first"), 24u);  // column 25
  EXPECT_EQ(out.substr(second_line), std::string(24, ' ') + "second\r\n");
}

TEST(ListingFormat, TotalsAreUnsignedAndDoNotWrap) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t files;
    std::string_view want;
  };
  // Read as signed 32-bit numbers, the last case's values would both come out negative.
  const Case cases[] = {
      {0, 0, "Totals: 0 bytes in 0 file(s)\r\n"},
      {3273892, 4, "Totals: 3273892 bytes in 4 file(s)\r\n"},
      {5033241000, 600, "Totals: 5033241000 bytes in 600 file(s)\r\n"},  // beyond 32 bits
      {2147483648, 4294967294, "Totals: 2147483648 bytes in 4294967294 file(s)\r\n"},  // no sign
  };
  for (const Case& c : cases) {
    std::string out;
    append_totals_line(out, c.bytes, c.files);
    EXPECT_EQ(out, c.want);
  }
}

}  // namespace
}  // namespace lister
