/*
 * Does the same folder work through the wide Windows calls: names go in as UTF-16 and come back as
 * UTF-8. Listing and removal ask the given FileSystem first; the full path does not.
 */
#include <vector>

#include "host/folder_files.h"
#include "host/windows_host.h"

namespace host {

std::optional<std::vector<std::string>> names_in_folder(std::string_view dos_folder, FileSystem& fs) {
  if (dos_folder.find('\0') != std::string_view::npos) return std::nullopt;
  std::wstring folder = dos_folder.empty() ? std::wstring(L".") : windows::wide_path(dos_folder);
  if (windows::refused(fs, FileCall::list, windows::utf8_from_wide(folder))) return std::nullopt;
  // After a bare "C:" a backslash would turn the drive's current folder into its root, so "C:" is
  // searched as "C:*".
  if (folder.back() != L'\\' && folder.back() != L':') folder.push_back(L'\\');
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty drive's root has not even "." to find.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  // FindFirstFileW has already filled in the first entry, so it is taken before the next is asked
  // for.
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(windows::utf8_from_wide(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

Result<bool> remove_file(std::string_view dos_path, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<bool>::failure(2);
  const std::wstring path = windows::wide_path(dos_path);
  // A refused removal never reaches DeleteFileW; either failure is told from GetLastError.
  if (!windows::refused(fs, FileCall::remove, windows::utf8_from_wide(path)) && ::DeleteFileW(path.c_str())) return true;
  return Result<bool>::failure(windows::dos_error_from_windows(::GetLastError()), {windows::utf8_from_wide(path), {}});
}

std::string full_path(std::string_view dos_path) {
  const std::wstring path = windows::wide_path(dos_path);
  std::vector<wchar_t> full(32768);
  const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // When the buffer is too small, n is the size needed rather than a length written, so the path
  // is returned as it stands.
  if (n == 0 || n >= full.size()) return windows::utf8_from_wide(path);
  return windows::utf8_from_wide(std::wstring_view(full.data(), n));
}

}  // namespace host
