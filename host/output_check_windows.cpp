#include <string>
#include <vector>

#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/output_check.h"
#include "host/windows_host.h"

namespace host {

namespace {

// More than one name: the output is copied into it at the end, through a file in the
// temporary folder, so that every name shows it.
bool copied_into(const std::wstring& named) {
  const HANDLE h = ::CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool several = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
                       info.nNumberOfLinks > 1;
  ::CloseHandle(h);
  return several;
}

// Whether the temporary folder is there to take the file that a copy into `shown` waits in.
Result<bool> check_temporary_folder(const std::string& shown) {
  std::vector<wchar_t> path(32768);
  const DWORD n = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
  if (n == 0 || n >= path.size()) {
    const int dos_error = windows::dos_error_from_windows(n == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return Result<bool>::failure(dos_error, {shown, "no temporary folder: " + dos_error_text(dos_error)});
  }
  const std::wstring folder(path.data(), n);
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  const DWORD err = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY;
  const int dos_error = windows::dos_error_from_windows(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
  return Result<bool>::failure(dos_error, {shown, "no temporary file can be made in " + windows::utf8_from_wide(folder) +
                                                      ": " + dos_error_text(dos_error)});
}

}  // namespace

// Windows tells by attributes what a write would meet: a folder, or a file marked
// read-only, is refused as OutputFile refuses it. A folder's read-only mark means nothing
// to Windows, so the folder's existence is what counts.
Result<bool> check_output(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    return Result<bool>::failure(kFileNotFound, {std::string(dos_path), "no file name"});
  }
  const std::wstring named = windows::wide_path(dos_path);
  const std::string shown = windows::utf8_from_wide(named);
  const DWORD attributes = ::GetFileAttributesW(named.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Result<bool>::failure(kAccessDenied, {shown, "a folder"});
    if (attributes & FILE_ATTRIBUTE_READONLY) return Result<bool>::failure(kAccessDenied, {shown, "marked read-only"});
    return copied_into(named) ? check_temporary_folder(shown) : true;
  }
  const DWORD err = ::GetLastError();
  if (err != ERROR_FILE_NOT_FOUND) return Result<bool>::failure(windows::dos_error_from_windows(err), {shown, {}});
  const auto slash = named.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return true;  // the current folder
  const std::wstring folder = named.substr(0, slash + 1);
  const DWORD folder_attributes = ::GetFileAttributesW(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES || !(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Result<bool>::failure(kPathNotFound, {shown, {}});
  }
  return true;
}

}  // namespace host
