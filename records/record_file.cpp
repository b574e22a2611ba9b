/*
 * Reads fixed-size records by turning a record number into a byte offset. read_record also moves
 * the position that at_end compares with the file's size, while read_records leaves it alone.
 */
#include "records/record_file.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace records {

host::Result<RecordFile> RecordFile::open(std::string_view dos_path, std::size_t record_size, host::FileSystem& fs) {
  assert(record_size > 0);
  host::Result<host::File> file = host::File::open_existing(dos_path, host::Access::at_offsets, fs);
  if (!file) return host::Result<RecordFile>::failure_of(file);
  return RecordFile(std::move(file).value(), record_size);
}

std::uint32_t RecordFile::count_of(std::uint64_t bytes, std::size_t record_size) {
  const std::uint64_t count = bytes / record_size;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

RecordRead RecordFile::read_record(std::uint32_t n, std::span<std::byte> out) {
  assert(out.size() == record_size_);
  const std::uint64_t offset = std::uint64_t{n} * record_size_;
  const host::ReadResult got = file_.read_at(offset, out.first(record_size_));
  position_ = offset + got.bytes;
  // The error is looked at first, so a failed read is not taken for the file's end. In a 300-byte
  // file of 146-byte records, record 2 starts at 292 and brings 8 bytes (partial), and record 3
  // starts at 438 and brings none (end).
  if (got.error != 0) return {RecordRead::Status::failed, got.error};
  if (got.bytes == 0) return {RecordRead::Status::end, 0};
  if (got.bytes < record_size_) return {RecordRead::Status::partial, 0};
  return {};
}

host::ReadResult RecordFile::read_records(std::uint32_t first, std::span<std::byte> out) const {
  assert(out.size() % record_size_ == 0);
  return file_.read_at(std::uint64_t{first} * record_size_, out);
}

bool RecordFile::at_end() const { return position_ >= file_.size(); }

}  // namespace records
