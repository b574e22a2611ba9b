#include "host/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/dos_error.h"

namespace host::posix {

namespace {
constexpr int kLinkHops = 40;  // as many as the system follows itself
}  // namespace

// `path` with the symbolic links of its last part followed to the file they lead to,
// which need not exist; false (ELOOP) for links that lead on for ever, or with the errno
// of a look that fails otherwise: a link taken for the file would be replaced itself.
bool follow_links(FileSystem& fs, std::string& path, int& err) {
  for (int hops = 0; hops < kLinkHops; ++hops) {
    struct stat st {};
    if (posix::through(fs, FileCall::inspect, path, [&] { return ::lstat(path.c_str(), &st); }) != 0) {
      err = errno;
      return err == ENOENT || err == ENOTDIR;  // nothing there yet
    }
    if (!S_ISLNK(st.st_mode)) return true;
    // A /proc link tells no size; 4096 bytes hold any path the system opens.
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return true;
    link.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (link[0] != '/' && slash != std::string::npos) link = path.substr(0, slash + 1) + link;
    path = std::move(link);
  }
  err = ELOOP;
  return false;
}

std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
}


bool sticky_keeps(const std::string& folder, uid_t target_owner) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_ISVTX) == 0) return false;
  // Root passes the sticky bit, as the owners of the file and of the folder do.
  const uid_t me = ::geteuid();
  return me != 0 && me != target_owner && me != st.st_uid;
}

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
