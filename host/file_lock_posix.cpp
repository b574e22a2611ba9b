#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/dos_error.h"
#include "host/file_lock.h"
#include "host/output_check.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {

namespace {

constexpr const char* kNoRegularFile = "it is no regular file, which a lock must be: remove it or choose another --state";

}  // namespace

Result<FileLock> FileLock::acquire(std::string_view dos_path, const std::function<void()>& before_waiting) {
  const std::string path = resolve_dos_path(dos_path);
  // Not held up at the open, as it would be at a FIFO with no writer.
  const int fd = posix::open_fd(path, O_RDONLY | O_CREAT | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int err = errno;
    return Result<FileLock>::failure(posix::dos_error_for_path(err, path), {path, std::strerror(err)});
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Result<FileLock>::failure(kAccessDenied, {path, kNoRegularFile});
  }
  // Asked without waiting first, so that a wait is known before it begins.
  int how = LOCK_EX | LOCK_NB;
  while (::flock(fd, how) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && how != LOCK_EX) {
      how = LOCK_EX;
      if (before_waiting) before_waiting();
      continue;
    }
    const int err = errno;
    ::close(fd);
    return Result<FileLock>::failure(posix::dos_error_from_errno(err, true), {path, std::strerror(err)});
  }
  return FileLock(fd);
}

Result<bool> FileLock::check(std::string_view dos_path) {
  const std::string path = resolve_dos_path(dos_path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Result<bool>::failure(kAccessDenied, {path, kNoRegularFile});
  }
  return check_output(dos_path);
}

void FileLock::release() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));  // the lock goes with it
  handle_ = kNone;
}

}  // namespace host
