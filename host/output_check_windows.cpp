#include <string>

#include "host/dos_error.h"
#include "host/output_check.h"
#include "host/windows_host.h"

namespace host {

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
    return true;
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
