// What the POSIX files of the host layer share: opening a descriptor, writing all of a
// buffer, the DOS error number of a failure on a path, and holding signals back for a few
// steps. Included by *_posix.cpp files only.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace host::posix {

/// Maps an errno to the DOS error number. `folder_exists` tells whether the folder that
/// should hold the file exists, which is what separates "file not found" (2) from
/// "path not found" (3) when the host says only that something was missing. Every errno
/// has its number on purpose; one the table does not know is a general failure (162), and
/// the diagnostic still tells the host's reason.
int dos_error_from_errno(int err, bool folder_exists);

/// Makes the host call `call` on `host_path` by running `make`, which returns what the
/// POSIX call returns (-1 with errno set on failure), unless `fs` refuses it: then -1
/// with errno set to the error it gave, and the call is never made.
template <class Make>
auto through(FileSystem& fs, FileCall call, const std::string& host_path, Make&& make) -> decltype(make()) {
  if (const int err = fs.refuses(call, host_path); err != 0) {
    errno = err;
    return -1;
  }
  return make();
}

/// close(2) of `fd` through `fs`: 0 or the errno of its failure (EINTR is none). The
/// descriptor goes either way, as it does when the host's close fails.
int close_fd(FileSystem& fs, int fd, const std::string& host_path);

/// The host path for a BBS path as it is spelt: the drive letter mapped and "\" turned
/// into "/", with no lookup of names on the disk (see resolve_dos_path).
std::string host_spelling(std::string_view dos_path);

/// open(2) of a host path, going on after interruptions, never inherited by a child and
/// never taking a terminal as the controlling one; -1 with errno set when it fails.
int open_fd(const std::string& host_path, int flags, mode_t mode = 0);

/// The DOS error number of the failure `err` of an operation on `host_path`: a missing
/// name is "file not found" (2) when its folder is there, else "path not found" (3).
int dos_error_for_path(int err, const std::string& host_path);

/// Writes all of `bytes` to `fd`, going on after interruptions; 0 or a DOS error number
/// (101 when the disk takes no more).
int write_fully(int fd, std::span<const std::byte> bytes);

// The calls that Linux has beyond POSIX, in posix_extras_linux.cpp, each with the portable
// way of posix_extras_posix.cpp that the other POSIX hosts take.

/// Fills `out` with bytes no one can tell in advance: getrandom on Linux, and
/// /dev/urandom where that is refused (an old kernel, a seccomp jail) or elsewhere.
/// False when the host has no source at all.
bool random_bytes(std::span<unsigned char> out);

/// Fills `out` from /dev/urandom, which every POSIX host has; false when it cannot.
bool read_urandom(std::span<unsigned char> out);

/// Tells the disk to start on `length` bytes of `fd` from `offset`, without waiting for
/// it: sync_file_range on Linux; elsewhere nothing, and the sync at the end does it all.
void start_writeback(int fd, off_t offset, off_t length);

/// Takes the disk room for `size` bytes of `fd` without changing its length, so that a copy
/// into it can fail of a full disk before a byte of it changes: fallocate on Linux; 0 or
/// the errno. Where the host or its file system cannot (ext2, NFSv3, some FUSE ones, every
/// host but Linux), EOPNOTSUPP with nothing taken.
int reserve_room(int fd, off_t size);

/// Opens `host_path` for reading as `open_fd` does, asking in the open itself that reading
/// leave the file's time of last access as it was: O_NOATIME on Linux, which the host
/// grants to the file's owner only. Once refused (EPERM: the run is not the files' owner)
/// it is asked no more in this run. Elsewhere a plain open. The BBS's files stay as the BBS
/// left them, and a read costs less.
int open_leaving_access_time(const std::string& host_path, int flags);

/// Reads up to `size` bytes of `fd` at `offset`, as pread does; the number read, or -1 with
/// errno. On Linux the call itself, without the C library's care for cancelling threads,
/// which costs a run in threads (the exports' thread) a tenth of a read, and which
/// no thread of the programs needs: none is ever cancelled.
ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset);

/// Swaps the files at the two host paths in one step, both names staying: renameat2 with
/// RENAME_EXCHANGE on Linux. 0 or the errno; ENOSYS, EINVAL or EOPNOTSUPP where the host or
/// its file system cannot.
int exchange_names(const std::string& a, const std::string& b);

/// `path` with the symbolic links of its last part followed to the file they lead to,
/// which need not exist; false (ELOOP) for links that lead on for ever, or with the errno
/// of a look that fails otherwise. `err` is ENOENT or ENOTDIR where nothing is there yet.
bool follow_links(FileSystem& fs, std::string& path, int& err);

/// The host's temporary folder: TMPDIR, else /tmp.
std::string temporary_folder();

/// True when the sticky bit of the folder `folder` keeps this user from renaming over or
/// removing `target`, a file in it: the file and the folder are another user's.
bool sticky_keeps(const std::string& folder, uid_t target_owner);

/// The signals that come from outside and end the program: each runs the ending actions
/// (ending.h) first. Once the ending's handlers are installed, those it took over; a signal
/// left to a handler of someone else's ends nothing and is not among them. Held back while
/// a step must not be cut off half-way.
sigset_t ending_signals();

/// Holds `signals` back while it lives; the mask before is put back at its end, and a
/// signal that came meanwhile is delivered then.
class SignalsHeld {
 public:
  explicit SignalsHeld(std::initializer_list<int> signals);
  explicit SignalsHeld(const sigset_t& signals);
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace host::posix
