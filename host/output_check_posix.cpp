#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/dos_error.h"
#include "host/file_system.h"
#include "host/output_check.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {
namespace {

Result<bool> failed(int dos_error, const std::string& path, int err) {
  return Result<bool>::failure(dos_error, {path, std::strerror(err)});
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the temporary folder takes the file that a copy into `named` waits in.
Result<bool> check_temporary_folder(const std::string& named) {
  const std::string folder = posix::temporary_folder();
  struct stat st {};
  int err = 0;
  if (::stat(folder.c_str(), &st) != 0) {
    err = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    err = errno;
  }
  if (err == 0) return true;
  return Result<bool>::failure(posix::dos_error_from_errno(err, true),
                               {named, "no temporary file can be made in " + folder + ": " + std::strerror(err)});
}

}  // namespace

Result<bool> check_output(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    return Result<bool>::failure(kFileNotFound, {std::string(dos_path), "no file name"});
  }
  const std::string named = resolve_dos_path(dos_path);
  // The file the output goes to, where the links lead, whether it is there yet or not.
  std::string path = named;
  int err = 0;
  if (!posix::follow_links(system_file_system(), path, err)) return failed(posix::dos_error_for_path(err, named), named, err);
  const std::string folder = folder_of(path);
  struct stat st {};
  if (::stat(named.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failed(kAccessDenied, named, EISDIR);
    // The effective user's permission, as the open itself would be judged.
    if (::faccessat(AT_FDCWD, named.c_str(), W_OK, AT_EACCESS) != 0) {
      err = errno;
      return failed(posix::dos_error_for_path(err, named), named, err);
    }
    if (!S_ISREG(st.st_mode)) return true;  // written as the bytes come
    // Copied into at the end, through a file in the temporary folder, where it cannot be
    // replaced: several names, a folder that takes no new file, or a sticky bit that keeps it.
    const bool copied = st.st_nlink > 1 || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
                        posix::sticky_keeps(folder, st.st_uid);
    return copied ? check_temporary_folder(named) : true;
  }
  if (errno != ENOENT) {
    err = errno;
    return failed(posix::dos_error_for_path(err, named), named, err);
  }
  struct stat folder_st {};
  if (::stat(folder.c_str(), &folder_st) != 0) {
    err = errno;
    return failed(posix::dos_error_for_path(err, path), path, err);
  }
  if (!S_ISDIR(folder_st.st_mode)) return failed(kPathNotFound, path, ENOTDIR);
  // A new file needs both: the right to add a name and to pass through the folder.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    err = errno;
    return failed(posix::dos_error_from_errno(err, true), path, err);
  }
  return true;
}

}  // namespace host
