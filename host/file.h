// Files as both programs use them: data files opened whole and read at byte offsets, text
// files read from the start, and output files written from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/file_identity.h"
#include "host/result.h"

namespace host {

/// What an open of an existing file asks for.
enum class Access {
  read_only,   // reading only; other programs may go on writing the file
  read_write,  // reading and writing requested, so a file that may not be written fails
};

/// What a read brought: the bytes that arrived and, when the host reported a failure,
/// its DOS error number.
struct ReadResult {
  std::size_t bytes = 0;
  int error = 0;
};

/// One open file, closed when it goes out of scope. Paths are BBS paths (see paths.h).
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  /// Opens an existing file; never creates or changes one. A folder in its place is
  /// "access denied", as it is on DOS; so is anything but a regular file for reading and
  /// writing. For reading only, a pipe, FIFO or terminal opens too on POSIX hosts
  /// (/dev/stdin, a shell's process substitution), to be read in order with `read`.
  static Result<File> open_existing(std::string_view dos_path, Access access);

  /// Opens a file for writing, creating it when it is missing and emptying it when it
  /// exists.
  static Result<File> create(std::string_view dos_path);

  /// Opens a file for writing without emptying it, creating it when it is missing; the
  /// caller empties it with `truncate` once it is sure it wants to replace it.
  static Result<File> open_for_writing(std::string_view dos_path);

  bool is_open() const { return fd_ >= 0; }

  /// Reads up to `out.size()` bytes at `offset` with one positioned read.
  ReadResult read_at(std::uint64_t offset, std::span<std::byte> out) const;

  /// Reads up to `out.size()` bytes from the current position and moves past them.
  ReadResult read(std::span<std::byte> out);

  /// The file's length in bytes now, or 0 when the host cannot tell.
  std::uint64_t size() const;

  /// Writes all of `bytes` at the current position; 0 on success, else a DOS error number
  /// (101 when fewer bytes reached the disk than were written).
  int write(std::span<const std::byte> bytes);
  int write(std::string_view text);

  /// Empties the file and moves to its start; 0 or a DOS error number.
  int truncate();

  /// Closes the file; 0 or the DOS error number of a failed close.
  int close();

  /// The file this is, for telling an output from the inputs; nothing when closed.
  std::optional<FileId> id() const;

 private:
  File(int fd, std::string host_path) : fd_(fd), host_path_(std::move(host_path)) {}
  int fd_ = -1;
  std::string host_path_;  // for the read faults of tests
};

/// For tests, the place where a read failure is made up: while set, every read of a file
/// asks `fault` with the file's host path and the read's offset (0 for reads from the
/// current position), and fails with the DOS error number it returns unless that is 0.
using ReadFault = int (*)(std::string_view host_path, std::uint64_t offset);
void set_read_fault(ReadFault fault);

}  // namespace host
