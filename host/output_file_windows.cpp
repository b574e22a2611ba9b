// Whole-file replacement on Windows: a new file of the run's own beside the target,
// flushed, and moved over the target with MoveFileExW. While the BBS (or a caller's
// download) holds the old target open without delete sharing it cannot be replaced; the
// move is tried again for a short while, and then the new bytes are copied into the
// target. Where no new file can be made beside the target, or the target has other hard
// links, the new bytes wait in a file in the temporary folder and are copied in at the end.
// A copy keeps the target's old bytes in the temporary folder, and has its room reserved
// or found free, before it starts; whatever fails then puts the old bytes back.
#define _CRT_RAND_S  // rand_s, which asks Windows for random bytes
#include <io.h>
#include <stdlib.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/diagnostic.h"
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


namespace {

// The file at the host path `path` (UTF-8), its links followed; asked with no access but to
// its attributes and every sharing, so that no other program's open is in the way.
std::optional<FileId> identity_at(const std::string& path) {
  const HANDLE h = ::CreateFileW(windows::wide_from_utf8(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!known) return std::nullopt;
  return windows::file_id_of(info);
}

constexpr int kReplaceAttempts = 40;
constexpr DWORD kReplaceWaitMilliseconds = 50;
using names::is_new_file_name;
using names::kSuffix;
using names::kUniqueChars;
using names::name_part;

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

// Letters and digits no one can tell in advance. rand_s asks Windows itself (RtlGenRandom),
// which every Windows has, and fails only when given no place for its number.
std::wstring unique_chars() {
  unsigned int random[kUniqueChars] = {};
  for (unsigned int& n : random) (void)::rand_s(&n);
  return windows::wide_from_utf8(names::unique_chars(random));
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
    // What a set that could not be finished still needs stays for a later run.
    if (path == own || journal::spared(windows::utf8_from_wide(path))) continue;
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Makes a new file for this run alone in `folder`: a fresh name, created exclusively (an
// existing file or link under the name fails the create rather than being opened), and
// shared with no reader while the run lives, which tells the other runs that it is in use:
// a run that is killed closes it with its life. `flags` are CreateFileW's attributes.
// `journal`: a set's journal, of no target's part.
HANDLE make_own_file(const std::wstring& folder, const std::wstring& part, DWORD flags, std::wstring& path, DWORD& err,
                     bool journal = false) {
  for (int attempt = 0; attempt < names::kNameAttempts; ++attempt) {
    const std::wstring unique = unique_chars();
    path = folder + (journal ? windows::wide_from_utf8(names::journal_name(windows::utf8_from_wide(unique)))
                             : names::new_file_name(part, unique));
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    err = ::GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// The host's temporary folder (GetTempPath: TMP, TEMP, else the user's own), with its
// separator; false, with the reason in `err`, where Windows names none.
bool temporary_folder(std::wstring& folder, DWORD& err) {
  std::vector<wchar_t> path(kPathChars);
  const DWORD n = ::GetTempPathW(kPathChars, path.data());
  if (n == 0 || n >= kPathChars) {
    err = n == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  folder.assign(path.data(), n);
  return true;
}

// A file in the temporary folder `folder` that Windows removes when its handle closes, at
// any end of the program.
HANDLE make_scratch_file(FileSystem& fs, const std::wstring& folder, DWORD& err) {
  if (windows::refused(fs, FileCall::open, windows::utf8_from_wide(folder))) {
    err = ::GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  std::wstring path;
  return make_own_file(folder, L"output", FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                       path, err);
}

// Where Windows names no temporary folder.
std::string no_temporary_folder(int dos_error) { return "no temporary folder: " + dos_error_text(dos_error); }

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

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The length of the file open as `h`, or nothing (the reason in the last error).
std::optional<std::uint64_t> size_of(FileSystem& fs, const std::string& path, HANDLE h) {
  LARGE_INTEGER size{};
  if (windows::refused(fs, FileCall::inspect, path) || !::GetFileSizeEx(h, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// The first `size` bytes of `from` become those of `to`, which, when `whole`, is then cut
// to that length and flushed. Each call goes through `fs` unless it is null (putting old
// bytes back, which nothing may stop). 0 or a DOS error number, and in `at_to` whether
// `to` failed.
int copy_bytes(FileSystem* fs, HANDLE from, HANDLE to, std::uint64_t size, const std::string& path, bool& at_to,
               bool whole) {
  static FileSystem& none = system_file_system();
  FileSystem& calls = fs != nullptr ? *fs : none;
  std::vector<std::byte> buffer(64 * 1024);
  at_to = false;
  for (std::uint64_t at = 0; at < size;) {
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(size - at, buffer.size()));
    OVERLAPPED read_at = at_offset(at);
    DWORD got = 0;
    if (windows::refused(calls, FileCall::read, path) || !::ReadFile(from, buffer.data(), want, &got, &read_at)) {
      if (::GetLastError() != ERROR_HANDLE_EOF) return last_error();
      got = 0;  // the end, sooner than told
    }
    if (got == 0) break;
    at_to = true;
    for (DWORD done = 0; done < got;) {
      OVERLAPPED write_at = at_offset(at + done);
      DWORD put = 0;
      if (windows::refused(calls, FileCall::write, path) ||
          !::WriteFile(to, buffer.data() + done, got - done, &put, &write_at)) {
        return last_error();
      }
      if (put == 0) return kDiskFull;
      done += put;
    }
    at_to = false;
    at += got;
  }
  at_to = true;
  if (!whole) return 0;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (windows::refused(calls, FileCall::truncate, path) || !::SetFilePointerEx(to, end, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(to)) {
    return last_error();
  }
  if (windows::refused(calls, FileCall::sync, path) || !::FlushFileBuffers(to)) return last_error();
  return 0;
}

// The bytes of a cluster on the volume of `folder`, where Windows tells them.
std::uint64_t cluster_bytes(const std::wstring& folder) {
  std::vector<wchar_t> root(kPathChars);
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (::GetVolumePathNameW(folder.empty() ? L"." : folder.c_str(), root.data(), kPathChars) &&
      ::GetDiskFreeSpaceW(root.data(), &sectors, &bytes, &free_clusters, &clusters) && sectors > 0 && bytes > 0) {
    return static_cast<std::uint64_t>(sectors) * bytes;
  }
  return room::kUntoldBlock;
}

// Whether the volume has the room that `size` bytes take in `target` beyond what it holds
// now, where the room cannot be reserved: counted in clusters, with one of the file's own
// bookkeeping for every few hundred.
int check_room(FileSystem& fs, const std::string& path, HANDLE target, std::uint64_t size) {
  const std::wstring folder = folder_of(windows::wide_from_utf8(path));
  FILE_STANDARD_INFO held{};
  ULARGE_INTEGER free_bytes{};
  if (windows::refused(fs, FileCall::inspect, path) ||
      !::GetFileInformationByHandleEx(target, FileStandardInfo, &held, sizeof held) ||
      !::GetDiskFreeSpaceExW(folder.empty() ? nullptr : folder.c_str(), &free_bytes, nullptr, nullptr)) {
    return last_error();
  }
  return room::check(size, cluster_bytes(folder), static_cast<std::uint64_t>(held.AllocationSize.QuadPart),
                     free_bytes.QuadPart);
}

// Reserves the room that `new_size` bytes take in the target before one of its bytes
// changes, so a full disk fails the copy with the target whole; where the volume cannot
// reserve (Wine cannot), makes sure the room is free. Never less room than the target
// holds: that would cut it now.
int make_room(FileSystem& fs, const std::string& path, HANDLE target, std::uint64_t new_size, std::uint64_t old_size) {
  if (new_size <= old_size) return 0;
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(new_size);
  if (!windows::refused(fs, FileCall::reserve, path) &&
      ::SetFileInformationByHandle(target, FileAllocationInfo, &room, sizeof room)) {
    return 0;
  }
  switch (const DWORD err = ::GetLastError()) {
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_PARAMETER: return check_room(fs, path, target, new_size);
    default: return windows::dos_error_from_windows(err);
  }
}

// The lock through which two runs copying into one target take turns: a byte far past any
// end, which keeps no reader or writer out.
bool take_turn(FileSystem& fs, const std::string& path, HANDLE target) {
  OVERLAPPED turn = at_offset(0x7FFFFFFFFFFFFFFFull);  // the byte earlier versions lock too
  return !windows::refused(fs, FileCall::lock, path) && ::LockFileEx(target, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
}

// The target opened for the copy at the end, to be read too where it may be, for its old
// bytes to be kept until the copy is whole; others may go on reading, writing and renaming
// it meanwhile.
HANDLE open_for_copy(const std::wstring& target, bool& readable) {
  constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  readable = true;
  HANDLE h = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, kSharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) return h;
  readable = false;
  return ::CreateFileW(target.c_str(), GENERIC_WRITE, kSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A second descriptor of `h`, or -1.
int duplicate(HANDLE h) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return -1;
  }
  return descriptor_for(copy);
}

// A copy's old bytes, kept until the copy is whole: their file, its name and its place
// among those removed on a way out.
struct Backup {
  int& fd;
  std::string& path;
  int& slot;
};

// Every step of a copy into the target that can fail before the target changes: this
// run's turn at it, the target's old bytes kept in a file in `temp_folder` (where the
// target may be read: `restore`, else -1), and the room for the new bytes of `from`.
// 0 or a DOS error number, the failure told in `failure` where it is not the target's.
int prepare_copy(FileSystem& fs, const std::string& path, HANDLE from, HANDLE target, int restore,
                 const std::string& temp_folder, Backup& kept, std::uint64_t& old_size, FailureDetail& failure) {
  (void)take_turn(fs, path, target);  // a volume without locks still takes the copy, untaken turns and all
  const std::optional<std::uint64_t> new_size = size_of(fs, path, from);
  const std::optional<std::uint64_t> target_size = size_of(fs, path, target);
  if (!new_size || !target_size) return last_error();
  old_size = *target_size;
  if (restore >= 0) {
    // The old bytes, kept on the disk until the copy is whole, in a file of the run's own
    // that the set's journal names: a kill during the copy leaves them for the next run to
    // copy back. Beside the target, where the folder takes a file and the clean-up of the
    // target's left-overs finds it; else in the temporary folder.
    const std::wstring target_path = windows::wide_from_utf8(path);
    DWORD err = ERROR_FILENAME_EXCED_RANGE;
    HANDLE backup = INVALID_HANDLE_VALUE;
    std::wstring made;
    ::AcquireSRWLockExclusive(&pending::g_making);
    for (const std::wstring& folder : {folder_of(target_path), windows::wide_from_utf8(temp_folder)}) {
      const std::optional<std::wstring> part = name_part(name_of(target_path), name_limit(folder));
      if (!part) continue;
      if (windows::refused(fs, FileCall::open, windows::utf8_from_wide(folder))) {
        err = ::GetLastError();
        continue;
      }
      backup = make_own_file(folder, *part, FILE_ATTRIBUTE_NORMAL, made, err);
      if (backup != INVALID_HANDLE_VALUE) break;
    }
    if (backup != INVALID_HANDLE_VALUE) {
      kept.slot = pending::take(with_zero(made));
      if (kept.slot < 0) {
        ::CloseHandle(backup);
        ::DeleteFileW(made.c_str());
        backup = INVALID_HANDLE_VALUE;
        err = ERROR_TOO_MANY_OPEN_FILES;
      }
    }
    ::ReleaseSRWLockExclusive(&pending::g_making);
    if (backup == INVALID_HANDLE_VALUE) {
      const int dos_error = windows::dos_error_from_windows(err);
      failure = {path, told::no_temporary_file(temp_folder, dos_error_text(dos_error))};
      return dos_error;
    }
    kept.path = windows::utf8_from_wide(made);
    kept.fd = descriptor_for(backup);
    if (kept.fd < 0) return kTooManyOpenFiles;
    bool at_backup = false;
    if (const int copied = copy_bytes(&fs, handle_of(restore), backup, old_size, path, at_backup, true);
        copied != 0) {
      if (at_backup && kept.path.starts_with(temp_folder)) {
        failure = {path, told::temporary_write_failed(temp_folder, copied)};
      }
      return copied;
    }
  }
  return make_room(fs, path, target, *new_size, old_size);
}

// The old bytes kept by `prepare_copy` back in `target`, whole: its size and identity as
// they were. Nothing may stop it, so its calls go past the file-system seam. Where it
// fails, the old bytes' file stays, and is not removed on the way out.
int put_old_bytes_back(HANDLE target, int restore, Backup& kept, std::uint64_t old_size, const std::string& path) {
  if (restore >= 0 && kept.fd >= 0) {
    bool at_target = false;
    const int err = copy_bytes(nullptr, handle_of(kept.fd), handle_of(restore), old_size, path, at_target, true);
    if (err != 0 && !kept.path.empty()) {
      pending::release(std::exchange(kept.slot, -1));
      kept.path.clear();
    }
    return err;
  }
  // An unreadable target, kept by its room alone: only an empty one can be put back.
  if (old_size > 0) return kAccessDenied;
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(target, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(target) || !::FlushFileBuffers(target)) {
    return last_error();
  }
  return 0;
}

}  // namespace

namespace turns {

// A folder takes no lock on Windows; its turn is a mutex named after the folder's identity
// (its volume and file index), seen by every session, which the system gives to the next
// run when the run holding it ends in any way. A mutex that another user's run made and
// that this user may not take is done without, as a folder that takes no lock on POSIX.
EndingsHeld::EndingsHeld() : before_{} {}
EndingsHeld::~EndingsHeld() = default;
bool EndingsHeld::one_came() const { return false; }

std::vector<std::intptr_t> take(const std::vector<std::string>& paths, FileSystem& fs) {
  std::vector<FileId> folders;
  for (const std::string& path : paths) {
    std::wstring folder = folder_of(windows::wide_from_utf8(path));
    if (folder.empty()) folder = L".";
    if (windows::refused(fs, FileCall::open, windows::utf8_from_wide(folder))) continue;
    const HANDLE h = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!known) continue;
    const FileId id = windows::file_id_of(info);
    if (std::find(folders.begin(), folders.end(), id) == folders.end()) folders.push_back(id);
  }
  // In one order for every run, so two runs never wait for each other's.
  std::sort(folders.begin(), folders.end(), [](const FileId& a, const FileId& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  std::vector<std::intptr_t> held;
  for (const FileId& id : folders) {
    wchar_t name[96];
    std::swprintf(name, std::size(name), L"Global\\veldrin-outputs-%016llx-%016llx", static_cast<unsigned long long>(id.device),
                  static_cast<unsigned long long>(id.inode));
    const HANDLE turn = ::CreateMutexW(nullptr, FALSE, name);
    if (turn == nullptr) continue;
    const DWORD waited = ::WaitForSingleObject(turn, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      ::CloseHandle(turn);
      continue;
    }
    held.push_back(reinterpret_cast<std::intptr_t>(turn));
  }
  return held;
}

void give_back(std::vector<std::intptr_t>& held) {
  for (const std::intptr_t turn : held) {
    ::ReleaseMutex(reinterpret_cast<HANDLE>(turn));
    ::CloseHandle(reinterpret_cast<HANDLE>(turn));
  }
  held.clear();
}

}  // namespace turns

Result<OutputFile> OutputFile::begin_on_host(std::string_view dos_path, FileSystem& fs) {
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
  // A killed run's set in this folder is put back before anything here is looked at
  // again, and before its left-overs, some of which hold old versions, are removed.
  if (journal::finish_left_sets(fs, windows::utf8_from_wide(folder))) return begin(dos_path, fs);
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
  bool readable = false;
  const HANDLE to =
      windows::refused(fs, FileCall::open, named_utf8) ? INVALID_HANDLE_VALUE : open_for_copy(named, readable);
  if (to == INVALID_HANDLE_VALUE) return fail(last_error());
  out.target_fd_ = descriptor_for(to);
  if (out.target_fd_ < 0) return fail(kTooManyOpenFiles);
  if (readable) {
    out.restore_fd_ = duplicate(to);
    if (out.restore_fd_ < 0) return fail(kTooManyOpenFiles);
  }
  std::wstring temp;
  DWORD err = 0;
  if (!temporary_folder(temp, err)) {
    const int dos_error = windows::dos_error_from_windows(err);
    return Result<OutputFile>::failure(dos_error, {named_utf8, no_temporary_folder(dos_error)});
  }
  out.temp_folder_ = windows::utf8_from_wide(temp);
  // A copy's old bytes may wait in the temporary folder, with their set's journal.
  if (journal::finish_left_sets(fs, out.temp_folder_)) return begin(dos_path, fs);
  const HANDLE scratch = make_scratch_file(fs, temp, err);
  if (scratch == INVALID_HANDLE_VALUE) {
    const int dos_error = windows::dos_error_from_windows(err);
    return Result<OutputFile>::failure(
        dos_error, {named_utf8, told::no_temporary_file(out.temp_folder_, dos_error_text(dos_error))});
  }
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
  if (err != 0) {
    // A copy's bytes go to the temporary folder first: that is the disk that failed.
    failure_ = {target_path_, mode_ == Mode::copy ? told::temporary_write_failed(temp_folder_, err) : std::string()};
  }
  return err;
}

int OutputFile::prepare_in_place() {
  // A device cannot be flushed, and needs not be.
  const HANDLE h = handle_of(fd_);
  int err = 0;
  if (::GetFileType(h) == FILE_TYPE_DISK && !::FlushFileBuffers(h)) err = last_error();
  if (::_close(fd_) != 0 && err == 0) err = kGeneralFailure;
  fd_ = -1;
  return err;
}

int OutputFile::prepare_copy_now() {
  Backup kept{backup_fd_, backup_path_, backup_slot_};
  return prepare_copy(*fs_, target_path_, handle_of(fd_), handle_of(target_fd_), restore_fd_, temp_folder_, kept,
                      old_size_, failure_);
}

int OutputFile::prepare_replace() {
  // Every byte on the disk before the name changes, so a crash after the move cannot leave
  // an empty listing under the old name.
  if (windows::refused(*fs_, FileCall::sync, new_path_) || !::FlushFileBuffers(handle_of(fd_))) return last_error();
  BY_HANDLE_FILE_INFORMATION made{};
  if (windows::refused(*fs_, FileCall::inspect, new_path_) || !::GetFileInformationByHandle(handle_of(fd_), &made)) {
    return last_error();
  }
  new_id_ = windows::file_id_of(made);
  return keep_old_target();
}

int OutputFile::keep_old_target() {
  // An existing target steps aside at `install` under a second name of the run's own,
  // chosen now for the set's journal, where it waits until `settle`.
  keep_ = Keep::nothing;
  old_path_.clear();
  if (!target_now()) return 0;  // a new target: a put-back removes it
  const std::optional<std::wstring> aside = names::with_unique(windows::wide_from_utf8(new_path_), unique_chars());
  if (!aside) return kAccessDenied;  // no new file's name, which `begin` makes
  old_path_ = windows::utf8_from_wide(*aside);
  keep_ = Keep::link;
  return 0;
}

// The new bytes into the target, prepared by `prepare_copy`, and its old bytes back when
// any step fails. Ctrl-C during the copy ends the program only after it (its handler waits
// for the lock held here, through a slot held meanwhile, with no file to remove unless the
// new file beside the target), so the target is not left part new and part old.
int OutputFile::install_copy() {
  if (slot_ < 0) slot_ = pending::take(with_zero(std::wstring()));
  const HANDLE target = handle_of(target_fd_);
  ::AcquireSRWLockExclusive(&pending::g_making);
  const std::optional<std::uint64_t> size = size_of(*fs_, target_path_, handle_of(fd_));
  bool at_target = false;
  int err = size ? copy_bytes(fs_, handle_of(fd_), target, *size, target_path_, at_target, true) : last_error();
  if (err == 0) {
    // Another program may have put a file of its own at the target's path meanwhile: the
    // copy went into one that no name shows any more.
    BY_HANDLE_FILE_INFORMATION copied{};
    const std::optional<FileId> named = target_now();
    if (!named || !::GetFileInformationByHandle(target, &copied) || *named != windows::file_id_of(copied)) {
      failure_ = {target_path_, "another program put a file of its own there during the copy"};
      err = kAccessDenied;
    }
  }
  Backup kept{backup_fd_, backup_path_, backup_slot_};
  if (err != 0) (void)put_old_bytes_back(target, restore_fd_, kept, old_size_, target_path_);
  ::ReleaseSRWLockExclusive(&pending::g_making);
  return err;
}

int OutputFile::install_replace() {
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
  std::wstring old = windows::wide_from_utf8(old_path_);
  if (replacing && old.empty()) {
    // A target made since `prepare`.
    const std::optional<std::wstring> aside = names::with_unique(from, unique_chars());
    if (!aside) return kAccessDenied;  // no new file's name, which `begin` makes
    old = *aside;
  }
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
  // Still held: the new bytes go into the target itself, as a copy does, its old bytes
  // kept until the copy is whole, and named in the set's journal before it starts.
  bool readable = false;
  const HANDLE target = open_for_copy(to, readable);
  if (target == INVALID_HANDLE_VALUE) return last_error();
  target_fd_ = descriptor_for(target);
  if (target_fd_ < 0) return kTooManyOpenFiles;
  if (readable && (restore_fd_ = duplicate(target)) < 0) return kTooManyOpenFiles;
  std::wstring temp;
  DWORD err = 0;
  if (!temporary_folder(temp, err)) {
    const int dos_error = windows::dos_error_from_windows(err);
    failure_ = {target_path_, no_temporary_folder(dos_error)};
    return dos_error;
  }
  temp_folder_ = windows::utf8_from_wide(temp);
  Backup kept{backup_fd_, backup_path_, backup_slot_};
  if (const int prepared = prepare_copy(*fs_, target_path_, handle_of(fd_), target, restore_fd_, temp_folder_, kept,
                                        old_size_, failure_);
      prepared != 0) {
    return prepared;
  }
  mode_ = Mode::copy;
  return kNowACopy;
}

int OutputFile::put_back_copy() {
  ::AcquireSRWLockExclusive(&pending::g_making);
  Backup kept{backup_fd_, backup_path_, backup_slot_};
  const int err = put_old_bytes_back(handle_of(target_fd_), restore_fd_, kept, old_size_, target_path_);
  ::ReleaseSRWLockExclusive(&pending::g_making);
  return err;
}



int OutputFile::put_back_replace() {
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

void OutputFile::remove_old_version() { ::DeleteFileW(windows::wide_from_utf8(old_path_).c_str()); }

std::optional<FileId> OutputFile::target_now() const {
  if (mode_ == Mode::stream || target_path_.empty()) return std::nullopt;
  return identity_at(target_path_);
}

void sync_folder_of(const std::string&, FileSystem&) {}

// A set's journal on Windows: its files are made as a new file is, open without sharing
// for as long as the run lives, so that an open of one by another run fails while its run
// lives and succeeds once the run is killed, which closes it. The names a move makes are
// on the disk as the move returns (MOVEFILE_WRITE_THROUGH); a file's bytes once flushed.
namespace journal {

std::string absolute(const std::string& path) {
  if (path.empty()) return path;
  const std::wstring wide = windows::wide_from_utf8(path);
  std::vector<wchar_t> full(kPathChars);
  const DWORD n = ::GetFullPathNameW(wide.c_str(), kPathChars, full.data(), nullptr);
  if (n == 0 || n >= kPathChars) return path;
  return windows::utf8_from_wide(std::wstring_view(full.data(), n));
}

bool same_path(const std::string& a, const std::string& b) {
  const std::wstring wa = windows::wide_from_utf8(a), wb = windows::wide_from_utf8(b);
  return ::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

std::optional<FileId> id_at(FileSystem& fs, const std::string& path) {
  if (path.empty() || windows::refused(fs, FileCall::inspect, path)) return std::nullopt;
  return identity_at(path);
}

bool remove_name(FileSystem& fs, const std::string& path) {
  if (path.empty()) return true;
  if (windows::refused(fs, FileCall::remove, path)) return false;
  if (::DeleteFileW(windows::wide_from_utf8(path).c_str())) return true;
  const DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

bool rename_over(FileSystem& fs, const std::string& from, const std::string& to) {
  return !windows::refused(fs, FileCall::rename, to) &&
         ::MoveFileExW(windows::wide_from_utf8(from).c_str(), windows::wide_from_utf8(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool copy_back(FileSystem& fs, const Entry& e, bool& changed) {
  constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE from = INVALID_HANDLE_VALUE;
  if (!e.backup.empty()) {
    from = windows::refused(fs, FileCall::open, e.backup)
               ? INVALID_HANDLE_VALUE
               : ::CreateFileW(windows::wide_from_utf8(e.backup).c_str(), GENERIC_READ, kSharing, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Gone: the old bytes went back already, by the run itself.
    if (from == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  const HANDLE to = windows::refused(fs, FileCall::open, e.target)
                        ? INVALID_HANDLE_VALUE
                        : ::CreateFileW(windows::wide_from_utf8(e.target).c_str(), GENERIC_WRITE, kSharing, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD to_error = to == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok = to != INVALID_HANDLE_VALUE && !windows::refused(fs, FileCall::inspect, e.target) &&
            ::GetFileInformationByHandle(to, &info) && windows::file_id_of(info) == e.target_id &&
            (from == INVALID_HANDLE_VALUE || size_of(fs, e.backup, from) == e.old_size);
  if (ok) {
    changed = true;
    bool at_target = false;
    if (from != INVALID_HANDLE_VALUE) {
      ok = copy_bytes(&fs, from, to, e.old_size, e.target, at_target, true) == 0;
    } else {
      const LARGE_INTEGER start{};
      ok = !windows::refused(fs, FileCall::truncate, e.target) && ::SetFilePointerEx(to, start, nullptr, FILE_BEGIN) &&
           ::SetEndOfFile(to) && ::FlushFileBuffers(to);
    }
  }
  if (from != INVALID_HANDLE_VALUE) ::CloseHandle(from);
  if (to != INVALID_HANDLE_VALUE) ::CloseHandle(to);
  return ok || to_error == ERROR_FILE_NOT_FOUND;
}

std::intptr_t take(FileSystem& fs, const std::string& path, std::string& bytes) {
  // For this run alone, deletable by it: an open that fails while another run has it open.
  if (windows::refused(fs, FileCall::open, path)) return -1;
  const HANDLE h = ::CreateFileW(windows::wide_from_utf8(path).c_str(), GENERIC_READ | DELETE, FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info{};
  const std::optional<std::uint64_t> size = size_of(fs, path, h);
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 || !size ||
      *size >= (std::uint64_t{1} << 30)) {
    ::CloseHandle(h);
    return -1;
  }
  bytes.assign(static_cast<std::size_t>(*size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    OVERLAPPED at = at_offset(got);
    DWORD n = 0;
    if (windows::refused(fs, FileCall::read, path) ||
        !::ReadFile(h, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, &at) || n == 0) {
      break;
    }
    got += n;
  }
  if (got < bytes.size()) {  // unread: a later run tries again
    ::CloseHandle(h);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(h);
}

void let_go(std::intptr_t held) { ::CloseHandle(reinterpret_cast<HANDLE>(held)); }

bool journals_in(FileSystem& fs, const std::string& folder, std::vector<std::string>& paths) {
  if (windows::refused(fs, FileCall::list, folder.empty() ? std::string(".") : folder)) return false;
  const std::wstring prefix = windows::wide_from_utf8(folder);
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((prefix + L".*" + windows::wide_from_utf8(names::kJournalSuffix)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string entry = windows::utf8_from_wide(found.cFileName);
    if (names::is_journal_name(entry)) paths.push_back(folder + entry);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}

int write(Set& set, const std::vector<std::string>& folders, FileSystem& fs, Written& written,
          FailureDetail& failure) {
  const auto fail = [&](const std::string& path, int dos_error) {
    failure = {path, dos_error_text(dos_error)};
    finish(written, fs);
    return dos_error;
  };
  for (Entry& e : set.entries) {
    for (std::string* name : {&e.target, &e.new_path, &e.kept_path, &e.backup}) *name = absolute(*name);
  }
  // One file in each folder, however its outputs spell it.
  std::vector<std::string> dirs;
  for (const std::string& folder : folders) {
    std::string dir = absolute(folder.empty() ? std::string(".") : folder);
    if (dir.back() != '\\' && dir.back() != '/') dir.push_back('\\');
    if (std::none_of(dirs.begin(), dirs.end(), [&](const std::string& known) { return same_path(known, dir); })) {
      dirs.push_back(dir);
    }
  }
  for (const std::string& dir : dirs) {
    std::wstring path;
    DWORD err = 0;
    ::AcquireSRWLockExclusive(&pending::g_making);
    const HANDLE h = windows::refused(fs, FileCall::open, dir)
                         ? (err = ::GetLastError(), INVALID_HANDLE_VALUE)
                         : make_own_file(windows::wide_from_utf8(dir), {}, FILE_ATTRIBUTE_NORMAL, path, err, true);
    if (h != INVALID_HANDLE_VALUE) {
      written.paths.push_back(windows::utf8_from_wide(path));
      written.handles.push_back(reinterpret_cast<std::intptr_t>(h));
      written.slots.push_back(pending::take(with_zero(path)));
    }
    ::ReleaseSRWLockExclusive(&pending::g_making);
    if (h == INVALID_HANDLE_VALUE) return fail(path.empty() ? dir : windows::utf8_from_wide(path), windows::dos_error_from_windows(err));
  }
  set.copies = written.paths;
  const std::string bytes = encode(set);
  for (std::size_t i = 0; i < written.paths.size(); ++i) {
    const std::string& path = written.paths[i];
    const HANDLE h = reinterpret_cast<HANDLE>(written.handles[i]);
    if (windows::refused(fs, FileCall::write, path)) return fail(path, last_error());
    if (const int err = write_all(h, std::as_bytes(std::span(bytes.data(), bytes.size()))); err != 0) {
      return fail(path, err);
    }
    if (windows::refused(fs, FileCall::sync, path) || !::FlushFileBuffers(h)) return fail(path, last_error());
  }
  return 0;
}

int mark_done(Written& written, FileSystem& fs, FailureDetail& failure) {
  static constexpr char kDone = 'D';
  for (std::size_t i = 0; i < written.paths.size(); ++i) {
    const std::string& path = written.paths[i];
    const HANDLE h = reinterpret_cast<HANDLE>(written.handles[i]);
    OVERLAPPED at = at_offset(kDoneAt);
    DWORD put = 0;
    if (windows::refused(fs, FileCall::write, path) || !::WriteFile(h, &kDone, 1, &put, &at) || put != 1 ||
        windows::refused(fs, FileCall::sync, path) || !::FlushFileBuffers(h)) {
      const int err = last_error();
      failure = {path, dos_error_text(err)};
      return err;
    }
  }
  return 0;
}

void finish(Written& written, FileSystem& fs, bool keep) {
  for (std::size_t i = 0; i < written.paths.size(); ++i) {
    const std::string& path = written.paths[i];
    // Removed while still open, so no other run takes it for a killed run's first.
    if (!keep && !windows::refused(fs, FileCall::remove, path)) ::DeleteFileW(windows::wide_from_utf8(path).c_str());
    ::CloseHandle(reinterpret_cast<HANDLE>(written.handles[i]));
    pending::release(written.slots[i]);
  }
  written = {};
}

}  // namespace journal

void prepare_output_files() {}

void OutputFile::discard_files() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!new_path_.empty()) {
    ::DeleteFileW(windows::wide_from_utf8(new_path_).c_str());
    new_path_.clear();
  }
  // Opened with delete sharing: the old bytes' file goes when its handle closes, below.
  if (!backup_path_.empty()) {
    if (!windows::refused(*fs_, FileCall::remove, backup_path_)) ::DeleteFileW(windows::wide_from_utf8(backup_path_).c_str());
    backup_path_.clear();
  }
  pending::release(std::exchange(backup_slot_, -1));
  // The turn at a copy goes with the target's descriptors.
  for (int* fd : {&target_fd_, &backup_fd_, &restore_fd_}) {
    if (*fd >= 0) ::_close(*fd);
    *fd = -1;
  }
  release();
}

void OutputFile::close_fd(int fd) { ::_close(fd); }

}  // namespace host

namespace host {

void left_overs::remove_in(std::string_view dos_folder, const std::function<bool(std::string_view name)>& whose,
                           FileSystem& fs) {
  std::wstring folder = dos_folder.empty() ? std::wstring(L".") : windows::wide_path(dos_folder);
  if (windows::refused(fs, FileCall::list, windows::utf8_from_wide(folder))) return;
  if (folder.back() != L'\\' && folder.back() != L':') folder.push_back(L'\\');
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L".*" + windows::wide_from_utf8(kSuffix)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> theirs;
  do {
    const std::wstring_view entry = found.cFileName;
    const names::Whose<std::wstring_view> named = names::whose_new_file(entry);
    if (named.earlier.empty()) continue;
    if ((!named.part.empty() && whose(windows::utf8_from_wide(named.part))) ||
        whose(windows::utf8_from_wide(named.earlier))) {
      theirs.emplace_back(entry);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  // A live run's file is open without sharing, so this open of it fails.
  for (const std::wstring& entry : theirs) {
    const std::wstring path = folder + entry;
    if (journal::spared(windows::utf8_from_wide(path))) continue;
    if (windows::refused(fs, FileCall::remove, windows::utf8_from_wide(path))) continue;
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
}

}  // namespace host
