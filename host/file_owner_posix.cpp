#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/file_owner.h"

namespace host {
namespace {

std::string user_name(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0') {
    return found->pw_name;
  }
  return "user " + std::to_string(uid);
}

}  // namespace

std::optional<OtherOwner> other_owner(std::string_view host_path) {
  struct stat st {};
  const uid_t user = ::geteuid();
  const std::string path(host_path);
  // A folder in an output's place, or a file this user may write (the refusal is another
  // one's), is not told by its owner.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid == user ||
      ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) {
    return std::nullopt;
  }
  return OtherOwner{user_name(st.st_uid), user_name(user)};
}

}  // namespace host
