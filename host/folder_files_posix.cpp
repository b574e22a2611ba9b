/*
 * Lists a folder's names, unlinks a file and builds a full path through POSIX calls. Listing and
 * removal are first put to the given FileSystem, which may refuse them; the full path is worked
 * out without asking it.
 */
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "host/folder_files.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {

std::optional<std::vector<std::string>> names_in_folder(std::string_view dos_folder, FileSystem& fs) {
  // A NUL inside the path would cut it short at c_str() and name another folder.
  if (dos_folder.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string folder = dos_folder.empty() ? std::string(".") : resolve_dos_path(dos_folder);
  if (fs.refuses(FileCall::list, folder) != 0) return std::nullopt;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* de = ::readdir(dir)) {
    const std::string_view name = de->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

Result<bool> remove_file(std::string_view dos_path, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<bool>::failure(2);
  const std::string path = resolve_dos_path(dos_path);
  if (posix::through(fs, FileCall::remove, path, [&] { return ::unlink(path.c_str()); }) == 0) return true;
  // Kept at once, since the calls that build the failure may change errno.
  const int err = errno;
  return Result<bool>::failure(posix::dos_error_for_path(err, path), {path, std::strerror(err)});
}

std::string full_path(std::string_view dos_path) {
  const std::string path = resolve_dos_path(dos_path);
  const auto slash = path.rfind('/');
  // "/A.DIR" gives the folder "/", "/srv/A.DIR" gives "/srv", and a bare "A.DIR" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char full[PATH_MAX];
  // Only the folder is resolved, so the file itself need not exist.
  if (path.find('\0') != std::string::npos || ::realpath(folder.c_str(), full) == nullptr) return path;
  const std::string_view start = full;
  // The root already ends in a slash; a second would make "//A.DIR".
  return std::string(start) + (start.ends_with('/') ? "" : "/") + name;
}

}  // namespace host
