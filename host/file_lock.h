// A lock that two runs on one file take in turn: a run that keeps a state (veldrin --state)
// holds it from reading the state to putting the new one in place, so a second run waits
// and then reads what the first one wrote, and no update is lost.
#pragma once

#include <functional>
#include <string_view>

#include "host/result.h"

namespace host {

class FileLock {
 public:
  /// Waits for the lock on the file at the BBS path `dos_path` (made empty when missing,
  /// and left there: it is never written) and holds it while this lives.
  /// A lock file that is no regular file (a FIFO, a device, a folder) is refused with its
  /// path: it could hold the run for good, or lock nothing. When another holds the lock,
  /// `before_waiting` (if given) is called once, before the wait begins.
  static Result<FileLock> acquire(std::string_view dos_path, const std::function<void()>& before_waiting = {});

  /// Whether `acquire` could take the lock at `dos_path`, asked without making a file.
  static Result<bool> check(std::string_view dos_path);

  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  static constexpr long long kNone = -1;
  explicit FileLock(long long handle) : handle_(handle) {}
  void release();
  long long handle_;  // a descriptor, or a HANDLE's value
};

}  // namespace host
