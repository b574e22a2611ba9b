#include "host/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos_error.h"

namespace host::posix {

int open_fd(const std::string& host_path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(host_path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int close_fd(FileSystem& fs, int fd, const std::string& host_path) {
  const int refused = fs.refuses(FileCall::close, host_path);
  const int err = ::close(fd) != 0 && errno != EINTR ? errno : 0;
  return refused != 0 ? refused : err;
}

int dos_error_for_path(int err, const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
  struct stat st {};
  const bool folder_exists = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return posix::dos_error_from_errno(err, (err == ENOENT || err == ENAMETOOLONG) && folder_exists);
}

int write_fully(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return posix::dos_error_from_errno(errno, true);
    }
    if (n == 0) return kDiskFull;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

bool read_urandom(std::span<unsigned char> out) {
  const int fd = open_fd("/dev/urandom", O_RDONLY);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == out.size();
}

SignalsHeld::SignalsHeld(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : signals) sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::SignalsHeld(const sigset_t& signals) { ::sigprocmask(SIG_BLOCK, &signals, &before_); }

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace host::posix
