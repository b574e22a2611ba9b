// The calls of posix_host.h that Linux has of its own.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/posix_host.h"

namespace host::posix {

bool random_bytes(std::span<unsigned char> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // The fallback fills `out` again from its start, so bytes already got are simply overwritten.
    if (n <= 0) return read_urandom(out);
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void start_writeback(int fd, off_t offset, off_t length) {
  ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int reserve_room(int fd, off_t size) {
  // fallocate rejects a length of 0 with EINVAL, so an empty file is answered first, as a success
  // with nothing to reserve.
  if (size <= 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
  // A file system that cannot reserve (tmpfs of old, ext2, NFSv3, some FUSE ones).
  return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? EOPNOTSUPP : errno;
}

int open_leaving_access_time(const std::string& host_path, int flags) {
  // Read by the threads of a run at any time; a stale answer costs one refused open.
  static std::atomic<bool> refused{false};
  if (!refused.load(std::memory_order_relaxed)) {
    const int fd = open_fd(host_path, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    refused.store(true, std::memory_order_relaxed);
  }
  return open_fd(host_path, flags);
}

ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset) {
#if defined(__LP64__) && defined(SYS_pread64)
  // Taken only where a long has 64 bits, so the offset fits one argument; syscall sets errno and
  // returns -1 as pread does.
  return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, size, offset));
#else
  return ::pread(fd, buffer, size, offset);
#endif
}

int exchange_names(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
#else
  return ENOSYS;
#endif
}

}  // namespace host::posix
