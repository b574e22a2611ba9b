// Whole-file replacement on Windows: a new file of the run's own beside the target,
// flushed, and moved over the target with MoveFileExW. While the BBS (or a caller's
// download) holds the old target open without delete sharing it cannot be replaced; the
// move is tried again for a short while, and then the new bytes are copied into the
// target. Where no new file can be made beside the target, or the target has other hard
// links, the new bytes wait in a file in the temporary folder and are copied in at the end.
#define _CRT_RAND_S  // rand_s, which asks Windows for random bytes
#include <io.h>
#include <stdlib.h>

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "host/dos_error.h"
#include "host/output_file.h"
#include "host/output_file_host.h"
#include "host/windows_host.h"

namespace host {

namespace pending {
namespace {

// Held while a new file is made and registered, and by the removal: Ctrl-C's handler runs
// on a thread of its own and waits, so a file made just before it is removed too.
SRWLOCK g_making = SRWLOCK_INIT;

void remove_all_held() {
  ::AcquireSRWLockExclusive(&g_making);
  remove_all();
  ::ReleaseSRWLockExclusive(&g_making);
}

}  // namespace

// Opened with delete sharing: the file goes when its last handle closes, at the end.
void remove_file(const std::byte* native_path) { ::DeleteFileW(reinterpret_cast<const wchar_t*>(native_path)); }

EndingAction removal_action() { return remove_all_held; }

}  // namespace pending

namespace turns {

// No lock on a folder that every run could take: each output goes in place on its own.
std::vector<int> take(const std::vector<std::string>&) { return {}; }
void give_back(std::vector<int>&) {}

}  // namespace turns

namespace {

constexpr int kReplaceAttempts = 40;
constexpr DWORD kReplaceWaitMilliseconds = 50;
constexpr std::wstring_view kSuffix = L".partial";
constexpr std::size_t kUniqueChars = 12;
constexpr int kNameAttempts = 16;
constexpr DWORD kPathChars = 32768;

HANDLE handle_of(int fd) { return fd == 1 ? ::GetStdHandle(STD_OUTPUT_HANDLE) : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int last_error() { return windows::dos_error_from_windows(::GetLastError()); }

int descriptor_for(HANDLE h) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

std::span<const std::byte> with_zero(const std::wstring& path) { return std::as_bytes(std::span(path.c_str(), path.size() + 1)); }

std::size_t last_separator(const std::wstring& path) { return path.find_last_of(L"\\/:"); }

std::wstring folder_of(const std::wstring& path) {
  const auto cut = last_separator(path);
  if (cut == std::wstring::npos) return {};  // the current folder
  return path.substr(0, cut + 1);    // with its separator: "C:\" and "C:" stay what they are
}

std::wstring name_of(const std::wstring& path) {
  const auto cut = last_separator(path);
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The file a symbolic link or junction leads to; other paths stay as they are.
std::wstring followed(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::vector<wchar_t> final_path(kPathChars);
  const DWORD n = ::GetFinalPathNameByHandleW(h, final_path.data(), kPathChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(h);
  if (n == 0 || n >= kPathChars) return path;
  std::wstring out(final_path.data(), n);
  if (out.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + out.substr(8);
  if (out.rfind(L"\\\\?\\", 0) == 0) return out.substr(4);
  return out;
}

// The longest name the folder's volume takes, in UTF-16 units.
std::size_t name_limit(const std::wstring& folder) {
  std::vector<wchar_t> root(kPathChars);
  DWORD longest = 0;
  if (::GetVolumePathNameW(folder.empty() ? L"." : folder.c_str(), root.data(), kPathChars) &&
      ::GetVolumeInformationW(root.data(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0) {
    return longest;
  }
  return 255;
}

// The target's part of its new files' names: its name, cut where needed so that
// "." + part + "." + unique + ".partial" fits the volume's limit, never inside a
// surrogate pair.
std::optional<std::wstring> name_part(const std::wstring& name, std::size_t limit) {
  const std::size_t fixed = 2 + kUniqueChars + kSuffix.size();
  if (limit <= fixed) return std::nullopt;
  std::size_t keep = std::min(name.size(), limit - fixed);
  while (keep > 0 && keep < name.size() && name[keep] >= 0xDC00 && name[keep] <= 0xDFFF) --keep;
  return name.substr(0, keep);
}

// Letters and digits no one can tell in advance. rand_s asks Windows itself (RtlGenRandom),
// which every Windows has, and fails only when given no place for its number.
std::wstring unique_chars() {
  static constexpr std::wstring_view kAlphabet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring out;
  for (std::size_t i = 0; i < kUniqueChars; ++i) {
    unsigned int random = 0;
    (void)::rand_s(&random);
    out.push_back(kAlphabet[random % kAlphabet.size()]);
  }
  return out;
}

bool is_unique_char(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'); }

// One of the target's new files: ".<part>.<unique>.partial", or the ".<name>.partial" that
// earlier versions made.
bool is_new_file_name(std::wstring_view entry, std::wstring_view part, std::wstring_view name) {
  if (entry.size() == name.size() + 1 + kSuffix.size() && entry[0] == L'.' && entry.substr(1, name.size()) == name &&
      entry.ends_with(kSuffix)) {
    return true;
  }
  if (entry.size() != 2 + part.size() + kUniqueChars + kSuffix.size() || entry[0] != L'.' ||
      entry.substr(1, part.size()) != part || entry[1 + part.size()] != L'.' || !entry.ends_with(kSuffix)) {
    return false;
  }
  const std::wstring_view unique = entry.substr(2 + part.size(), kUniqueChars);
  return std::all_of(unique.begin(), unique.end(), is_unique_char);
}

// Removes the target's new files that no run has open: those left by a run that was
// killed. A live run's file is open without sharing, so this open of it fails, and so it
// does for a file this user may not delete.
void remove_left_overs(const std::wstring& folder, const std::wstring& part, const std::wstring& name,
                       const std::wstring& own) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"." + part + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!is_new_file_name(found.cFileName, part, name)) continue;
    const std::wstring path = folder + found.cFileName;
    if (path == own) continue;
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Makes a new file for this run alone in `folder`: a fresh name, created exclusively (an
// existing file or link under the name fails the create rather than being opened), and
// shared with no reader while it is written. `flags` are CreateFileW's attributes.
HANDLE make_own_file(const std::wstring& folder, const std::wstring& part, DWORD flags, std::wstring& path, DWORD& err) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path = folder + L"." + part + L"." + unique_chars() + std::wstring(kSuffix);
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    err = ::GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// A file in the temporary folder that Windows removes when its handle closes, at any end
// of the program.
HANDLE make_scratch_file(DWORD& err) {
  std::vector<wchar_t> folder(MAX_PATH + 2);
  const DWORD n = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (n == 0 || n >= folder.size()) {
    err = ::GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  std::wstring path;
  return make_own_file(std::wstring(folder.data(), n), L"output",
                       FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, path, err);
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

// The new bytes of `from` become those of the target `to`, which keeps its identity, its
// other names and its attributes. Two runs copying into one target take turns, through a
// lock on a byte far past any end, which keeps no reader out. Ctrl-C during the copy ends
// the program only after it (its handler waits for the lock held here), so the target is
// not left part new and part old.
int copy_into(HANDLE from, HANDLE to) {
  OVERLAPPED turn{};
  turn.Offset = 0xFFFFFFFF;
  turn.OffsetHigh = 0x7FFFFFFF;
  const bool locked = ::LockFileEx(to, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
  ::AcquireSRWLockExclusive(&pending::g_making);
  LARGE_INTEGER size{};
  int err = ::GetFileSizeEx(from, &size) ? 0 : last_error();
  if (err == 0) {
    // Room first, so a full disk fails the copy with the target whole.
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize = size;
    if (!::SetFileInformationByHandle(to, FileAllocationInfo, &room, sizeof room) &&
        (::GetLastError() == ERROR_DISK_FULL || ::GetLastError() == ERROR_HANDLE_DISK_FULL)) {
      err = kDiskFull;
    }
  }
  const LARGE_INTEGER start{};
  if (err == 0 && (!::SetFilePointerEx(from, start, nullptr, FILE_BEGIN) || !::SetFilePointerEx(to, start, nullptr, FILE_BEGIN))) {
    err = last_error();
  }
  std::vector<std::byte> buffer(64 * 1024);
  while (err == 0) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) err = last_error();
    if (err != 0 || got == 0) break;
    err = write_all(to, std::span(buffer.data(), got));
  }
  if (err == 0 && (!::SetFilePointerEx(to, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(to))) err = last_error();
  if (err == 0 && !::FlushFileBuffers(to)) err = last_error();
  ::ReleaseSRWLockExclusive(&pending::g_making);
  if (locked) ::UnlockFileEx(to, 0, 1, 0, &turn);
  return err;
}

// The target opened for the copy at the end; others may go on reading, writing and
// renaming it meanwhile.
HANDLE open_for_copy(const std::wstring& target) {
  return ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Result<OutputFile> OutputFile::begin(std::string_view dos_path, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<OutputFile>::failure(kPathNotFound);
  if (dos_path.empty()) return Result<OutputFile>::failure(kFileNotFound);

  OutputFile out;
  out.fs_ = &fs;
  const std::wstring named = windows::wide_path(dos_path);
  const std::string named_utf8 = windows::utf8_from_wide(named);
  // Each failure carries the host path it was on, for the sysop; the reason is told from
  // the DOS number, which reads the same in every language of Windows.
  const auto fail = [&named](int dos_error) {
    return Result<OutputFile>::failure(dos_error, {windows::utf8_from_wide(named), {}});
  };
  // What the name opens as, through its links, decides how it is written.
  const HANDLE probe = windows::refused(fs, FileCall::inspect, named_utf8)
                           ? INVALID_HANDLE_VALUE
                           : ::CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool exists = false;
  bool disk_file = true;
  bool one_name = true;
  if (probe != INVALID_HANDLE_VALUE) {
    exists = true;
    BY_HANDLE_FILE_INFORMATION info{};
    disk_file = ::GetFileType(probe) == FILE_TYPE_DISK;
    const bool known = disk_file && ::GetFileInformationByHandle(probe, &info);
    ::CloseHandle(probe);
    if (known) {
      if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail(kAccessDenied);
      // A file marked read-only is not replaced either: marking it protects it, as on DOS.
      if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return fail(kAccessDenied);
      out.target_ = windows::file_id_of(info);
      one_name = info.nNumberOfLinks <= 1;
    }
  } else if (const DWORD err = ::GetLastError(); err != ERROR_FILE_NOT_FOUND) {
    return fail(windows::dos_error_from_windows(err));
  }

  if (!disk_file) {
    // A device (NUL, CON, a pipe): written as the bytes come, with nothing to replace.
    const HANDLE h = ::CreateFileW(named.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(last_error());
    out.fd_ = descriptor_for(h);
    if (out.fd_ < 0) return fail(kTooManyOpenFiles);
    out.target_path_ = windows::utf8_from_wide(named);
    out.mode_ = Mode::in_place;
    return out;
  }

  const std::wstring target = followed(named);
  out.target_path_ = windows::utf8_from_wide(target);
  const std::wstring folder = folder_of(target);
  const std::wstring name = name_of(target);
  const std::optional<std::wstring> part = name_part(name, name_limit(folder));
  if (one_name) {
    // Beside the target, unless it has other names that must show the new output too.
    DWORD err = ERROR_FILENAME_EXCED_RANGE;
    if (part) {
      std::wstring new_path;
      ::AcquireSRWLockExclusive(&pending::g_making);
      const HANDLE h = windows::refused(fs, FileCall::open, out.target_path_)
                           ? (err = ::GetLastError(), INVALID_HANDLE_VALUE)
                           : make_own_file(folder, *part, FILE_ATTRIBUTE_NORMAL, new_path, err);
      if (h != INVALID_HANDLE_VALUE) {
        out.slot_ = pending::take(with_zero(new_path));
        if (out.slot_ < 0) {
          ::CloseHandle(h);
          ::DeleteFileW(new_path.c_str());
          err = ERROR_TOO_MANY_OPEN_FILES;
        } else {
          out.fd_ = descriptor_for(h);
        }
      }
      ::ReleaseSRWLockExclusive(&pending::g_making);
      if (out.slot_ >= 0) {
        out.mode_ = Mode::replace;
        out.new_path_ = windows::utf8_from_wide(new_path);
        if (out.fd_ < 0) return fail(kTooManyOpenFiles);
        remove_left_overs(folder, *part, name, new_path);
        return out;
      }
    }
    // A new target cannot be made where its new file could not.
    if (!exists || err == ERROR_TOO_MANY_OPEN_FILES) return fail(windows::dos_error_from_windows(err));
  }

  // Into the target itself at the end, from a file in the temporary folder.
  const HANDLE to = windows::refused(fs, FileCall::open, named_utf8) ? INVALID_HANDLE_VALUE : open_for_copy(named);
  if (to == INVALID_HANDLE_VALUE) return fail(last_error());
  out.target_fd_ = descriptor_for(to);
  if (out.target_fd_ < 0) return fail(kTooManyOpenFiles);
  DWORD err = 0;
  const HANDLE scratch = make_scratch_file(err);
  if (scratch == INVALID_HANDLE_VALUE) return fail(windows::dos_error_from_windows(err));
  out.fd_ = descriptor_for(scratch);
  if (out.fd_ < 0) return fail(kTooManyOpenFiles);
  out.mode_ = Mode::copy;
  // Left-overs of runs that could still make a new file here go all the same.
  if (part) remove_left_overs(folder, *part, name, {});
  return out;
}

int OutputFile::write(std::span<const std::byte> bytes) {
  if (fd_ < 0) return kAccessDenied;
  const int err =
      windows::refused(*fs_, FileCall::write, target_path_) ? last_error() : write_all(handle_of(fd_), bytes);
  if (err != 0) failure_ = {target_path_, {}};
  return err;
}

int OutputFile::prepare_now() {
  if (fd_ < 0) return mode_ == Mode::stream ? 0 : kAccessDenied;
  const HANDLE h = handle_of(fd_);
  int err = 0;
  switch (mode_) {
    case Mode::stream:
      fd_ = -1;
      return 0;
    case Mode::in_place:
      // A device cannot be flushed, and needs not be.
      if (::GetFileType(h) == FILE_TYPE_DISK && !::FlushFileBuffers(h)) err = last_error();
      if (::_close(fd_) != 0 && err == 0) err = kGeneralFailure;
      fd_ = -1;
      return err;
    case Mode::copy: return 0;
    case Mode::replace: break;
  }
  // Every byte on the disk before the name changes, so a crash after the move cannot leave
  // an empty listing under the old name.
  if (windows::refused(*fs_, FileCall::sync, new_path_) || !::FlushFileBuffers(h)) return last_error();
  return 0;
}

int OutputFile::install_now() {
  int err = 0;
  switch (mode_) {
    case Mode::stream:
    case Mode::in_place: return 0;
    case Mode::copy:
      // A slot with no file to remove, held so that Ctrl-C's handler waits for the copy.
      slot_ = pending::take(with_zero(std::wstring()));
      err = windows::refused(*fs_, FileCall::write, target_path_) ? last_error()
                                                                 : copy_into(handle_of(fd_), handle_of(target_fd_));
      if (::_close(target_fd_) != 0 && err == 0) err = kGeneralFailure;
      target_fd_ = -1;
      return err;
    case Mode::replace: break;
  }
  // The new file's handle goes once it is in place, so that putting the old one back may
  // replace it (Windows replaces no file that is open).
  const auto release_handle = [&] {
    ::_close(fd_);
    fd_ = -1;
  };
  const std::wstring from = windows::wide_from_utf8(new_path_);
  std::wstring to = windows::wide_from_utf8(target_path_);
  // The old target steps aside under a name of the run's own, where it waits until
  // `settle`, and the new file takes its name, spelt as the old one was.
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(to.c_str(), &found);
  const bool replacing = search != INVALID_HANDLE_VALUE;
  if (replacing) {
    ::FindClose(search);
    to = folder_of(to) + found.cFileName;
  }
  const std::wstring old = from.substr(0, from.size() - kSuffix.size() - kUniqueChars) + unique_chars() +
                           std::wstring(kSuffix);
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    DWORD failure = ERROR_ACCESS_DENIED;
    if (windows::refused(*fs_, FileCall::rename, target_path_)) {
      failure = ::GetLastError();
    } else if (!replacing) {
      if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        new_path_.clear();
        release_handle();
        return 0;
      }
      failure = ::GetLastError();
    } else if (!::MoveFileExW(to.c_str(), old.c_str(), MOVEFILE_WRITE_THROUGH)) {
      failure = ::GetLastError();
    } else if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      new_path_.clear();
      release_handle();
      old_path_ = windows::utf8_from_wide(old);
      old_kept_ = true;
      // The old target goes on every way out now, as the new file did.
      pending::release(slot_);
      slot_ = pending::take(with_zero(old));
      return 0;
    } else {
      failure = ::GetLastError();
      ::MoveFileExW(old.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (failure != ERROR_SHARING_VIOLATION && failure != ERROR_ACCESS_DENIED && failure != ERROR_LOCK_VIOLATION) {
      return windows::dos_error_from_windows(failure);
    }
    ::Sleep(kReplaceWaitMilliseconds);
  }
  // Still held: the new bytes go into the target itself, which cannot be put back.
  const HANDLE target = open_for_copy(to);
  if (target == INVALID_HANDLE_VALUE) return last_error();
  err = copy_into(handle_of(fd_), target);
  ::CloseHandle(target);
  return err;
}

int OutputFile::put_back_now() {
  if (mode_ != Mode::replace) return kAccessDenied;  // copied in, or written as the bytes came
  const std::wstring to = windows::wide_from_utf8(target_path_);
  if (!old_kept_) return ::DeleteFileW(to.c_str()) ? 0 : last_error();
  if (!::MoveFileExW(windows::wide_from_utf8(old_path_).c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_error();
  }
  old_kept_ = false;
  old_path_.clear();
  return 0;
}

bool OutputFile::settle() {
  if (stage_ != Stage::installed) return false;
  stage_ = Stage::done;
  if (old_kept_) ::DeleteFileW(windows::wide_from_utf8(old_path_).c_str());
  old_kept_ = false;
  old_path_.clear();
  discard();
  return false;  // the moves write through
}

std::optional<FileId> OutputFile::target_now() const {
  if (mode_ == Mode::stream || target_path_.empty()) return std::nullopt;
  const HANDLE h = ::CreateFileW(windows::wide_from_utf8(target_path_).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!known) return std::nullopt;
  return windows::file_id_of(info);
}

void sync_folder_of(const std::string&, FileSystem&) {}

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
  if (target_fd_ >= 0) ::_close(target_fd_);
  target_fd_ = -1;
  release();
}

void OutputFile::release() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  pending::release(slot_);
  slot_ = -1;
}

}  // namespace host
