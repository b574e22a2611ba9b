// A BBS data file read as numbered records of a fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/file.h"
#include "host/result.h"

namespace records {

/// What one read of a record brought: the whole record; a short one, either `partial` (the
/// file ends inside the record) or `end` (nothing: the file ends where the record would
/// begin, or before); or a failure of the host with its DOS error number.
struct RecordRead {
  enum class Status { whole, partial, end, failed };
  Status status = Status::whole;
  int error = 0;

  bool whole() const { return status == Status::whole; }
  bool failed() const { return status == Status::failed; }
};

/// One open data file of `record_size`-byte records numbered from 0. Each `read_record` is
/// one positioned read of exactly one record; nothing is cached or read ahead, so records
/// the BBS writes meanwhile are seen as they are on disk.
class RecordFile {
 public:
  /// Opens an existing file for reading only, while other programs may go on reading and
  /// writing it, as the BBS does while it runs; never creates, empties or writes one. The
  /// failure carries the DOS error number. The file is reached through `fs`.
  static host::Result<RecordFile> open(std::string_view dos_path, std::size_t record_size,
                                       host::FileSystem& fs = host::system_file_system());

  /// Whole records in the file when it was opened; a partial record at its end is not
  /// counted.
  std::uint32_t record_count() const { return count_of(file_.size(), record_size_); }

  /// Whole records of `record_size` bytes in `bytes` (at most the largest 32-bit number).
  static std::uint32_t count_of(std::uint64_t bytes, std::size_t record_size);

  /// Reads record `n` into `out` (of `record_size` bytes): whole, or short at the end of
  /// the file (then `out` holds what arrived, and what it held before after that). The read position then
  /// stands just behind the bytes read. Offsets are reckoned in 64 bits, so a number
  /// beyond the end reads short.
  RecordRead read_record(std::uint32_t n, std::span<std::byte> out);

  /// Reads the records from `first` on into `out`, as many whole ones as it holds (its size
  /// a multiple of `record_size`), in one positioned read, for a look at every record at
  /// once; the read position stays where it was. The bytes that arrived, or the failure.
  host::ReadResult read_records(std::uint32_t first, std::span<std::byte> out) const;

  /// True when the read position is at or past the end of the file as it was opened.
  bool at_end() const;

  /// The file this is, for telling an output from the inputs.
  std::optional<host::FileId> id() const { return file_.id(); }

  /// What the host told of the last failed read: the file's host path and its reason.
  host::FailureDetail failure() const { return file_.failure(); }

  void close() { file_.close(); }

 private:
  RecordFile(host::File file, std::size_t record_size) : file_(std::move(file)), record_size_(record_size) {}
  host::File file_;
  std::size_t record_size_;
  std::uint64_t position_ = 0;
};

}  // namespace records
