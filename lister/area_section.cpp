#include "lister/area_section.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "lister/listing_format.h"
#include "records/layouts.h"

namespace lister {
namespace {

constexpr int kCounterColumn = 42;

void append_extended_lines(std::string& out, std::span<const std::byte, records::kExtendedRecordSize> raw) {
  const records::ExtendedRecord extended = records::decode_extended_record(raw);
  for (const std::string_view line : extended.lines()) {
    append_extended_line(out, shown_text(line));
  }
}

void show_counter(console::Console& console, std::uint32_t record_number) {
  console.move_cursor(kCounterColumn, console.cursor_row());
  console.set_attribute(console::kLightRed);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, record_number).ptr;
  console.print(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

SectionEnd write_area_section(host::Writer& listing, std::string_view area_name, records::RecordFile& dir_file,
                              records::RecordFile& extended_file, console::Console& console) {
  listing.append([&](std::string& out) { append_section_head(out, area_name); });

  std::array<std::byte, records::kFileRecordSize> file_raw{};
  std::array<std::byte, records::kExtendedRecordSize> extended_raw{};
  std::uint64_t byte_total = 0;
  std::uint32_t file_count = 0;
  // Taken once: records that the BBS adds while the area is listed wait for the next run.
  const std::uint32_t record_count = dir_file.record_count();
  for (std::uint32_t r = 1; r < record_count; ++r) {
    // r lies below the count taken above, so only a file that the BBS shortened meanwhile
    // reads short; the records it no longer holds are not listed.
    const records::RecordRead got = dir_file.read_record(r, file_raw);
    if (got.failed()) return SectionEnd::dir_read_failed;
    if (!got.whole()) break;
    show_counter(console, r);

    const records::FileRecord file = records::decode_file_record(file_raw);
    byte_total += file.file_size();
    ++file_count;

    // An index that names no complete record of EXTENDED.DAT gives no extended lines:
    // a half record at its end, or bytes left from another file, are not this file's.
    bool has_extended_lines = false;
    if (file.has_extended_description()) {
      const records::RecordRead extended = extended_file.read_record(file.extended_index, extended_raw);
      if (extended.failed()) return SectionEnd::extended_read_failed;
      has_extended_lines = extended.whole();
    }
    listing.append([&](std::string& out) {
      append_file_line(out, shown_text(file.file_name), file.file_size(), shown_text(file.description));
      if (has_extended_lines) append_extended_lines(out, extended_raw);
    });
  }

  listing.append([&](std::string& out) {
    append_rule_line(out);
    append_totals_line(out, byte_total, file_count);
  });
  return SectionEnd::complete;
}

}  // namespace lister
