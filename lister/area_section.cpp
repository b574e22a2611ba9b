#include "lister/area_section.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>

#include "lister/listing_format.h"
#include "lister/listing_output.h"
#include "records/layouts.h"

namespace lister {
namespace {

constexpr int kCounterColumn = 42;

// The texts of the extended lines, viewing `raw`, into `lines`; their count.
std::size_t shown_extended_lines(std::span<const std::byte, records::kExtendedRecordSize> raw,
                                 std::array<std::string_view, records::kExtendedLineCount>& lines) {
  const records::ExtendedRecord extended = records::decode_extended_record(raw);
  std::size_t count = 0;
  for (const std::string_view line : extended.lines()) lines[count++] = shown_text(line);
  return count;
}

void show_counter(console::Console& console, std::uint32_t record_number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, record_number).ptr;
  console.print_at(kCounterColumn, console::kLightRed, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

SectionEnd write_area_files(records::RecordFile& dir_file, records::RecordFile& extended_file,
                            console::Console& console, publish::Outputs& outputs, const FirstSeenOf& first_seen) {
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
    if (got.failed()) {
      outputs.end_area({.bytes = byte_total, .files = file_count});
      return SectionEnd::dir_read_failed;
    }
    if (!got.whole()) break;
    show_counter(console, r);

    const records::FileRecord file = records::decode_file_record(file_raw);
    byte_total += file.file_size();
    ++file_count;

    // An index that names no complete record of EXTENDED.DAT gives no extended lines:
    // a half record at its end, or bytes left from another file, are not this file's.
    std::array<std::string_view, records::kExtendedLineCount> extended_lines{};
    std::size_t extended_count = 0;
    if (file.has_extended_description()) {
      const records::RecordRead extended = extended_file.read_record(file.extended_index, extended_raw);
      if (extended.failed()) {
        outputs.end_area({.bytes = byte_total, .files = file_count});
        return SectionEnd::extended_read_failed;
      }
      if (extended.whole()) extended_count = shown_extended_lines(extended_raw, extended_lines);
    }
    publish::ListedFile listed = {.name = shown_text(file.file_name),
                                  .size = file.file_size(),
                                  .description = shown_text(file.description),
                                  .extended = std::span(extended_lines).first(extended_count)};
    if (first_seen) listed.seen = first_seen(listed.name, listed.size);
    outputs.add_file(listed);
  }
  outputs.end_area({.bytes = byte_total, .files = file_count});
  return SectionEnd::complete;
}

SectionEnd write_area_section(host::Writer& listing, std::string_view area_name, records::RecordFile& dir_file,
                              records::RecordFile& extended_file, console::Console& console) {
  publish::WriterOut out(listing);
  publish::Outputs outputs;
  outputs.add(std::make_unique<ListingOutput>(out));
  outputs.begin_area({.number = 0, .name = area_name, .dir_file = {}});
  return write_area_files(dir_file, extended_file, console, outputs);
}

}  // namespace lister
