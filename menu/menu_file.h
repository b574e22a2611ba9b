// FBLIST.ANS as the build writes it: output kept in the order it is produced, through a
// modest buffer, so after a failure the file holds a beginning of that output and nothing
// that came after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/file.h"
#include "host/result.h"

namespace menu {

class MenuFile {
 public:
  /// Bytes held before they go to the file in one write.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  /// Creates the file, or empties the existing one (a case-blind match of the name).
  static host::Result<MenuFile> create(std::string_view dos_path);

  /// Adds `text` behind what was written before. Returns 0, or the DOS error number of a
  /// write that failed now or earlier: after a failure nothing more reaches the file.
  int write(std::string_view text);

  /// Sends the held bytes to the file; 0 or the DOS error number, as `write`.
  int flush();

  /// Flushes and closes; 0 or the DOS error number of the first failure (a full disk shows
  /// here at the latest).
  int close();

 private:
  explicit MenuFile(host::File file) : file_(std::move(file)) {}
  host::File file_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace menu
