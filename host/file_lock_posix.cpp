/*
 * Holds the lock as an flock on an open descriptor, kept until release() closes it. A missing file
 * is created empty, so there is always something to lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/file_lock.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {

Result<FileLock> FileLock::acquire(std::string_view dos_path) {
  const std::string path = resolve_dos_path(dos_path);
  const int fd = posix::open_fd(path, O_RDONLY | O_CREAT, 0644);
  if (fd < 0) {
    const int err = errno;
    return Result<FileLock>::failure(posix::dos_error_for_path(err, path), {path, std::strerror(err)});
  }
  while (::flock(fd, LOCK_EX) != 0) {
    // A signal broke off the wait, not the lock: wait again.
    if (errno == EINTR) continue;
    // Saved first, as close may change errno.
    const int err = errno;
    ::close(fd);
    return Result<FileLock>::failure(posix::dos_error_from_errno(err, true), {path, std::strerror(err)});
  }
  return FileLock(fd);
}

void FileLock::release() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));  // the lock goes with it
  handle_ = kNone;
}

}  // namespace host
