// Writing one file area's section of the listing while the console counts its records.
#pragma once

#include <string>
#include <string_view>

#include "host/file.h"
#include "console/console.h"
#include "records/record_file.h"

namespace lister {

/// The listing being written: text gathers in a buffer and goes to the file in large
/// writes. The first failed write is remembered and everything after it is dropped, so the
/// run can tell the sysop that the listing is incomplete.
class ListingStream {
 public:
  explicit ListingStream(host::File file) : file_(std::move(file)) { buffer_.reserve(kFlushSize + 1024); }

  /// Where callers append whole lines; `wrote` then hands a full buffer to the file.
  std::string& buffer() { return buffer_; }
  void wrote() {
    if (buffer_.size() >= kFlushSize) flush();
  }

  /// Writes what the buffer holds; the DOS error number of the first failed write, else 0.
  int flush();
  /// Flushes and closes the file; the first failure of either, else 0.
  int close();
  /// The first write failure so far, else 0.
  int error() const { return error_; }

  host::File& file() { return file_; }

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;
  host::File file_;
  std::string buffer_;
  int error_ = 0;
};

/// Appends the section of one area to the listing: the framed title with `area_name`, the
/// column header, a line for each record 1 to record_count - 1 of `dir_file` (record 0 is the
/// BBS's own) with its extended lines from `extended_file`, and the totals. For each record
/// the console shows its number at column 42 of the cursor's row. Closes nothing.
void write_area_section(ListingStream& listing, std::string_view area_name, records::RecordFile& dir_file,
                        records::RecordFile& extended_file, console::Console& console);

}  // namespace lister
