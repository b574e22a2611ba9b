// The BBS records both programs read, decoded field by field from their bytes.
//
// AreaRecord, one record of FBASES.DAT, 237 bytes:
//   0   41     area_name  length-prefixed, capacity 40
//   41  1+L    dir_name   length-prefixed, base name of the area's .DIR file; runs at most
//                         to the end of the record (capacity 195)
//   the bytes after dir_name's text are the BBS's own and are not read.
//
// FileRecord, one record of an area's .DIR file, 146 bytes:
//   0   13     file_name         length-prefixed, capacity 12
//   13  65     description       length-prefixed, capacity 64
//   78  1      last_block_bytes  u8
//   79  2      block_count       u16 little-endian, 128-byte blocks
//   81  50     (not read)
//   131 4      extended_index    u32 little-endian, record in EXTENDED.DAT; 0xFFFFFFFF none
//   135 11     (not read)
//
// ExtendedRecord, one record of EXTENDED.DAT, 204 bytes: four length-prefixed lines of 51
// bytes each (capacity 50) at 0, 51, 102 and 153.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <array>
#include <string>
#include <string_view>

namespace records {

inline constexpr std::size_t kAreaRecordSize = 237;
inline constexpr std::size_t kFileRecordSize = 146;
inline constexpr std::size_t kExtendedRecordSize = 204;

inline constexpr std::size_t kAreaNameCapacity = 40;
inline constexpr std::size_t kDirNameCapacity = 195;
inline constexpr std::size_t kFileNameCapacity = 12;
inline constexpr std::size_t kDescriptionCapacity = 64;
inline constexpr std::size_t kExtendedLineCapacity = 50;
inline constexpr std::size_t kExtendedLineCount = 4;

inline constexpr std::uint32_t kNoExtendedDescription = 0xFFFFFFFF;

struct AreaRecord {
  std::string area_name;
  std::string dir_name;
};

// The texts of a FileRecord and an ExtendedRecord are views into the record's bytes: a
// reader goes through hundreds of thousands of records and needs each text only until
// its line is written. They are valid while those bytes are.

struct FileRecord {
  std::string_view file_name;
  std::string_view description;
  std::uint8_t last_block_bytes = 0;
  std::uint16_t block_count = 0;
  std::uint32_t extended_index = kNoExtendedDescription;

  /// Size in bytes: whole 128-byte blocks plus the last block's byte count, added whole
  /// (the BBS's own reckoning, not (blocks - 1) * 128 + bytes). At most 8388735.
  std::uint32_t file_size() const {
    return std::uint32_t{block_count} * 128u + std::uint32_t{last_block_bytes};
  }
  bool has_extended_description() const { return extended_index != kNoExtendedDescription; }
};

class ExtendedRecord {
 public:
  /// The lines of the extended description: those before the first empty one. The span
  /// lives in the record, so a temporary record has none to give.
  std::span<const std::string_view> lines() const& { return std::span(lines_).first(count_); }
  std::span<const std::string_view> lines() const&& = delete;
  void add_line(std::string_view line) { lines_[count_++] = line; }

 private:
  std::array<std::string_view, kExtendedLineCount> lines_{};
  std::size_t count_ = 0;
};

AreaRecord decode_area_record(std::span<const std::byte, kAreaRecordSize> raw);
/// The same into `into`, whose strings keep their room: a walk over every area record
/// decodes each into one.
void decode_area_record(std::span<const std::byte, kAreaRecordSize> raw, AreaRecord& into);
FileRecord decode_file_record(std::span<const std::byte, kFileRecordSize> raw);
ExtendedRecord decode_extended_record(std::span<const std::byte, kExtendedRecordSize> raw);

}  // namespace records
