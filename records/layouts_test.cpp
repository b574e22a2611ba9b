/*
 * Checks the record decoders against raw bytes that are written out by hand or built by testkit,
 * some of them patched at fixed offsets. A std::string holds the record, bytes_of or field_of
 * views it without copying, and a decoder or length_prefixed_text reads that view. The string must
 * therefore outlive whatever still points into it.
 */
#include "records/layouts.h"

#include <gtest/gtest.h>

#include "records/length_prefixed.h"
#include "testkit/testkit.h"

namespace records {
namespace {

// N fixes the span's length at compile time, so s must hold exactly N bytes; the span only borrows
// them.
template <std::size_t N>
std::span<const std::byte, N> bytes_of(const std::string& s) {
  EXPECT_EQ(s.size(), N);
  return std::span<const std::byte, N>(reinterpret_cast<const std::byte*>(s.data()), N);
}

std::span<const std::byte> field_of(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST(LengthPrefixedText, TakesTheLengthByteAndCutsItToTheCapacity) {
  // The literal is split because \x takes every hex digit that follows, and a to f are hex digits.
  // The explicit sizes keep zero bytes inside the string.
  EXPECT_EQ(length_prefixed_text(field_of(std::string("\x03" "abcdef", 7))), "abc");
  EXPECT_EQ(length_prefixed_text(field_of(std::string("\x00" "abc", 4))), "");
  EXPECT_EQ(length_prefixed_text(field_of(std::string("\xff" "abc", 4))), "abc");  // capacity 3
  EXPECT_EQ(length_prefixed_text(field_of(std::string("\x02" "a\0b", 4))), std::string("a\0", 2));
}

TEST(AreaRecordLayout, DecodesNameAndDirNameIgnoringTheRest) {
  const std::string raw = testkit::area_record("Games", "GAMES");
  const AreaRecord r = decode_area_record(bytes_of<kAreaRecordSize>(raw));
  EXPECT_EQ(r.area_name, "Games");
  EXPECT_EQ(r.dir_name, "GAMES");

  const std::string full = testkit::area_record(std::string(40, 'N'), "D");
  EXPECT_EQ(decode_area_record(bytes_of<kAreaRecordSize>(full)).area_name, std::string(40, 'N'));

  // The first length byte is at 0 with characters at 1 to 40; the second is at 41 with characters
  // at 42 to 236, which makes 195.
  std::string overlong = raw;
  overlong[0] = '\xff';   // area_name claims 255 characters
  overlong[41] = '\xff';  // dir_name claims 255 characters
  const AreaRecord cut = decode_area_record(bytes_of<kAreaRecordSize>(overlong));
  EXPECT_EQ(cut.area_name, overlong.substr(1, 40));
  EXPECT_EQ(cut.dir_name, overlong.substr(42, 195));
}

TEST(FileRecordLayout, DecodesFieldsAndSize) {
  // 401 bytes are 3 blocks of 128 and 17 more, hence the two counts expected below.
  const std::string raw = testkit::file_record("DOOM1.ZIP", "Doom", 401, 7);
  const FileRecord r = decode_file_record(bytes_of<kFileRecordSize>(raw));
  EXPECT_EQ(r.file_name, "DOOM1.ZIP");
  EXPECT_EQ(r.description, "Doom");
  EXPECT_EQ(r.block_count, 3);
  EXPECT_EQ(r.last_block_bytes, 17);
  EXPECT_EQ(r.extended_index, 7u);
  EXPECT_TRUE(r.has_extended_description());
  EXPECT_FALSE(decode_file_record(bytes_of<kFileRecordSize>(testkit::file_record("A", "", 0))).has_extended_description());
}

TEST(FileRecordLayout, SizeAddsTheLastBlockBytesWhole) {
  std::string raw = testkit::file_record("A", "", 0);
  struct Case { unsigned char last, lo, hi; std::uint32_t want; };
  // The size is (lo + 256 * hi) * 128 + last, so 65535 * 128 + 255 = 8388735. A last count above
  // 128 is not cut: 128 + 200 = 328.
  constexpr Case kCases[] = {{17, 3, 0, 401}, {0, 0, 0, 0}, {255, 0xff, 0xff, 8388735}, {200, 1, 0, 328}};
  for (const Case& c : kCases) {
    raw[78] = static_cast<char>(c.last);
    raw[79] = static_cast<char>(c.lo);
    raw[80] = static_cast<char>(c.hi);
    EXPECT_EQ(decode_file_record(bytes_of<kFileRecordSize>(raw)).file_size(), c.want);
  }
}

TEST(ExtendedRecordLayout, LinesEndAtTheFirstEmptyOne) {
  struct Case { std::vector<std::string> lines; std::size_t want; };
  const Case kCases[] = {
      {{std::string(10, 'a'), "", std::string(12, 'b'), "ccccc"}, 1},
      {{std::string(10, 'a'), std::string(12, 'b'), "ccccc", "ddddddd"}, 4},
      {{"", std::string(12, 'b'), "ccccc", "ddddddd"}, 0},
      {{std::string(50, 'x')}, 1},
  };
  for (const Case& c : kCases) {
    const std::string raw = testkit::extended_record(c.lines);  // the lines are views into it
    const ExtendedRecord r = decode_extended_record(bytes_of<kExtendedRecordSize>(raw));
    // Fatal on a mismatch, since the loop below indexes lines() up to want.
    ASSERT_EQ(r.lines().size(), c.want);
    for (std::size_t i = 0; i < c.want; ++i) EXPECT_EQ(r.lines()[i], c.lines[i]);
  }
}

}  // namespace
}  // namespace records
