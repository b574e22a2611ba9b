// Which file a path names, on Windows: the volume's serial number and the file's index,
// the same for every name of the file.
#include <string>
#include <vector>

#include "host/file_identity.h"
#include "host/paths.h"
#include "host/windows_host.h"

namespace host {
namespace {

std::optional<FileId> id_of_path(const std::wstring& path) {
  // No access beyond the attributes, every sharing, so that no open of the BBS's is in the
  // way and none is disturbed; a folder opens only with backup semantics.
  const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return windows::file_id_of(info);
}

bool ends_with_case_blind(const std::wstring& name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::wstring_view tail = std::wstring_view(name).substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // The suffix is ASCII (".DIR"): only an ASCII character of the name can match it.
    const wchar_t a = tail[i];
    if (a >= 0x80 || dos_upper(static_cast<char>(a)) != dos_upper(suffix[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<FileId> file_id(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  return id_of_path(windows::wide_path(dos_path));
}

std::vector<FileId> file_ids_in_folder(std::string_view dos_folder, std::string_view suffix) {
  std::vector<FileId> ids;
  if (dos_folder.find('\0') != std::string_view::npos) return ids;
  std::wstring folder = dos_folder.empty() ? std::wstring(L".") : windows::wide_path(dos_folder);
  if (folder.back() != L'\\' && folder.back() != L':') folder.push_back(L'\\');
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return ids;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L".." || !ends_with_case_blind(name, suffix)) continue;
    if (const auto id = id_of_path(folder + name)) ids.push_back(*id);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return ids;
}

// Windows shows few links as links (none of those a Linux side makes under Wine), and opens
// a file through them: the identity of each file of the folder is where its name leads. A
// link that leads nowhere yet is not looked into.
LinkedFiles files_linked_from_folder(std::string_view dos_folder, std::string_view suffix) {
  return {file_ids_in_folder(dos_folder, suffix), {}};
}

// Windows names a file's folder and its links less directly; the folder's files are asked
// instead.
bool is_named_in_folder(const std::optional<FileId>& file, std::string_view, std::string_view dos_folder,
                        std::string_view suffix) {
  return is_in_folder(file, dos_folder, suffix);
}

NewFilePlace new_file_place(std::string_view dos_path) {
  const std::string_view folder = dos_folder_of(dos_path);
  const std::vector<std::string> parts = split_dos_path(dos_path);
  return {file_id(folder.empty() ? std::string_view(".") : folder), parts.back()};
}

}  // namespace host
