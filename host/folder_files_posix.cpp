/*
 * Both functions resolve a BBS path to a host path, then use POSIX calls: opendir and readdir to
 * list, unlink to remove.
 */
#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include "host/folder_files.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {

std::vector<std::string> names_in_folder(std::string_view dos_folder) {
  std::vector<std::string> names;
  // c_str() would end at an embedded zero and open a different, shorter path.
  if (dos_folder.find('\0') != std::string_view::npos) return names;
  const std::string folder = dos_folder.empty() ? std::string(".") : resolve_dos_path(dos_folder);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* de = ::readdir(dir)) {
    const std::string_view name = de->d_name;
    // The name is copied because the next readdir may overwrite the entry.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

int remove_file(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return 2;
  if (::unlink(resolve_dos_path(dos_path).c_str()) == 0) return 0;
  return posix::dos_error_from_errno(errno, true);
}

}  // namespace host
