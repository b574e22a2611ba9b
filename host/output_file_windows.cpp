// Whole-file replacement on Windows: a new file in the target's folder, flushed, and moved
// over the target with MoveFileExW. While the BBS (or a caller's download) holds the old
// target open without delete sharing it cannot be replaced; the move is tried again for a
// short while, and then the target is written in place.
#include <io.h>

#include <fcntl.h>

#include <atomic>
#include <cstring>

#include "host/dos_error.h"
#include "host/ending.h"
#include "host/output_file.h"
#include "host/windows_host.h"

namespace host {
namespace {

constexpr int kReplaceAttempts = 40;
constexpr DWORD kReplaceWaitMilliseconds = 50;

// The new files not yet in place, removed by the ending actions. A slot's path is written
// whole before the slot is marked used, so the handler thread never sees half a path.
constexpr int kSlots = 4;
constexpr std::size_t kPathChars = 32768;
wchar_t g_pending[kSlots][kPathChars];
std::atomic<bool> g_used[kSlots];

// Held while a new file is made and registered, and by the removal: Ctrl-C's handler runs
// on a thread of its own and waits, so a file made just before it is removed too.
SRWLOCK g_making = SRWLOCK_INIT;

void remove_pending_outputs() {
  ::AcquireSRWLockExclusive(&g_making);
  for (int i = 0; i < kSlots; ++i) {
    // Opened with delete sharing: the file goes when its last handle closes, at the end.
    if (g_used[i].load()) ::DeleteFileW(g_pending[i]);
  }
  ::ReleaseSRWLockExclusive(&g_making);
}

int take_slot(const std::wstring& path) {
  if (path.size() >= kPathChars) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) continue;
    std::memcpy(g_pending[i], path.c_str(), (path.size() + 1) * sizeof(wchar_t));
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

HANDLE handle_of(int fd) { return fd == 1 ? ::GetStdHandle(STD_OUTPUT_HANDLE) : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int last_error() { return windows::dos_error_from_windows(::GetLastError()); }

int descriptor_for(HANDLE h) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

std::wstring new_path_for(const std::wstring& target) {
  const auto cut = target.find_last_of(L"\\/:");
  const std::wstring base = cut == std::wstring::npos ? target : target.substr(cut + 1);
  return (cut == std::wstring::npos ? std::wstring() : target.substr(0, cut + 1)) + L"." + base + L".partial";
}

// The file a symbolic link or junction leads to; other paths stay as they are.
std::wstring followed(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  wchar_t final_path[kPathChars];
  const DWORD n = ::GetFinalPathNameByHandleW(h, final_path, kPathChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(h);
  if (n == 0 || n >= kPathChars) return path;
  std::wstring out(final_path, n);
  if (out.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + out.substr(8);
  if (out.rfind(L"\\\\?\\", 0) == 0) return out.substr(4);
  return out;
}

int empty_file(HANDLE h) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) return last_error();
  return 0;
}

int write_all(HANDLE h, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const DWORD want = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (!::WriteFile(h, bytes.data(), want, &done, nullptr)) return last_error();
    if (done == 0) return kDiskFull;
    bytes = bytes.subspan(done);
  }
  return 0;
}

// The fallback of a target that may not be replaced: its bytes become those of `from`.
int copy_into(HANDLE from, const std::wstring& target) {
  const HANDLE to = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) return last_error();
  int err = empty_file(to);
  LARGE_INTEGER start{};
  if (err == 0 && !::SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) err = last_error();
  static std::byte buffer[64 * 1024];
  while (err == 0) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer, sizeof buffer, &got, nullptr)) err = last_error();
    if (err != 0 || got == 0) break;
    err = write_all(to, std::span(buffer, got));
  }
  if (err == 0 && !::FlushFileBuffers(to)) err = last_error();
  if (!::CloseHandle(to) && err == 0) err = last_error();
  return err;
}

}  // namespace

Result<OutputFile> OutputFile::begin(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<OutputFile>::failure(kPathNotFound);
  if (dos_path.empty()) return Result<OutputFile>::failure(kFileNotFound);

  OutputFile out;
  const std::wstring target = followed(windows::wide_path(dos_path));
  out.target_path_ = windows::utf8_from_wide(target);
  const HANDLE probe = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool exists = false;
  bool disk_file = true;
  if (probe != INVALID_HANDLE_VALUE) {
    exists = true;
    BY_HANDLE_FILE_INFORMATION info{};
    disk_file = ::GetFileType(probe) == FILE_TYPE_DISK;
    const bool known = disk_file && ::GetFileInformationByHandle(probe, &info);
    ::CloseHandle(probe);
    if (known) {
      if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Result<OutputFile>::failure(kAccessDenied);
      // A file marked read-only is not replaced either: marking it protects it, as on DOS.
      if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return Result<OutputFile>::failure(kAccessDenied);
      out.target_ = windows::file_id_of(info);
    }
  } else if (const DWORD err = ::GetLastError(); err != ERROR_FILE_NOT_FOUND) {
    return Result<OutputFile>::failure(windows::dos_error_from_windows(err));
  }

  if (disk_file) {
    const std::wstring new_path = new_path_for(target);
    // No write sharing: a second run that rebuilds the same target now cannot get in. A
    // file left by a killed run is nobody's and is taken over.
    ::AcquireSRWLockExclusive(&g_making);
    const HANDLE h = ::CreateFileW(new_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD err = ::GetLastError();
    if (h != INVALID_HANDLE_VALUE) out.slot_ = take_slot(new_path);
    ::ReleaseSRWLockExclusive(&g_making);
    if (h != INVALID_HANDLE_VALUE) {
      out.mode_ = Mode::replace;
      out.new_path_ = windows::utf8_from_wide(new_path);
      out.fd_ = descriptor_for(h);
      if (out.fd_ < 0) return Result<OutputFile>::failure(kTooManyOpenFiles);
      if (const int empty_err = empty_file(h); empty_err != 0) return Result<OutputFile>::failure(empty_err);
      return out;
    }
    if (err == ERROR_SHARING_VIOLATION) return Result<OutputFile>::failure(kAccessDenied);
    const bool folder_refuses = err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT;
    if (!exists || !folder_refuses) return Result<OutputFile>::failure(windows::dos_error_from_windows(err));
  }

  // In place: a device, or a writable file in a folder that takes no new file.
  const HANDLE h = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Result<OutputFile>::failure(last_error());
  out.emptied_ = ::GetFileType(h) != FILE_TYPE_DISK;  // a device has nothing to empty
  out.fd_ = descriptor_for(h);
  if (out.fd_ < 0) return Result<OutputFile>::failure(kTooManyOpenFiles);
  out.mode_ = Mode::in_place;
  return out;
}

int OutputFile::write(std::span<const std::byte> bytes) {
  if (fd_ < 0) return kAccessDenied;
  const HANDLE h = handle_of(fd_);
  if (!emptied_) {
    if (const int err = empty_file(h); err != 0) return err;
    emptied_ = true;
  }
  return write_all(h, bytes);
}

int OutputFile::commit() {
  if (fd_ < 0) return mode_ == Mode::stream ? 0 : kAccessDenied;
  if (mode_ == Mode::stream) {
    fd_ = -1;
    return 0;
  }
  const HANDLE h = handle_of(fd_);
  if (mode_ == Mode::in_place) {
    int err = 0;
    if (!emptied_) err = empty_file(h);
    // A device cannot be flushed, and needs not be.
    if (err == 0 && ::GetFileType(h) == FILE_TYPE_DISK && !::FlushFileBuffers(h)) err = last_error();
    if (::_close(fd_) != 0 && err == 0) err = kGeneralFailure;
    fd_ = -1;
    return err;
  }
  // Every byte on the disk before the name changes, so a crash after the move cannot leave
  // an empty listing under the old name.
  if (!::FlushFileBuffers(h)) {
    const int err = last_error();
    discard();
    return err;
  }
  const std::wstring from = windows::wide_from_utf8(new_path_);
  const std::wstring to = windows::wide_from_utf8(target_path_);
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      new_path_.clear();
      release();
      return 0;
    }
    const DWORD err = ::GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION) {
      discard();
      return windows::dos_error_from_windows(err);
    }
    ::Sleep(kReplaceWaitMilliseconds);
  }
  // Still held: the new bytes go into the target itself, as when no new file can be made.
  const int err = copy_into(h, to);
  discard();
  return err;
}

void OutputFile::discard() {
  if (mode_ == Mode::stream) {
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!new_path_.empty()) {
    ::DeleteFileW(windows::wide_from_utf8(new_path_).c_str());
    new_path_.clear();
  }
  release();
}

void OutputFile::release() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  free_slot(slot_);
  slot_ = -1;
}

}  // namespace host
