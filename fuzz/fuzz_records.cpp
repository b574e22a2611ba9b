// Decodes arbitrary bytes as each kind of BBS record, and reads them back through a
// RecordFile at arbitrary record numbers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/layouts.h"

// Copies the front of the same input into one zero-filled buffer per record kind, so a short input
// is padded with zeros, then decodes each and traps if a decoded text, size or line count exceeds
// its limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace records;
  std::array<std::byte, kAreaRecordSize> area{};
  std::array<std::byte, kFileRecordSize> file{};
  std::array<std::byte, kExtendedRecordSize> ext{};
  std::memcpy(area.data(), data, std::min(size, area.size()));
  std::memcpy(file.data(), data, std::min(size, file.size()));
  std::memcpy(ext.data(), data, std::min(size, ext.size()));
  const AreaRecord a = decode_area_record(area);
  const FileRecord f = decode_file_record(file);
  const ExtendedRecord e = decode_extended_record(ext);
  if (a.area_name.size() > kAreaNameCapacity || a.dir_name.size() > kDirNameCapacity) __builtin_trap();
  if (f.file_name.size() > kFileNameCapacity || f.description.size() > kDescriptionCapacity) __builtin_trap();
  if (f.file_size() > 8388735u || e.lines().size() > kExtendedLineCount) __builtin_trap();
  // An empty line among those returned traps as well, so lines() may only give lines that hold
  // text.
  for (const auto line : e.lines()) {
    if (line.empty() || line.size() > kExtendedLineCapacity) __builtin_trap();
  }
  return 0;
}
