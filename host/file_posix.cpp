#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/dos_error.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {
namespace {

template <class T = File>
Result<T> failed(int err, const std::string& path) {
  return Result<T>::failure(posix::dos_error_for_path(err, path), {path, std::strerror(err)});
}

}  // namespace

Result<File> File::open_existing(std::string_view dos_path, Access access, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<File>::failure(kFileNotFound);
  // O_NONBLOCK keeps a FIFO in the place of a data file from hanging the open. On a
  // regular file the flag changes nothing, so it stays set.
  const int flags = O_RDONLY | O_NONBLOCK;
  // Most names are spelt as they stand on the disk: the open itself tells, and only a name
  // it does not find is looked up case-blind.
  std::string path = posix::host_spelling(dos_path);
  const auto open = [&] {
    return posix::through(fs, FileCall::open, path, [&] { return posix::open_leaving_access_time(path, flags); });
  };
  int fd = open();
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    path = resolve_dos_path(dos_path);
    fd = open();
  }
  if (fd < 0) return failed(errno, path);
  struct stat st {};
  if (posix::through(fs, FileCall::inspect, path, [&] { return ::fstat(fd, &st); }) != 0) {
    const int err = errno;
    ::close(fd);
    return failed(err, path);
  }
  const FileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  File file(fs, fd, path, static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size), id);
  // What is read in order may also come from a pipe, a FIFO or a terminal (/dev/stdin, a
  // shell's process substitution); records are read where they stand, in a regular file.
  // A folder is refused either way, as DOS refuses it.
  if (S_ISDIR(st.st_mode)) return Result<File>::failure(kAccessDenied, {path, std::strerror(EISDIR)});
  if (!S_ISREG(st.st_mode) && access != Access::in_order) {
    return Result<File>::failure(kAccessDenied, {path, "not a regular file"});
  }
  return file;
}

Result<FileFacts> measure_existing(std::string_view dos_path, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<FileFacts>::failure(kFileNotFound);
  std::string path = posix::host_spelling(dos_path);
  struct stat st {};
  const auto look = [&] {
    return posix::through(fs, FileCall::inspect, path, [&] { return ::stat(path.c_str(), &st); });
  };
  int looked = look();
  if (looked != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    path = resolve_dos_path(dos_path);
    looked = look();
  }
  if (looked != 0) return failed<FileFacts>(errno, path);
  if (S_ISDIR(st.st_mode)) return Result<FileFacts>::failure(kAccessDenied, {path, std::strerror(EISDIR)});
  if (!S_ISREG(st.st_mode)) return Result<FileFacts>::failure(kAccessDenied, {path, "not a regular file"});
  // Whether an open for reading would be granted, judged as the open itself would be.
  const auto readable = [&] { return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS); };
  if (posix::through(fs, FileCall::inspect, path, readable) != 0) return failed<FileFacts>(errno, path);
  return FileFacts{static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size),
                   {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

ReadResult File::read_at(std::uint64_t offset, std::span<std::byte> out) const {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return {};
  ssize_t n;
  do {
    n = posix::through(*fs_, FileCall::read, host_path_,
                       [&] { return posix::read_at(fd_, out.data(), out.size(), static_cast<off_t>(offset)); });
  } while (n < 0 && errno == EINTR);
  // A pipe or FIFO has no offsets: it is no data file.
  if (n < 0) {
    const int err = errno;
    failure_reason_ = err == ESPIPE ? "a pipe, not a file that can be read at offsets" : std::strerror(err);
    return {0, err == ESPIPE ? kAccessDenied : posix::dos_error_from_errno(err, true)};
  }
  return {static_cast<std::size_t>(n), 0};
}

ReadResult File::read(std::span<std::byte> out) {
  // Opened without waiting, a pipe or terminal may have nothing yet (EAGAIN), and a FIFO
  // no writer yet (an end of input at once): both are waited for here, as a blocking open
  // and read would. A FIFO whose writer has come and gone says so at once.
  bool waited_at_end = false;
  for (;;) {
    const ssize_t n =
        posix::through(*fs_, FileCall::read, host_path_, [&] { return ::read(fd_, out.data(), out.size()); });
    if (n > 0) return {static_cast<std::size_t>(n), 0};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      const int err = errno;
      failure_reason_ = std::strerror(err);
      return {0, posix::dos_error_from_errno(err, true)};
    }
    if (n == 0) {
      struct stat st {};
      if (waited_at_end || ::fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) return {0, 0};
      waited_at_end = true;
    }
    pollfd ready{fd_, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {}
  }
}

int File::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  const int err = posix::close_fd(*fs_, fd, host_path_);
  return err != 0 ? posix::dos_error_from_errno(err, true) : 0;
}

}  // namespace host
