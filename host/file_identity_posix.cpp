#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "host/file_identity.h"
#include "host/paths.h"

namespace host {
namespace {

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileId> file_id(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  struct stat st {};
  if (::stat(resolve_dos_path(dos_path).c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

std::vector<FileId> file_ids_in_folder(std::string_view dos_folder, std::string_view suffix) {
  std::vector<FileId> ids;
  if (dos_folder.find('\0') != std::string_view::npos) return ids;
  const std::string folder = dos_folder.empty() ? std::string() : resolve_dos_path(dos_folder);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return ids;
  const bool needs_separator = !folder.empty() && folder[folder.size() - 1] != '/';
  while (const dirent* de = ::readdir(dir)) {
    const std::string_view name = de->d_name;
    if (name.size() < suffix.size() || !same_dos_name(name.substr(name.size() - suffix.size()), suffix)) continue;
    std::string path = folder;
    if (needs_separator) path += '/';
    path += name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ids.push_back(id_of(st));
  }
  ::closedir(dir);
  return ids;
}

}  // namespace host
