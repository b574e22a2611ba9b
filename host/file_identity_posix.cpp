/*
 * Tells files apart by the device and inode that stat reports, so different spellings of a path
 * and links to one file compare equal. Paths pass through resolve_dos_path before the system sees
 * them, and a failed lookup gives an empty or false answer, not an error. is_named_in_folder tries
 * to settle the matter from one path and falls back on is_in_folder when it cannot.
 */
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "host/file_identity.h"
#include "host/file_system.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {
namespace {

// An inode number is unique only within its file system, hence the device beside it.
FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileId> file_id(std::string_view dos_path) {
  // A NUL would cut the path short at c_str(), and stat would then answer for another file.
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  struct stat st {};
  if (::stat(resolve_dos_path(dos_path).c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

bool is_named_in_folder(const std::optional<FileId>& file, std::string_view dos_path, std::string_view dos_folder,
                        std::string_view suffix) {
  if (!file || dos_path.find('\0') != std::string_view::npos || dos_folder.find('\0') != std::string_view::npos) {
    return false;
  }
  char real[PATH_MAX];
  struct stat st {};
  // The folder is asked instead when the path does not resolve, when it no longer names `file`, or
  // when the file has several hard links, of which realpath shows just one.
  if (::realpath(resolve_dos_path(dos_path).c_str(), real) == nullptr || ::stat(real, &st) != 0 || st.st_nlink > 1 ||
      id_of(st) != *file) {
    return is_in_folder(file, dos_folder, suffix);
  }
  const std::string_view path = real;
  // realpath gives an absolute path, so a slash is always found. For "/bbs/data/MAIN.DIR" it is at
  // 9: the name is "MAIN.DIR", its last four characters are compared with ".DIR", and the parent
  // is "/bbs/data".
  const std::size_t slash = path.rfind('/');
  const std::string_view name = path.substr(slash + 1);
  // The length is tested first, as the subtraction would wrap around for a name shorter than the
  // suffix.
  if (name.size() < suffix.size() || !same_dos_name(name.substr(name.size() - suffix.size()), suffix)) return false;
  const std::string parent(slash == 0 ? std::string_view("/") : path.substr(0, slash));
  const std::string folder = dos_folder.empty() ? std::string(".") : resolve_dos_path(dos_folder);
  struct stat parent_st {}, folder_st {};
  // The folders are compared by identity, so a linked or differently spelled `dos_folder` still
  // matches.
  return ::stat(parent.c_str(), &parent_st) == 0 && ::stat(folder.c_str(), &folder_st) == 0 &&
         id_of(parent_st) == id_of(folder_st);
}

NewFilePlace new_file_place(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return {};
  std::string path = resolve_dos_path(dos_path);
  int err = 0;
  (void)posix::follow_links(system_file_system(), path, err);
  const auto slash = path.rfind('/');
  // "X" gives the folder ".", "/X" gives "/", and "a/X" gives "a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  NewFilePlace place{std::nullopt, slash == std::string::npos ? path : path.substr(slash + 1)};
  struct stat st {};
  // When the folder is missing, the place keeps its name but has no folder.
  if (::stat(folder.c_str(), &st) == 0) place.folder = id_of(st);
  return place;
}

LinkedFiles files_linked_from_folder(std::string_view dos_folder, std::string_view suffix) {
  LinkedFiles linked;
  if (dos_folder.find('\0') != std::string_view::npos) return linked;
  const std::string folder = dos_folder.empty() ? std::string() : resolve_dos_path(dos_folder);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return linked;
  const bool needs_separator = !folder.empty() && folder[folder.size() - 1] != '/';
  while (const dirent* de = ::readdir(dir)) {
    const std::string_view name = de->d_name;
    // Some file systems report no entry type; those entries go on to the lstat below, which
    // decides.
    if (de->d_type != DT_LNK && de->d_type != DT_UNKNOWN) continue;
    if (name.size() < suffix.size() || !same_dos_name(name.substr(name.size() - suffix.size()), suffix)) continue;
    std::string path = folder;
    if (needs_separator) path += '/';
    path += name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    // stat follows the link: success means that a file is at its end, failure that the link is
    // recorded as a place for a new one.
    if (::stat(path.c_str(), &st) == 0) {
      linked.files.push_back(id_of(st));
    } else {
      linked.places.push_back(new_file_place(path));
    }
  }
  ::closedir(dir);
  return linked;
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
    // Entries of every type count here, links by their target; a dangling link fails stat and is
    // left out.
    if (::stat(path.c_str(), &st) == 0) ids.push_back(id_of(st));
  }
  ::closedir(dir);
  return ids;
}

}  // namespace host
