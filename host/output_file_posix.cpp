// Whole-file replacement on POSIX: a new file in the target's folder, fsync, fchmod, and a
// rename over the target.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/dos_error.h"
#include "host/ending.h"
#include "host/output_file.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {
namespace {

// The new files not yet in place, removed by the ending signals' action. A slot's path is
// written whole before the slot is marked used, so the handler never sees half a path.
constexpr int kSlots = 4;
constexpr std::size_t kPathBytes = 4096;
char g_pending[kSlots][kPathBytes];
std::atomic<bool> g_used[kSlots];

void remove_pending_outputs() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) ::unlink(g_pending[i]);
  }
}

int take_slot(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) continue;
    std::memcpy(g_pending[i], path.c_str(), path.size() + 1);
    g_used[i].store(true);
    add_ending_action(remove_pending_outputs);
    return i;
  }
  return -1;
}

void free_slot(int slot) {
  if (slot < 0) return;
  g_used[slot].store(false);
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) return;
  }
  remove_ending_action(remove_pending_outputs);
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path leads to through its symbolic links, which need not exist.
std::string followed(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char link[kPathBytes];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return path;
    std::string to(link, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (to[0] != '/' && slash != std::string::npos) to = path.substr(0, slash + 1) + to;
    path = std::move(to);
  }
  return path;  // a loop of links: opening it fails the way it should
}

std::string new_path_for(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + base + ".partial";
}

bool folder_refuses(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Opens the new file beside the target for this run alone. A lock tells a run that is
// writing it from one that was killed: the system drops the lock with its owner, and the
// name is taken over. A file that another run put in place meanwhile is not ours to empty.
int open_new_file(const std::string& path, int& err) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = posix::open_fd(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
      err = errno;
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      err = EACCES;  // another run is rebuilding the same target now
      return -1;
    }
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        err = EACCES;
        return -1;
      }
      if (::ftruncate(fd, 0) != 0) {
        err = errno;
        ::close(fd);
        return -1;
      }
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    ::close(fd);
  }
  err = EACCES;
  return -1;
}

}  // namespace

Result<OutputFile> OutputFile::begin(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<OutputFile>::failure(kPathNotFound);
  if (dos_path.empty()) return Result<OutputFile>::failure(kFileNotFound);
  // A file that grows past the process's limit fails its write like a full disk instead
  // of ending the program before its new file can be removed.
  ::signal(SIGXFSZ, SIG_IGN);

  OutputFile out;
  out.target_path_ = followed(resolve_dos_path(dos_path));
  struct stat st {};
  const bool exists = ::stat(out.target_path_.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Result<OutputFile>::failure(kAccessDenied);
    out.target_ = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // A target that may not be written is not replaced either: marking a file read-only
    // protects it, as on DOS.
    if (::faccessat(AT_FDCWD, out.target_path_.c_str(), W_OK, AT_EACCESS) != 0) {
      return Result<OutputFile>::failure(posix::dos_error_for_path(errno, out.target_path_));
    }
  }

  if (!exists || S_ISREG(st.st_mode)) {
    out.new_path_ = new_path_for(out.target_path_);
    int err = 0;
    {
      // No ending signal between making the new file and registering its removal, or
      // the program could end with the file on the disk and nobody to remove it.
      const posix::SignalsHeld held({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
      out.fd_ = open_new_file(out.new_path_, err);
      if (out.fd_ >= 0) out.slot_ = take_slot(out.new_path_);
    }
    if (out.fd_ >= 0) {
      out.mode_ = Mode::replace;
      if (exists) {
        // The owner where the host allows it (root replacing a sysop's file), and the
        // permission bits always.
        if (::fchown(out.fd_, st.st_uid, st.st_gid) != 0) (void)!::fchown(out.fd_, static_cast<uid_t>(-1), st.st_gid);
        ::fchmod(out.fd_, st.st_mode & 07777);
      }
      return out;
    }
    out.new_path_.clear();
    if (!exists || !folder_refuses(err)) return Result<OutputFile>::failure(posix::dos_error_for_path(err, out.target_path_));
  }

  // In place: a device or FIFO, or a writable file in a folder that takes no new file.
  out.fd_ = posix::open_fd(out.target_path_, O_WRONLY);
  if (out.fd_ < 0) return Result<OutputFile>::failure(posix::dos_error_for_path(errno, out.target_path_));
  out.mode_ = Mode::in_place;
  out.emptied_ = !S_ISREG(st.st_mode);  // a device has nothing to empty
  return out;
}

int OutputFile::write(std::span<const std::byte> bytes) {
  if (fd_ < 0) return kAccessDenied;
  if (!emptied_) {
    if (::ftruncate(fd_, 0) != 0) return posix::dos_error_from_errno(errno, true);
    emptied_ = true;
  }
  return posix::write_fully(fd_, bytes);
}

int OutputFile::commit() {
  if (fd_ < 0) return mode_ == Mode::stream ? 0 : kAccessDenied;
  if (mode_ == Mode::stream) {
    fd_ = -1;
    return 0;
  }
  if (mode_ == Mode::in_place) {
    int err = 0;
    if (!emptied_ && ::ftruncate(fd_, 0) != 0) err = posix::dos_error_from_errno(errno, true);
    // A device or FIFO cannot be synced, and needs not be.
    if (err == 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) err = posix::dos_error_from_errno(errno, true);
    if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = posix::dos_error_from_errno(errno, true);
    fd_ = -1;
    return err;
  }
  // Every byte on the disk before the name changes, so a crash after the rename cannot
  // leave an empty listing under the old name.
  if (::fsync(fd_) != 0) {
    const int err = posix::dos_error_from_errno(errno, true);
    discard();
    return err;
  }
  if (::rename(new_path_.c_str(), target_path_.c_str()) != 0) {
    const int err = posix::dos_error_for_path(errno, target_path_);
    discard();
    return err;
  }
  new_path_.clear();
  release();
  // The rename itself reaches the disk with the folder.
  const int folder = posix::open_fd(folder_of(target_path_), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

void OutputFile::discard() {
  if (mode_ == Mode::stream) {
    fd_ = -1;
    return;
  }
  if (!new_path_.empty()) {
    ::unlink(new_path_.c_str());
    new_path_.clear();
  }
  release();
}

void OutputFile::release() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with it
  fd_ = -1;
  free_slot(slot_);
  slot_ = -1;
}

}  // namespace host
