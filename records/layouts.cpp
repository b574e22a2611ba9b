/*
 * Turns the raw bytes of one record into its fields at fixed offsets. The spans have their
 * record's size in their type, so the constant offsets stay inside it and no decoder has a failure
 * to report. Numbers are put together byte by byte, which makes the result independent of the
 * host's byte order and alignment.
 */
#include "records/layouts.h"

#include "records/length_prefixed.h"

namespace records {
namespace {

std::uint8_t read_u8(std::span<const std::byte> raw, std::size_t at) {
  return std::to_integer<std::uint8_t>(raw[at]);
}

// The low byte comes first: 0x2C then 0x01 gives 0x012C, which is 300.
std::uint16_t read_u16_le(std::span<const std::byte> raw, std::size_t at) {
  return static_cast<std::uint16_t>(read_u8(raw, at) | (read_u8(raw, at + 1) << 8));
}

std::uint32_t read_u32_le(std::span<const std::byte> raw, std::size_t at) {
  return std::uint32_t{read_u8(raw, at)} | (std::uint32_t{read_u8(raw, at + 1)} << 8) |
         (std::uint32_t{read_u8(raw, at + 2)} << 16) | (std::uint32_t{read_u8(raw, at + 3)} << 24);
}

}  // namespace

AreaRecord decode_area_record(std::span<const std::byte, kAreaRecordSize> raw) {
  AreaRecord area;
  decode_area_record(raw, area);
  return area;
}

void decode_area_record(std::span<const std::byte, kAreaRecordSize> raw, AreaRecord& into) {
  into.area_name.assign(length_prefixed_view(raw.subspan(0, kAreaNameCapacity + 1)));
  // The field's 196 bytes from 41 on end exactly at the record's 237, so a larger capacity would
  // reach past it.
  into.dir_name.assign(length_prefixed_view(raw.subspan(41, kDirNameCapacity + 1)));
}

FileRecord decode_file_record(std::span<const std::byte, kFileRecordSize> raw) {
  return {.file_name = length_prefixed_view(raw.subspan(0, kFileNameCapacity + 1)),
          .description = length_prefixed_view(raw.subspan(13, kDescriptionCapacity + 1)),
          .last_block_bytes = read_u8(raw, 78),
          .block_count = read_u16_le(raw, 79),
          .extended_index = read_u32_le(raw, 131)};
}

ExtendedRecord decode_extended_record(std::span<const std::byte, kExtendedRecordSize> raw) {
  ExtendedRecord record;
  constexpr std::size_t kLineSize = kExtendedLineCapacity + 1;
  for (std::size_t i = 0; i < kExtendedLineCount; ++i) {
    const std::string_view line = length_prefixed_view(raw.subspan(i * kLineSize, kLineSize));
    if (line.empty()) break;  // the first empty line ends the description
    record.add_line(line);
  }
  return record;
}

}  // namespace records
