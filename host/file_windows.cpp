// Files on Windows. The descriptor a File keeps is a C runtime one wrapping the Windows
// handle, which every call here takes back out of it.
#include <io.h>

#include <fcntl.h>

#include <string>

#include "host/dos_error.h"
#include "host/file.h"
#include "host/windows_host.h"

namespace host {
namespace {

HANDLE handle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int last_error() { return windows::dos_error_from_windows(::GetLastError()); }

// Windows' reasons follow the machine's language; the number's own text reads the same
// everywhere, so the detail carries the path alone.
Result<File> failed(const std::wstring& path) {
  return Result<File>::failure(last_error(), {windows::utf8_from_wide(path), {}});
}

// The path a test's file system is told: the file's name as the file system spells it,
// whatever case the BBS path had, as POSIX hosts find it. The host's own file system
// needs no name, and so spends no look-up on one.
std::string host_path_of(HANDLE h, const std::wstring& path, const FileSystem& fs) {
  if (&fs == &system_file_system()) return windows::utf8_from_wide(path);
  wchar_t final_path[32768];
  const DWORD n = ::GetFinalPathNameByHandleW(h, final_path, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= 32768) return windows::utf8_from_wide(path);
  // Without the "\\?\" that Windows puts before it: the path as the sysop writes it.
  std::wstring_view named(final_path, n);
  if (named.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + windows::utf8_from_wide(named.substr(8));
  if (named.starts_with(L"\\\\?\\")) named.remove_prefix(4);
  return windows::utf8_from_wide(named);
}

// A descriptor for `h`, or -1 when the C runtime has none left (the handle is closed then).
int descriptor_for(HANDLE h) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

}  // namespace

Result<File> File::open_existing(std::string_view dos_path, Access access, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<File>::failure(kFileNotFound);
  const std::wstring path = windows::wide_path(dos_path);
  // Every other program may read, write and even rename the file meanwhile, as the BBS
  // must go on writing its data files during a listing.
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE h = windows::refused(fs, FileCall::open, windows::utf8_from_wide(path))
                       ? INVALID_HANDLE_VALUE
                       : ::CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed(path);
  // A device (CON, NUL, COM1) opens under any folder; it is no data file. Text read in
  // order comes from a named file here: Windows has no name for a pipe such as /dev/stdin.
  static_cast<void>(access);
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return Result<File>::failure(kAccessDenied, {windows::utf8_from_wide(path), "a device, not a file"});
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (windows::refused(fs, FileCall::inspect, windows::utf8_from_wide(path)) ||
      !::GetFileInformationByHandle(h, &info)) {
    const int err = last_error();
    ::CloseHandle(h);
    return Result<File>::failure(err, {windows::utf8_from_wide(path), {}});
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  std::string host_path = host_path_of(h, path, fs);
  const int fd = descriptor_for(h);
  if (fd < 0) return Result<File>::failure(kTooManyOpenFiles);
  return File(fs, fd, std::move(host_path), size, windows::file_id_of(info));
}

// Windows judges a file's reading at its open: the open tells, as it does for the reads.
Result<FileFacts> measure_existing(std::string_view dos_path, FileSystem& fs) {
  Result<File> file = File::open_existing(dos_path, Access::at_offsets, fs);
  if (!file) return Result<FileFacts>::failure_of(file);
  const FileFacts facts{file->size(), *file->id()};
  (void)file->close();
  return facts;
}

ReadResult File::read_at(std::uint64_t offset, std::span<std::byte> out) const {
  // One positioned read. It also moves the file's position, which no caller mixes with
  // `read` on the same file.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD want = out.size() > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(out.size());
  DWORD got = 0;
  if (windows::refused(*fs_, FileCall::read, host_path_) || !::ReadFile(handle(fd_), out.data(), want, &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return {0, 0};
    return {0, last_error()};
  }
  return {got, 0};
}

ReadResult File::read(std::span<std::byte> out) {
  const DWORD want = out.size() > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(out.size());
  DWORD got = 0;
  if (windows::refused(*fs_, FileCall::read, host_path_) || !::ReadFile(handle(fd_), out.data(), want, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, windows::dos_error_from_windows(error)};
  }
  return {got, 0};
}

int File::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  // _close closes the handle too, and fails only when that fails; a refused close lets the
  // handle go all the same, as a failed one does.
  const bool refused = windows::refused(*fs_, FileCall::close, host_path_);
  if (::_close(fd) != 0) return kGeneralFailure;
  return refused ? last_error() : 0;
}

}  // namespace host
