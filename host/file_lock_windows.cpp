/*
 * Takes an exclusive lock on a byte range of an open file and keeps it for as long as the handle
 * stays open. acquire tries once without waiting, then waits if another holds the lock; the
 * FileLock it returns carries the handle until release closes it.
 */
#include <windows.h>

#include <cstdint>
#include <string>

#include "host/dos_error.h"
#include "host/file_lock.h"
#include "host/output_check.h"
#include "host/windows_host.h"

namespace host {

Result<FileLock> FileLock::acquire(std::string_view dos_path, const std::function<void()>& before_waiting) {
  const std::wstring path = windows::wide_path(dos_path);
  // Full sharing lets a second run open the file too, and so reach the lock call where it can
  // wait.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Result<FileLock>::failure(windows::dos_error_from_windows(::GetLastError()),
                                     {windows::utf8_from_wide(path), {}});
  }
  // Offset 0 with both length halves at MAXDWORD covers the whole file, even an empty one.
  OVERLAPPED whole{};
  // Asked without waiting first, so that a wait is known before it begins.
  bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
  if (!locked && ::GetLastError() == ERROR_LOCK_VIOLATION) {
    if (before_waiting) before_waiting();
    whole = OVERLAPPED{};
    // The handle was not opened for overlapped use, so this call blocks until the lock is granted.
    locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  }
  if (!locked) {
    // Saved first, since CloseHandle may change the last error.
    const DWORD err = ::GetLastError();
    ::CloseHandle(file);
    return Result<FileLock>::failure(windows::dos_error_from_windows(err), {windows::utf8_from_wide(path), {}});
  }
  return FileLock(static_cast<long long>(reinterpret_cast<std::intptr_t>(file)));
}

Result<bool> FileLock::check(std::string_view dos_path) {
  // A missing file is not refused here; check_output answers for it.
  const DWORD attributes = ::GetFileAttributesW(windows::wide_path(dos_path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Result<bool>::failure(kAccessDenied, {windows::utf8_from_wide(windows::wide_path(dos_path)),
                                                 "it is a folder, which a lock cannot be: choose another --state"});
  }
  return check_output(dos_path);
}

void FileLock::release() {
  if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle_)));
  handle_ = kNone;
}

}  // namespace host
