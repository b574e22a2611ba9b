// Files as both programs read them: data files opened whole and read at byte offsets, and
// text files read from the start. Outputs are written through OutputFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/file_identity.h"
#include "host/file_system.h"
#include "host/result.h"

namespace host {

/// How an open file is to be read. Either way it is opened for reading only, and other
/// programs may go on reading and writing it (the BBS writes its data files meanwhile).
enum class Access {
  at_offsets,  // records read where they stand: a regular file only
  in_order,    // read from its start to its end: also a pipe, a FIFO or a terminal
};

/// What a read brought: the bytes that arrived and, when the host reported a failure,
/// its DOS error number.
struct ReadResult {
  std::size_t bytes = 0;
  int error = 0;
};

/// A file measured without being opened: its length and identity.
struct FileFacts {
  std::uint64_t size = 0;
  FileId id;
};

/// Measures an existing file whose length alone is needed (a .DIR file the menu counts),
/// without opening it where the host can tell without: it fails as `File::open_existing`
/// for reading at offsets would, with the same DOS error number and reason (a missing file;
/// a folder, anything but a regular file, or a file this user may not read). Every host
/// call goes through `fs`.
Result<FileFacts> measure_existing(std::string_view dos_path, FileSystem& fs = system_file_system());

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
  /// (/dev/stdin, a shell's process substitution), to be read in order with `read`. The
  /// one look at the open file that tells what it is also takes its length and identity.
  /// Every host call of the file, its reads included, goes through `fs`.
  static Result<File> open_existing(std::string_view dos_path, Access access,
                                    FileSystem& fs = system_file_system());

  /// Reads up to `out.size()` bytes at `offset` with one positioned read.
  ReadResult read_at(std::uint64_t offset, std::span<std::byte> out) const;

  /// Reads up to `out.size()` bytes from the current position and moves past them.
  ReadResult read(std::span<std::byte> out);

  /// The file's length in bytes when it was opened: a data file's record count is taken
  /// once, as its reading begins, and bytes the BBS adds later wait for the next run.
  std::uint64_t size() const { return size_; }

  /// Closes the file; 0 or the DOS error number of a failed close.
  int close();

  /// What the host told of the last failed read: the file's host path and its reason.
  FailureDetail failure() const { return {host_path_, failure_reason_}; }

  /// The file this is, for telling an output from the inputs; nothing when closed.
  std::optional<FileId> id() const { return fd_ >= 0 ? id_ : std::nullopt; }

 private:
  File(FileSystem& fs, int fd, std::string host_path, std::uint64_t size, std::optional<FileId> id)
      : fs_(&fs), fd_(fd), host_path_(std::move(host_path)), size_(size), id_(id) {}
  FileSystem* fs_ = &system_file_system();
  int fd_ = -1;
  std::string host_path_;  // what the file system is told, and the diagnostic of a failed read
  mutable std::string failure_reason_;
  std::uint64_t size_ = 0;
  std::optional<FileId> id_;
};

}  // namespace host
