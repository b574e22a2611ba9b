/*
 * Both functions widen the BBS path for Win32; names return as UTF-8, a failed removal as a DOS
 * error number.
 */
#include "host/folder_files.h"
#include "host/windows_host.h"

namespace host {

std::vector<std::string> names_in_folder(std::string_view dos_folder) {
  std::vector<std::string> names;
  if (dos_folder.find('\0') != std::string_view::npos) return names;
  std::wstring folder = dos_folder.empty() ? std::wstring(L".") : windows::wide_path(dos_folder);
  // "C:" stays bare: "C:*" searches the drive's current folder, where "C:\*" would search its
  // root.
  if (folder.back() != L'\\' && folder.back() != L':') folder.push_back(L'\\');
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first entry, so it is handled before FindNextFileW
  // overwrites it.
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(windows::utf8_from_wide(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

int remove_file(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return 2;
  if (::DeleteFileW(windows::wide_path(dos_path).c_str())) return 0;
  return windows::dos_error_from_windows(::GetLastError());
}

}  // namespace host
