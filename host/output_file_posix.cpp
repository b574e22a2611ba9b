// Whole-file replacement on POSIX: a new file of the run's own beside the target, synced,
// given the target's mode and renamed over it; where that cannot be, a file in the
// temporary folder that is copied into the target at the end.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/dos_error.h"
#include "host/output_file.h"
#include "host/output_file_host.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {

namespace pending {

void remove_file(const std::byte* native_path) { ::unlink(reinterpret_cast<const char*>(native_path)); }

// A signal handler cannot be entered while a new file is made and registered: those steps
// hold the ending signals back, so nothing is needed around the removal.
EndingAction removal_action() { return remove_all; }

}  // namespace pending

namespace turns {

std::vector<std::intptr_t> take(const std::vector<std::string>& paths, FileSystem& fs) {
  struct Folder {
    FileId id;
    int fd;
    std::string path;
  };
  std::vector<Folder> folders;
  for (const std::string& path : paths) {
    const std::string folder = path.rfind('/') == std::string::npos ? "."
                               : path.rfind('/') == 0                ? "/"
                                                                     : path.substr(0, path.rfind('/'));
    const int fd =
        posix::through(fs, FileCall::open, folder, [&] { return posix::open_fd(folder, O_RDONLY | O_DIRECTORY); });
    struct stat st {};
    if (fd < 0) continue;
    if (posix::through(fs, FileCall::inspect, folder, [&] { return ::fstat(fd, &st); }) != 0) {
      ::close(fd);
      continue;
    }
    const FileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (std::any_of(folders.begin(), folders.end(), [&](const Folder& taken) { return taken.id == id; })) {
      ::close(fd);
      continue;
    }
    folders.push_back({id, fd, folder});
  }
  // In one order for every run, so two runs never wait for each other's.
  std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
    return a.id.device != b.id.device ? a.id.device < b.id.device : a.id.inode < b.id.inode;
  });
  std::vector<std::intptr_t> held;
  for (const Folder& folder : folders) {
    const auto lock = [&] { return ::flock(folder.fd, LOCK_EX); };
    while (posix::through(fs, FileCall::lock, folder.path, lock) != 0 && errno == EINTR) {
    }
    held.push_back(folder.fd);  // a folder that takes no lock (some network ones) is held all the same
  }
  return held;
}

void give_back(std::vector<std::intptr_t>& held) {
  for (const std::intptr_t fd : held) ::close(static_cast<int>(fd));
  held.clear();
}

static_assert(sizeof(sigset_t) <= 256, "the mask before fits EndingsHeld");

EndingsHeld::EndingsHeld() {
  const sigset_t endings = posix::ending_signals();
  ::pthread_sigmask(SIG_BLOCK, &endings, reinterpret_cast<sigset_t*>(before_));
}

EndingsHeld::~EndingsHeld() { ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(before_), nullptr); }

bool EndingsHeld::one_came() const {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  const sigset_t endings = posix::ending_signals();
  for (int s = 1; s < NSIG; ++s) {
    if (::sigismember(&endings, s) == 1 && ::sigismember(&pending, s) == 1) return true;
  }
  return false;
}

}  // namespace turns

namespace {

using names::is_journal_name;
using names::is_new_file_name;
using names::kSuffix;
using names::kUniqueChars;
using names::name_part;

// The scratch files that learn whether a folder swaps names: ".swap.<unique>.partial".
constexpr std::string_view kSwapPart = "swap";
constexpr std::uint64_t kSendToDiskBytes = 8 * 1024 * 1024;

std::span<const std::byte> with_zero(const std::string& path) { return std::as_bytes(std::span(path.c_str(), path.size() + 1)); }

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

FileId id_of(const struct stat& st) { return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}; }

// The longest name the folder's file system takes.
std::size_t name_limit(const std::string& folder) {
  const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// Letters and digits no one can tell in advance; nothing when the host has no source of
// them, which no host without /dev/urandom can be asked to run on.
std::optional<std::string> unique_chars() {
  unsigned char bytes[kUniqueChars];
  if (!posix::random_bytes(bytes)) return std::nullopt;
  unsigned int random[kUniqueChars];
  std::copy(std::begin(bytes), std::end(bytes), random);
  return names::unique_chars(random);
}

// Opens and locks the regular file at `path` (the very file named, no link followed) when
// no run holds its lock: a descriptor the caller closes, or -1.
int hold_if_unheld(FileSystem& fs, const std::string& path) {
  struct stat named {};
  if (posix::through(fs, FileCall::inspect, path, [&] { return ::lstat(path.c_str(), &named); }) != 0 ||
      !S_ISREG(named.st_mode)) {
    return -1;
  }
  const int fd = posix::through(fs, FileCall::open, path,
                                [&] { return posix::open_fd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK); });
  if (fd < 0) return -1;
  struct stat opened {};
  if (posix::through(fs, FileCall::inspect, path, [&] { return ::fstat(fd, &opened); }) != 0 ||
      !same_file(opened, named) ||
      posix::through(fs, FileCall::lock, path, [&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes the new file at `path` when no run holds its lock: it was left by a run that was
// killed. A file this user may not open, or that is no regular file, is left alone.
// The clean-up is a courtesy: a call of it that fails leaves the file for the next run.
void remove_if_left_over(FileSystem& fs, const std::string& path) {
  const int fd = hold_if_unheld(fs, path);
  if (fd < 0) return;
  // Held now, so its maker (if it was about to lock it) sees it gone and makes another.
  (void)posix::through(fs, FileCall::remove, path, [&] { return ::unlink(path.c_str()); });
  ::close(fd);
}

// The names in a folder that may be new files of a target (".<...>.partial"), read once
// per run for all its outputs there: a folder of thousands of names is not read once per
// output (nor once per file system it is reached through, for tests). Left-overs made by
// others after it was read wait for the next run.
std::vector<std::string>* new_file_names_in(FileSystem& fs, const std::string& folder) {
  static std::unordered_map<std::string, std::vector<std::string>> read;
  const std::string key = names::folder_key(fs, folder);
  if (const auto known = read.find(key); known != read.end()) return &known->second;
  if (fs.refuses(FileCall::list, folder) != 0) return nullptr;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return nullptr;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (!names::whose_new_file(entry_name).earlier.empty() || is_journal_name(entry_name)) {
      names.emplace_back(entry_name);
    }
  }
  ::closedir(listing);
  return &(read[key] = std::move(names));
}

void remove_left_overs(FileSystem& fs, const std::string& folder, const std::string& part, const std::string& name,
                       const std::string& own) {
  std::vector<std::string>* names = new_file_names_in(fs, folder);
  if (names == nullptr) return;
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  std::erase_if(*names, [&](const std::string& entry) {
    // The scratch files of a folder's swap of names (`swaps_names`) belong to every target.
    if (!is_new_file_name(entry, part, name) && !is_new_file_name(entry, kSwapPart, {})) return false;
    const std::string path = prefix + entry;
    if (path != own && !journal::spared(path)) {
      remove_if_left_over(fs, path);
    }
    return true;  // looked at: not again in this run
  });
}

// Makes a new file for this run alone in `folder`: a fresh name, created exclusively (an
// existing file, or a link planted under the name, fails the create rather than being
// opened), readable by its owner only, and locked. The lock tells the other runs that it
// is in use; a run that is killed drops it with its life. `journal`: a set's journal, of
// no target's part.
int make_own_file(FileSystem& fs, const std::string& folder, std::string_view part, std::string& path, int& err,
                  bool journal = false) {
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  for (int attempt = 0; attempt < names::kNameAttempts; ++attempt) {
    const std::optional<std::string> unique = unique_chars();
    if (!unique) {
      err = EIO;
      return -1;
    }
    path = prefix + (journal ? names::journal_name(*unique) : names::new_file_name(part, *unique));
    const int fd = posix::through(fs, FileCall::open, path,
                                  [&] { return posix::open_fd(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600); });
    if (fd < 0) {
      if (errno == EEXIST) continue;
      err = errno;
      return -1;
    }
    // Another run's clean-up may hold the lock for an instant, and may have removed the
    // name meanwhile: then another name.
    int locked;
    do {
      locked = posix::through(fs, FileCall::lock, path, [&] { return ::flock(fd, LOCK_EX); });
    } while (locked != 0 && errno == EINTR);
    struct stat st {};
    if (locked == 0 && posix::through(fs, FileCall::inspect, path, [&] { return ::fstat(fd, &st); }) == 0) {
      if (st.st_nlink > 0) return fd;
      ::close(fd);
      continue;
    }
    // Made but not to be held: it goes again at once.
    err = errno;
    (void)posix::through(fs, FileCall::remove, path, [&] { return ::unlink(path.c_str()); });
    ::close(fd);
    return -1;
  }
  err = EEXIST;
  return -1;
}

// A file in the temporary folder `folder` that has no name (or loses it at once), so that
// nothing of it is left after any end of the program.
int make_scratch_file(FileSystem& fs, const std::string& folder, int& err) {
#ifdef O_TMPFILE
  // Linux's file with no name; elsewhere, or on a file system without it, a named one.
  const int fd = posix::through(fs, FileCall::open, folder,
                                [&] { return posix::open_fd(folder, O_RDWR | O_TMPFILE | O_EXCL, 0600); });
  if (fd >= 0) return fd;
#endif
  const std::optional<std::string> part = name_part("output", name_limit(folder));
  if (!part) {
    err = ENAMETOOLONG;
    return -1;
  }
  std::string path;
  const int named = make_own_file(fs, folder, *part, path, err);
  if (named >= 0) (void)posix::through(fs, FileCall::remove, path, [&] { return ::unlink(path.c_str()); });
  return named;
}

mode_t creation_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Whether the disk has the room that `size` bytes take in `fd` beyond what it holds now,
// where the room cannot be reserved: counted in the file system's blocks, with a block of
// the file's own bookkeeping for every few hundred.
int check_room(FileSystem& fs, const std::string& path, int fd, off_t size) {
  struct stat st {};
  struct statvfs vfs {};
  if (posix::through(fs, FileCall::inspect, path, [&] { return ::fstat(fd, &st); }) != 0 ||
      posix::through(fs, FileCall::inspect, path, [&] { return ::fstatvfs(fd, &vfs); }) != 0) {
    return posix::dos_error_from_errno(errno, true);
  }
  const std::uint64_t block = vfs.f_frsize > 0 ? vfs.f_frsize : vfs.f_bsize > 0 ? vfs.f_bsize : room::kUntoldBlock;
  const std::uint64_t free_blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
  return room::check(static_cast<std::uint64_t>(size), block, static_cast<std::uint64_t>(st.st_blocks) * 512,
                     free_blocks * block);
}

// Reserves the room that `size` bytes take in the target before one of its bytes changes,
// so a full disk or a file size limit fails the copy with the target whole; where the
// file system cannot reserve, makes sure the room is free.
int reserve(FileSystem& fs, const std::string& path, int fd, off_t size) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return kDiskFull;
  }
  const auto reserve_it = [&] {
    errno = posix::reserve_room(fd, size);
    return errno == 0 ? 0 : -1;
  };
  if (posix::through(fs, FileCall::reserve, path, reserve_it) == 0) return 0;
  if (errno == EOPNOTSUPP) return check_room(fs, path, fd, size);
  return posix::dos_error_from_errno(errno, true);
}

// The `size` bytes of `from` become the first bytes of `to`, which, when `whole`, is then
// cut to that length and synced; each call goes through `fs` unless it is null (putting
// old bytes back, which nothing may stop). 0 or a DOS error number, and in `at_to`
// whether `to` failed.
int copy_bytes(FileSystem* fs, int from, int to, off_t size, const std::string& path, bool& at_to,
               bool whole = true) {
  static FileSystem& none = system_file_system();
  FileSystem& calls = fs != nullptr ? *fs : none;
  std::vector<std::byte> buffer(64 * 1024);
  at_to = false;
  for (off_t at = 0; at < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(buffer.size())));
    ssize_t got;
    do {
      got = posix::through(calls, FileCall::read, path, [&] { return ::pread(from, buffer.data(), want, at); });
    } while (got < 0 && errno == EINTR);
    if (got < 0) return posix::dos_error_from_errno(errno, true);
    if (got == 0) break;
    at_to = true;
    ssize_t put;
    for (ssize_t done = 0; done < got; done += put) {
      do {
        put = posix::through(calls, FileCall::write, path, [&] {
          return ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
        });
      } while (put < 0 && errno == EINTR);
      if (put < 0) return posix::dos_error_from_errno(errno, true);
      if (put == 0) return kDiskFull;
    }
    at_to = false;
    at += got;
  }
  at_to = true;
  if (!whole) return 0;
  if (posix::through(calls, FileCall::truncate, path, [&] { return ::ftruncate(to, size); }) != 0 ||
      posix::through(calls, FileCall::sync, path, [&] { return ::fsync(to); }) != 0) {
    return posix::dos_error_from_errno(errno, true);
  }
  return 0;
}

// The length of the file open as `fd`, or -1.
off_t size_of(FileSystem& fs, const std::string& path, int fd) {
  struct stat st {};
  return posix::through(fs, FileCall::inspect, path, [&] { return ::fstat(fd, &st); }) == 0 ? st.st_size : -1;
}

// A fresh name of the run's own beside `new_path`, one of the target's new files.
std::optional<std::string> sibling_name(const std::string& new_path) {
  const std::optional<std::string> unique = unique_chars();
  if (!unique) return std::nullopt;
  return names::with_unique(new_path, *unique);
}

// Whether the file system of `folder` swaps two names in one step, learnt once per folder
// and run from two scratch files of the run's own there, so the choice is made before any
// target changes. The files go again at once, and on every way out meanwhile.
bool swaps_names(FileSystem& fs, const std::string& folder) {
  static std::unordered_map<std::string, bool> known;
  const std::string key = names::folder_key(fs, folder);
  if (const auto found = known.find(key); found != known.end()) return found->second;
  const std::optional<std::string> part = name_part(std::string(kSwapPart), name_limit(folder));
  if (!part) return false;
  std::string paths[2];
  int fds[2] = {-1, -1};
  int slots[2] = {-1, -1};
  bool swapped = false;
  {
    const posix::SignalsHeld held(posix::ending_signals());
    for (int i = 0; i < 2; ++i) {
      int err = 0;
      fds[i] = make_own_file(fs, folder, *part, paths[i], err);
      if (fds[i] < 0) break;
      slots[i] = pending::take(with_zero(paths[i]));
    }
  }
  if (fds[0] >= 0 && fds[1] >= 0 && slots[0] >= 0 && slots[1] >= 0) {
    const auto exchange = [&] {
      errno = posix::exchange_names(paths[0], paths[1]);
      return errno == 0 ? 0 : -1;
    };
    swapped = posix::through(fs, FileCall::exchange, paths[0], exchange) == 0;
  }
  for (int i = 0; i < 2; ++i) {
    if (fds[i] < 0) continue;
    (void)posix::through(fs, FileCall::remove, paths[i], [&] { return ::unlink(paths[i].c_str()); });
    ::close(fds[i]);
    pending::release(slots[i]);
  }
  // Told only when the files could be made: a folder that takes none now may later.
  if (fds[0] >= 0 && fds[1] >= 0) known[key] = swapped;
  return swapped;
}

}  // namespace

namespace journal {

std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::vector<char> cwd(4096);
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return path;
    cwd.resize(cwd.size() * 2);
  }
  const std::string root = cwd.data();
  return (root == "/" ? "" : root) + "/" + (path.starts_with("./") ? path.substr(2) : path);
}

bool same_path(const std::string& a, const std::string& b) { return a == b; }

std::optional<FileId> id_at(FileSystem& fs, const std::string& path) {
  struct stat st {};
  if (path.empty() || posix::through(fs, FileCall::inspect, path, [&] { return ::stat(path.c_str(), &st); }) != 0) {
    return std::nullopt;
  }
  return id_of(st);
}

bool remove_name(FileSystem& fs, const std::string& path) {
  if (path.empty()) return true;
  return posix::through(fs, FileCall::remove, path, [&] { return ::unlink(path.c_str()); }) == 0 || errno == ENOENT;
}

bool rename_over(FileSystem& fs, const std::string& from, const std::string& to) {
  return posix::through(fs, FileCall::rename, to, [&] { return ::rename(from.c_str(), to.c_str()); }) == 0;
}

bool copy_back(FileSystem& fs, const Entry& e, bool& changed) {
  int from = -1;
  if (!e.backup.empty()) {
    from = posix::through(fs, FileCall::open, e.backup, [&] { return posix::open_fd(e.backup, O_RDONLY); });
    // Gone: the old bytes went back already, by the run itself.
    if (from < 0) return errno == ENOENT;
  }
  const int to = posix::through(fs, FileCall::open, e.target, [&] { return posix::open_fd(e.target, O_WRONLY); });
  struct stat st {};
  bool ok = to >= 0 && posix::through(fs, FileCall::inspect, e.target, [&] { return ::fstat(to, &st); }) == 0 &&
            id_of(st) == e.target_id &&
            (from < 0 || size_of(fs, e.backup, from) == static_cast<off_t>(e.old_size));
  if (ok) {
    changed = true;
    bool at_target = false;
    ok = from >= 0 ? copy_bytes(&fs, from, to, static_cast<off_t>(e.old_size), e.target, at_target) == 0
                   : posix::through(fs, FileCall::truncate, e.target, [&] { return ::ftruncate(to, 0); }) == 0;
  }
  if (from >= 0) ::close(from);
  if (to >= 0) ::close(to);
  return ok || (to < 0 && errno == ENOENT);
}

std::intptr_t take(FileSystem& fs, const std::string& path, std::string& bytes) {
  const int fd = hold_if_unheld(fs, path);
  if (fd < 0) return -1;
  bytes.clear();
  const off_t size = size_of(fs, path, fd);
  if (size > 0 && size < (off_t{1} << 30)) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = posix::through(fs, FileCall::read, path, [&] {
        return ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      });
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {  // unread: a later run tries again
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

void let_go(std::intptr_t held) { ::close(static_cast<int>(held)); }

bool journals_in(FileSystem& fs, const std::string& folder, std::vector<std::string>& paths) {
  std::vector<std::string>* names = new_file_names_in(fs, folder);
  if (names == nullptr) return false;
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  std::erase_if(*names, [&](const std::string& entry) {
    if (!is_journal_name(entry)) return false;
    paths.push_back(prefix + entry);
    return true;
  });
  return true;
}

namespace {

// Syncs the names of `folder`; a file system that cannot sync a folder (EINVAL) keeps
// them its own way.
int sync_folder(FileSystem& fs, const std::string& folder) {
  const int fd = posix::through(fs, FileCall::open, folder, [&] { return posix::open_fd(folder, O_RDONLY | O_DIRECTORY); });
  if (fd < 0) return errno;
  const int synced = posix::through(fs, FileCall::sync, folder, [&] { return ::fsync(fd); }) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return synced;
}

}  // namespace

int write(Set& set, const std::vector<std::string>& folders, FileSystem& fs, Written& written,
          FailureDetail& failure) {
  const auto fail = [&](const std::string& path, int err) {
    failure = {path, std::strerror(err)};
    finish(written, fs);
    return posix::dos_error_from_errno(err, true);
  };
  for (Entry& e : set.entries) {
    for (std::string* name : {&e.target, &e.new_path, &e.kept_path, &e.backup}) *name = absolute(*name);
  }
  // One file in each folder, however its outputs spell it.
  std::vector<std::string> dirs;
  std::vector<FileId> ids;
  for (const std::string& folder : folders) {
    std::string dir = folder.empty() ? "." : folder;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir = absolute(dir);
    if (dir.ends_with("/.")) dir.resize(dir.size() - 2);
    if (const std::optional<FileId> id = id_at(fs, dir)) {
      if (std::find(ids.begin(), ids.end(), *id) != ids.end()) continue;
      ids.push_back(*id);
    }
    dirs.push_back(dir);
  }
  {
    // No ending signal between making a file and registering its removal.
    const posix::SignalsHeld held(posix::ending_signals());
    for (const std::string& dir : dirs) {
      std::string path;
      int err = 0;
      const int fd = make_own_file(fs, dir, {}, path, err, true);
      if (fd < 0) return fail(path.empty() ? dir : path, err);
      written.paths.push_back(path);
      written.handles.push_back(fd);
      written.slots.push_back(pending::take(with_zero(path)));
    }
  }
  set.copies = written.paths;
  const std::string bytes = encode(set);
  for (std::size_t i = 0; i < written.paths.size(); ++i) {
    const std::string& path = written.paths[i];
    const int fd = static_cast<int>(written.handles[i]);
    if (const int refused = fs.refuses(FileCall::write, path); refused != 0) return fail(path, refused);
    if (const int dos = posix::write_fully(fd, std::as_bytes(std::span(bytes.data(), bytes.size()))); dos != 0) {
      const int err = errno;
      fail(path, err);
      return dos;
    }
    if (posix::through(fs, FileCall::sync, path, [&] { return ::fsync(fd); }) != 0) return fail(path, errno);
    // Its name too: with the old versions' second names and the backups beside it.
    if (const int err = sync_folder(fs, dirs[i]); err != 0) return fail(path, err);
  }
  return 0;
}

int mark_done(Written& written, FileSystem& fs, FailureDetail& failure) {
  static constexpr char kDone = 'D';
  for (std::size_t i = 0; i < written.paths.size(); ++i) {
    const std::string& path = written.paths[i];
    const int fd = static_cast<int>(written.handles[i]);
    const auto mark = [&] { return ::pwrite(fd, &kDone, 1, static_cast<off_t>(kDoneAt)) == 1 ? 0 : -1; };
    if (posix::through(fs, FileCall::write, path, mark) != 0 ||
        posix::through(fs, FileCall::sync, path, [&] { return ::fdatasync(fd); }) != 0) {
      failure = {path, std::strerror(errno)};
      return posix::dos_error_from_errno(errno, true);
    }
  }
  return 0;
}

void finish(Written& written, FileSystem& fs, bool keep) {
  for (std::size_t i = 0; i < written.paths.size(); ++i) {
    const std::string& path = written.paths[i];
    // Removed while still locked, so no other run takes it for a killed run's first.
    if (!keep) (void)posix::through(fs, FileCall::remove, path, [&] { return ::unlink(path.c_str()); });
    ::close(static_cast<int>(written.handles[i]));
    pending::release(written.slots[i]);
  }
  written = {};
}

}  // namespace journal

Result<OutputFile> OutputFile::begin_on_host(std::string_view dos_path, FileSystem& fs) {
  OutputFile out;
  out.fs_ = &fs;
  const std::string named = resolve_dos_path(dos_path);
  // Each failure carries the host path it was on and the host's reason, for the sysop.
  const auto fail = [](int dos_error, const std::string& path, int err) {
    return Result<OutputFile>::failure(dos_error, {path, std::strerror(err)});
  };
  // What the name opens as, through every link the system follows (a /proc link to a
  // pipe included), decides how it is written.
  struct stat st {};
  const bool exists = posix::through(fs, FileCall::inspect, named, [&] { return ::stat(named.c_str(), &st); }) == 0;
  if (!exists && errno != ENOENT) {
    const int err = errno;
    return fail(posix::dos_error_for_path(err, named), named, err);
  }
  if (exists && S_ISDIR(st.st_mode)) return fail(kAccessDenied, named, EISDIR);

  if (exists && !S_ISREG(st.st_mode)) {
    // A device, FIFO or pipe: written as the bytes come, with nothing to replace.
    out.fd_ = posix::through(fs, FileCall::open, named, [&] { return posix::open_fd(named, O_WRONLY); });
    if (out.fd_ < 0) {
      const int err = errno;
      return fail(posix::dos_error_for_path(err, named), named, err);
    }
    struct stat opened {};
    const auto inspect_opened = [&] { return ::fstat(out.fd_, &opened); };
    out.target_ = posix::through(fs, FileCall::inspect, named, inspect_opened) == 0 ? id_of(opened) : id_of(st);
    out.target_path_ = named;
    out.mode_ = Mode::in_place;
    return out;
  }
  if (exists && posix::through(fs, FileCall::inspect, named,
                               [&] { return ::faccessat(AT_FDCWD, named.c_str(), W_OK, AT_EACCESS); }) != 0) {
    // A target that may not be written is not replaced either: marking a file read-only
    // protects it, as on DOS.
    const int err = errno;
    return fail(posix::dos_error_for_path(err, named), named, err);
  }

  // The file to replace, where its links lead: its folder is where the new file goes.
  int err = 0;
  std::string path = named;
  if (!posix::follow_links(fs, path, err)) return fail(posix::dos_error_for_path(err, named), named, err);
  struct stat at {};
  const auto stat_followed = [&] { return ::stat(path.c_str(), &at); };
  const bool found =
      !exists || (posix::through(fs, FileCall::inspect, path, stat_followed) == 0 && same_file(at, st));
  out.target_path_ = path;
  if (exists) out.target_ = id_of(st);

  const std::string folder = folder_of(path);
  const std::string name = name_of(path);
  // A killed run's set in this folder is put back before anything here is looked at
  // again, and before its left-overs, some of which hold old versions, are removed.
  if (journal::finish_left_sets(fs, folder)) return begin(dos_path, fs);
  const std::optional<std::string> part = name_part(name, name_limit(folder));
  // Beside the target, unless it has other names that must show the new output too, or
  // the name it was reached by is no path to it (a /proc link to a removed file),
  // nor where the folder's sticky bit would refuse the rename at the end.
  const bool kept_by_sticky_bit = exists && posix::sticky_keeps(folder, st.st_uid);
  if (found && (!exists || st.st_nlink == 1) && !kept_by_sticky_bit) {
    if (part) {
      {
        // No ending signal between making the new file and registering its removal, or
        // the program could end with the file on the disk and nobody to remove it.
        const posix::SignalsHeld held(posix::ending_signals());
        out.fd_ = make_own_file(fs, folder, *part, out.new_path_, err);
        if (out.fd_ >= 0) {
          out.slot_ = pending::take(with_zero(out.new_path_));
          if (out.slot_ < 0) {
            (void)posix::through(fs, FileCall::remove, out.new_path_, [&] { return ::unlink(out.new_path_.c_str()); });
            ::close(out.fd_);
            out.fd_ = -1;
            err = EMFILE;
          }
        }
      }
      if (out.fd_ >= 0) {
        out.mode_ = Mode::replace;
        remove_left_overs(fs, folder, *part, name, out.new_path_);
        if (exists) {
          // The owner where the host allows it (root replacing a sysop's file), the group
          // else; the permission bits at `commit`.
          const int fd = out.fd_;
          const auto set_owner = [&] { return ::fchown(fd, st.st_uid, st.st_gid); };
          if (posix::through(fs, FileCall::set_mode, out.new_path_, set_owner) != 0) {
            (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
          }
          out.new_mode_ = st.st_mode & 07777;
        } else {
          out.new_mode_ = creation_mode();
        }
        return out;
      }
      out.new_path_.clear();
    } else {
      err = ENAMETOOLONG;
    }
    // A new target cannot be made where its new file could not.
    if (!exists || err == EMFILE || err == ENFILE) return fail(posix::dos_error_for_path(err, path), path, err);
  }

  // Into the target itself at the end, from a file in the temporary folder. Opened to be
  // read too where it may be, for its old bytes to be kept until the copy is whole.
  // A target that may be written and not read (mode 0200) is copied into all the same.
  const auto readable = [&] { return ::access(named.c_str(), R_OK); };
  const bool may_read = posix::through(fs, FileCall::inspect, named, readable) == 0;
  if (!may_read && errno != EACCES) {
    const int access_err = errno;
    return fail(posix::dos_error_for_path(access_err, named), named, access_err);
  }
  const int target_flags = may_read ? O_RDWR : O_WRONLY;
  out.target_fd_ = posix::through(fs, FileCall::open, named, [&] { return posix::open_fd(named, target_flags); });
  if (out.target_fd_ < 0) {
    const int target_err = errno;
    return fail(posix::dos_error_for_path(target_err, named), named, target_err);
  }
  out.temp_folder_ = posix::temporary_folder();
  // A copy's old bytes may wait in the temporary folder, with their set's journal.
  if (journal::finish_left_sets(fs, out.temp_folder_)) return begin(dos_path, fs);
  if (const std::optional<std::string> in_temp = name_part(name, name_limit(out.temp_folder_))) {
    remove_left_overs(fs, out.temp_folder_, *in_temp, name, {});
  }
  {
    const posix::SignalsHeld held(posix::ending_signals());
    out.fd_ = make_scratch_file(fs, out.temp_folder_, err);
  }
  if (out.fd_ < 0) {
    return Result<OutputFile>::failure(
        posix::dos_error_from_errno(err, true),
        {named, told::no_temporary_file(out.temp_folder_, std::strerror(err))});
  }
  out.mode_ = Mode::copy;
  // Left-overs of runs that could still make a new file here go all the same.
  if (found && part) remove_left_overs(fs, folder, *part, name, {});
  return out;
}

int OutputFile::write(std::span<const std::byte> bytes) {
  if (fd_ < 0) return kAccessDenied;
  if (const int refused = fs_->refuses(FileCall::write, target_path_); refused != 0) {
    failure_ = {target_path_, std::strerror(refused)};
    return posix::dos_error_from_errno(refused, true);
  }
  if (const int err = posix::write_fully(fd_, bytes); err != 0) {
    // A limit on file sizes (EFBIG) is no full disk, though DOS has the one number for
    // both: the host's own reason tells it. A copy's bytes go to the temporary folder
    // first: that is the disk that failed.
    const std::string reason = errno == EFBIG ? std::strerror(EFBIG) : std::string();
    failure_ = {target_path_, mode_ != Mode::copy ? reason : told::temporary_write_failed(temp_folder_, err, reason)};
    return err;
  }
  written_ += bytes.size();
  // A large output (the listing and its exports of a big BBS run to hundreds of MB) goes
  // to the disk while the run goes on, not all at the sync before it takes the target's
  // place: the disk is told to start on each few MB as they are written. It is told only,
  // never waited for; the sync at the end is still what makes the output safe.
  if (mode_ == Mode::replace && written_ - sent_to_disk_ >= kSendToDiskBytes) {
    posix::start_writeback(fd_, static_cast<off_t>(sent_to_disk_), static_cast<off_t>(written_ - sent_to_disk_));
    sent_to_disk_ = written_;
  }
  return 0;
}

int OutputFile::prepare_in_place() {
  // Written already. A device or FIFO cannot be synced, and needs not be.
  int err = 0;
  if (posix::through(*fs_, FileCall::sync, target_path_, [&] { return ::fsync(fd_); }) != 0 && errno != EINVAL &&
      errno != EROFS) {
    err = posix::dos_error_from_errno(errno, true);
  }
  const int closed = posix::close_fd(*fs_, fd_, target_path_);
  if (err == 0 && closed != 0) err = posix::dos_error_from_errno(closed, true);
  fd_ = -1;
  return err;
}

int OutputFile::prepare_replace() {
  // Every byte and the mode on the disk before the name changes, so a crash after the
  // rename cannot leave an empty listing under the old name.
  // A file system with no permission bits (a FAT drive) refuses them and is still written.
  (void)posix::through(*fs_, FileCall::set_mode, new_path_,
                       [&] { return ::fchmod(fd_, static_cast<mode_t>(new_mode_)); });
  if (posix::through(*fs_, FileCall::sync, new_path_, [&] { return ::fsync(fd_); }) != 0) {
    return posix::dos_error_from_errno(errno, true);
  }
  struct stat made {};
  if (posix::through(*fs_, FileCall::inspect, new_path_, [&] { return ::fstat(fd_, &made); }) != 0) {
    return posix::dos_error_from_errno(errno, true);
  }
  new_id_ = id_of(made);
  return keep_old_target();
}

int OutputFile::keep_old_target() {
  keep_ = Keep::nothing;
  if (!target_now()) {
    if (errno == ENOENT) return 0;  // a new target: a put-back removes it
    return posix::dos_error_for_path(errno, target_path_);
  }
  if (swaps_names(*fs_, folder_of(target_path_))) {
    keep_ = Keep::exchange;
    return 0;
  }
  // A file system that cannot swap: a second name of the old target keeps it, made now and
  // registered for removal on every way out before any signal may end the program.
  if (std::optional<std::string> keep = sibling_name(new_path_)) {
    const posix::SignalsHeld held(posix::ending_signals());
    const auto make_link = [&] { return ::link(target_path_.c_str(), keep->c_str()); };
    if (posix::through(*fs_, FileCall::link, target_path_, make_link) == 0) {
      old_slot_ = pending::take(with_zero(*keep));
      if (old_slot_ >= 0) {
        old_path_ = *keep;
        keep_ = Keep::link;
        return 0;
      }
      (void)posix::through(*fs_, FileCall::remove, *keep, [&] { return ::unlink(keep->c_str()); });
    }
  }
  // Neither (vfat, many FUSE file systems): the new bytes are copied into the target at
  // the end, its old bytes kept in the temporary folder meanwhile. The new file beside it
  // is what they are copied from.
  const auto readable = [&] { return ::access(target_path_.c_str(), R_OK); };
  const bool may_read = posix::through(*fs_, FileCall::inspect, target_path_, readable) == 0;
  if (!may_read && errno != EACCES) return posix::dos_error_for_path(errno, target_path_);
  const int target_flags = may_read ? O_RDWR : O_WRONLY;
  target_fd_ = posix::through(*fs_, FileCall::open, target_path_,
                              [&] { return posix::open_fd(target_path_, target_flags); });
  if (target_fd_ < 0) return posix::dos_error_for_path(errno, target_path_);
  temp_folder_ = posix::temporary_folder();
  mode_ = Mode::copy;
  return prepare_copy_now();
}

int OutputFile::prepare_copy_now() {
  // Two runs copying into one target take turns, from here to the end of the copy: the
  // bytes kept are those the copy then replaces.
  int locked;
  do {
    locked = posix::through(*fs_, FileCall::lock, target_path_, [&] { return ::flock(target_fd_, LOCK_EX); });
  } while (locked != 0 && errno == EINTR);
  // A file system without locks (some network ones) still takes the copy, untaken turns and all.
  const off_t new_size = size_of(*fs_, target_path_, fd_);
  const off_t old_size = size_of(*fs_, target_path_, target_fd_);
  if (new_size < 0 || old_size < 0) return posix::dos_error_from_errno(errno, true);
  old_size_ = static_cast<std::uint64_t>(old_size);
  restore_fd_ = ::fcntl(target_fd_, F_DUPFD_CLOEXEC, 0);
  if (restore_fd_ < 0) return posix::dos_error_from_errno(errno, true);
  // The old bytes, kept on the disk until the copy is whole, in a file of the run's own
  // that the set's journal names: a kill during the copy leaves them for the next run to
  // copy back. Beside the target, where the folder takes a file and the clean-up of the
  // target's left-overs finds it; else in the temporary folder.
  if ((::fcntl(target_fd_, F_GETFL) & O_ACCMODE) == O_RDWR) {
    int err = 0;
    {
      const posix::SignalsHeld held(posix::ending_signals());
      for (const std::string& folder : {folder_of(target_path_), temp_folder_}) {
        const std::optional<std::string> part = name_part(name_of(target_path_), name_limit(folder));
        if (!part) {
          err = ENAMETOOLONG;
          continue;
        }
        backup_fd_ = make_own_file(*fs_, folder, *part, backup_path_, err);
        if (backup_fd_ >= 0) break;
      }
      if (backup_fd_ >= 0) {
        backup_slot_ = pending::take(with_zero(backup_path_));
        if (backup_slot_ < 0) {
          (void)posix::through(*fs_, FileCall::remove, backup_path_, [&] { return ::unlink(backup_path_.c_str()); });
          ::close(std::exchange(backup_fd_, -1));
          err = EMFILE;
        }
      }
      if (backup_fd_ < 0) backup_path_.clear();
    }
    if (backup_fd_ < 0) {
      failure_ = {target_path_, told::no_temporary_file(temp_folder_, std::strerror(err))};
      return posix::dos_error_from_errno(err, true);
    }
    bool at_backup = false;
    if (const int copied = copy_bytes(fs_, target_fd_, backup_fd_, old_size, backup_path_, at_backup);
        copied != 0) {
      if (at_backup) failure_ = {target_path_, told::temporary_write_failed(temp_folder_, copied)};
      return copied;
    }
  }
  if (const int err = reserve(*fs_, target_path_, target_fd_, new_size); err != 0) {
    if (errno == EFBIG) failure_ = {target_path_, std::strerror(errno)};  // no full disk
    return err;
  }
  return 0;
}

int OutputFile::install_copy() {
  // A signal that comes during the copy ends the program only after it, so the target is
  // not left part new and part old.
  const posix::SignalsHeld held(posix::ending_signals());
  const off_t size = size_of(*fs_, target_path_, fd_);
  bool at_target = false;
  int err = size < 0 ? posix::dos_error_from_errno(errno, true)
                     : copy_bytes(fs_, fd_, target_fd_, size, target_path_, at_target);
  const int closed = posix::close_fd(*fs_, target_fd_, target_path_);
  target_fd_ = -1;
  if (err == 0 && closed != 0) err = posix::dos_error_from_errno(closed, true);
  if (err == 0) {
    // Another program may have put a file of its own at the target's path meanwhile: the
    // copy went into one that no name shows any more.
    struct stat copied {};
    const std::optional<FileId> named = target_now();
    if (!named && errno != ENOENT) {
      err = posix::dos_error_from_errno(errno, true);
    } else if (posix::through(*fs_, FileCall::inspect, target_path_, [&] { return ::fstat(restore_fd_, &copied); }) !=
               0) {
      err = posix::dos_error_from_errno(errno, true);
    } else if (!named || *named != id_of(copied)) {
      failure_ = {target_path_, "another program put a file of its own there during the copy"};
      err = kAccessDenied;
    }
  }
  if (err != 0) (void)put_back_copy();
  return err;
}

int OutputFile::install_replace() {
  switch (keep_) {
    case Keep::exchange: {
      // The old target stays under the new file's name until `settle`: both names swapped.
      const auto exchange = [&] {
        errno = posix::exchange_names(new_path_, target_path_);
        return errno == 0 ? 0 : -1;
      };
      if (posix::through(*fs_, FileCall::exchange, target_path_, exchange) != 0) {
        return posix::dos_error_for_path(errno, target_path_);
      }
      old_path_ = std::exchange(new_path_, std::string());
      old_kept_ = true;
      // Its registration for removal on a way out now stands for the old target.
      return 0;
    }
    case Keep::link:
    case Keep::nothing: break;
  }
  // The old target, if any, has its second name already.
  const auto rename_new = [&] { return ::rename(new_path_.c_str(), target_path_.c_str()); };
  if (posix::through(*fs_, FileCall::rename, target_path_, rename_new) != 0) {
    return posix::dos_error_for_path(errno, target_path_);
  }
  new_path_.clear();
  pending::release(std::exchange(slot_, -1));
  old_kept_ = keep_ == Keep::link;
  return 0;
}

int OutputFile::put_back_copy() {
  if (backup_fd_ < 0 && old_size_ > 0) return kAccessDenied;  // an unreadable target, kept by its room alone
  const posix::SignalsHeld held(posix::ending_signals());
  bool at_target = false;
  const int err = backup_fd_ < 0 ? (::ftruncate(restore_fd_, 0) == 0 ? 0 : kGeneralFailure)
                                 : copy_bytes(nullptr, backup_fd_, restore_fd_, static_cast<off_t>(old_size_),
                                              target_path_, at_target);
  if (err != 0 && !backup_path_.empty()) {
    // The old bytes stay where they were kept, and are not removed on the way out.
    pending::release(std::exchange(backup_slot_, -1));
    backup_path_.clear();
  }
  return err;
}

int OutputFile::put_back_replace() {
  const auto refused = [&](int err) {
    failure_ = {target_path_, std::strerror(err)};
    return posix::dos_error_for_path(err, target_path_);
  };
  if (!old_kept_) {
    // No old target: the new one goes, unless another program put a file of its own there.
    const std::optional<FileId> now = target_now();
    if (!now) return errno == ENOENT ? 0 : refused(errno);
    if (*now != new_id_) return 0;
    const auto remove_new = [&] { return ::unlink(target_path_.c_str()); };
    return posix::through(*fs_, FileCall::remove, target_path_, remove_new) == 0 ? 0 : refused(errno);
  }
  const auto rename_old = [&] { return ::rename(old_path_.c_str(), target_path_.c_str()); };
  if (posix::through(*fs_, FileCall::rename, target_path_, rename_old) != 0) {
    // The old version stays where it was kept, and is not removed on the way out.
    const int err = errno;
    pending::release(std::exchange(slot_, -1));
    pending::release(std::exchange(old_slot_, -1));
    return refused(err);
  }
  old_kept_ = false;
  old_path_.clear();
  return 0;
}

void OutputFile::remove_old_version() {
  (void)posix::through(*fs_, FileCall::remove, old_path_, [&] { return ::unlink(old_path_.c_str()); });
}

std::optional<FileId> OutputFile::target_now() const {
  struct stat st {};
  if (mode_ == Mode::stream || target_path_.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  if (posix::through(*fs_, FileCall::inspect, target_path_, [&] { return ::stat(target_path_.c_str(), &st); }) != 0) {
    return std::nullopt;
  }
  return id_of(st);
}

void prepare_output_files() { ::signal(SIGXFSZ, SIG_IGN); }

void sync_folder_of(const std::string& host_path, FileSystem& fs) {
  (void)journal::sync_folder(fs, folder_of(host_path));
}

void OutputFile::discard_files() {
  // Removed while still locked, so no other run's clean-up takes it for a left-over first.
  if (!new_path_.empty()) {
    (void)posix::through(*fs_, FileCall::remove, new_path_, [&] { return ::unlink(new_path_.c_str()); });
    new_path_.clear();
  }
  // A second name of a target that was not replaced: the target still has its own.
  if (keep_ == Keep::link && !old_kept_ && !old_path_.empty() && old_slot_ >= 0) {
    (void)posix::through(*fs_, FileCall::remove, old_path_, [&] { return ::unlink(old_path_.c_str()); });
    old_path_.clear();
  }
  pending::release(old_slot_);
  old_slot_ = -1;
  if (!backup_path_.empty()) {
    (void)posix::through(*fs_, FileCall::remove, backup_path_, [&] { return ::unlink(backup_path_.c_str()); });
    backup_path_.clear();
  }
  pending::release(std::exchange(backup_slot_, -1));
  for (int* fd : {&target_fd_, &backup_fd_, &restore_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  release();
}

void OutputFile::close_fd(int fd) { ::close(fd); }  // a lock on it goes with it

}  // namespace host

namespace host {

void left_overs::remove_in(std::string_view dos_folder, const std::function<bool(std::string_view name)>& whose,
                           FileSystem& fs) {
  std::string folder = dos_folder.empty() ? std::string(".") : resolve_dos_path(dos_folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::vector<std::string>* listed = new_file_names_in(fs, folder);
  if (listed == nullptr) return;
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  std::erase_if(*listed, [&](const std::string& entry) {
    const names::Whose<std::string_view> named = names::whose_new_file(entry);
    const bool its = (!named.part.empty() && whose(named.part)) || (!named.earlier.empty() && whose(named.earlier));
    // What a set that could not be finished still needs stays for a later run.
    if (its && !journal::spared(prefix + entry)) {
      remove_if_left_over(fs, prefix + entry);
    }
    return its;  // looked at: not again in this run
  });
}

}  // namespace host
