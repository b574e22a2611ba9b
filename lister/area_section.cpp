#include "lister/area_section.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "lister/listing_format.h"
#include "records/layouts.h"

namespace lister {
namespace {

constexpr int kCounterColumn = 42;

// The fields of a record are read where they stand in the record's bytes rather than
// decoded into strings: a large area has hundreds of thousands of records, and the listing
// needs each text only until its line is written. Offsets as in records/layouts.h.
std::uint8_t byte_at(std::span<const std::byte> raw, std::size_t at) { return std::to_integer<std::uint8_t>(raw[at]); }

// The text of a length-prefixed field of `size` bytes at `at`: its length byte is held to
// the field's capacity, and a zero byte ends the text, as the lister has always shown it.
std::string_view field_text(std::span<const std::byte> raw, std::size_t at, std::size_t size) {
  const std::size_t length = std::min<std::size_t>(byte_at(raw, at), size - 1);
  const std::string_view text(reinterpret_cast<const char*>(raw.data() + at + 1), length);
  return text.substr(0, text.find('\0'));
}

std::uint32_t u16_at(std::span<const std::byte> raw, std::size_t at) {
  return std::uint32_t{byte_at(raw, at)} | (std::uint32_t{byte_at(raw, at + 1)} << 8);
}

std::uint32_t u32_at(std::span<const std::byte> raw, std::size_t at) {
  return std::uint32_t{byte_at(raw, at)} | (std::uint32_t{byte_at(raw, at + 1)} << 8) |
         (std::uint32_t{byte_at(raw, at + 2)} << 16) | (std::uint32_t{byte_at(raw, at + 3)} << 24);
}

void append_extended_lines(std::string& out, std::span<const std::byte> raw) {
  constexpr std::size_t kLineSize = records::kExtendedLineCapacity + 1;
  for (std::size_t line = 0; line < records::kExtendedLineCount; ++line) {
    const std::size_t at = line * kLineSize;
    // The first line whose length byte is 0 ends the description, whatever follows it.
    if (byte_at(raw, at) == 0) break;
    append_extended_line(out, field_text(raw, at, kLineSize));
  }
}

void show_counter(Console& console, std::uint32_t record_number) {
  console.move_cursor(kCounterColumn, console.cursor_row());
  console.set_attribute(kLightRed);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, record_number).ptr;
  console.print(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

int ListingStream::flush() {
  if (!buffer_.empty() && error_ == 0) error_ = file_.write(buffer_);
  buffer_.clear();
  return error_;
}

int ListingStream::close() {
  flush();
  const int closed = file_.close();
  if (error_ == 0) error_ = closed;
  return error_;
}

void write_area_section(ListingStream& listing, std::string_view area_name, records::RecordFile& dir_file,
                        records::RecordFile& extended_file, Console& console) {
  std::string& out = listing.buffer();
  append_section_head(out, area_name);
  listing.wrote();

  std::array<std::byte, records::kFileRecordSize> file_raw{};
  std::array<std::byte, records::kExtendedRecordSize> extended_raw{};
  std::uint64_t byte_total = 0;
  std::uint32_t file_count = 0;
  // Taken once: records that the BBS adds while the area is listed wait for the next run.
  const std::uint32_t record_count = dir_file.record_count();
  for (std::uint32_t r = 1; r < record_count; ++r) {
    // r lies below the count taken above, so only a file that the BBS shortened meanwhile
    // reads short; the records it no longer holds are not listed.
    if (dir_file.read_record(r, file_raw) < file_raw.size()) break;
    show_counter(console, r);

    const std::span<const std::byte> raw(file_raw);
    // file_size: whole 128-byte blocks (u16 at 79) plus the last block's bytes (u8 at 78).
    const std::uint32_t file_size = u16_at(raw, 79) * 128u + byte_at(raw, 78);
    append_file_line(out, field_text(raw, 0, records::kFileNameCapacity + 1), file_size,
                     field_text(raw, 13, records::kDescriptionCapacity + 1));
    byte_total += file_size;
    ++file_count;

    const std::uint32_t extended_index = u32_at(raw, 131);
    // An index that names no complete record of EXTENDED.DAT gives no extended lines:
    // a half record at its end, or bytes left from another file, are not this file's.
    if (extended_index != records::kNoExtendedDescription &&
        extended_file.read_record(extended_index, extended_raw) == extended_raw.size()) {
      append_extended_lines(out, extended_raw);
    }
    listing.wrote();
  }

  append_rule_line(out);
  append_totals_line(out, byte_total, file_count);
  listing.wrote();
}

}  // namespace lister
