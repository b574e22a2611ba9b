#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/dos_error.h"
#include "host/output_check.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {
namespace {

Result<bool> failed(int dos_error, const std::string& path, int err) {
  return Result<bool>::failure(dos_error, {path, std::strerror(err)});
}

}  // namespace

Result<bool> check_output(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    return Result<bool>::failure(kFileNotFound, {std::string(dos_path), "no file name"});
  }
  const std::string named = resolve_dos_path(dos_path);
  struct stat st {};
  if (::stat(named.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failed(kAccessDenied, named, EISDIR);
    // The effective user's permission, as the open itself would be judged.
    if (::faccessat(AT_FDCWD, named.c_str(), W_OK, AT_EACCESS) != 0) {
      const int err = errno;
      return failed(posix::dos_error_for_path(err, named), named, err);
    }
    return true;
  }
  if (errno != ENOENT) {
    const int err = errno;
    return failed(posix::dos_error_for_path(err, named), named, err);
  }
  const auto slash = named.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
  struct stat folder_st {};
  if (::stat(folder.c_str(), &folder_st) != 0) {
    const int err = errno;
    return failed(posix::dos_error_for_path(err, named), named, err);
  }
  if (!S_ISDIR(folder_st.st_mode)) return failed(kPathNotFound, named, ENOTDIR);
  // A new file needs both: the right to add a name and to pass through the folder.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int err = errno;
    return failed(posix::dos_error_from_errno(err, true), named, err);
  }
  return true;
}

}  // namespace host
