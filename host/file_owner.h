// Whose a file is, for the diagnostic of an output that this user may not replace: a run
// as root (sudo) leaves its outputs behind as root's, and the nightly user's next run is
// refused them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

/// The owner of a file and the user this program runs as, by name (or "user <number>"
/// where the name cannot be told).
struct OtherOwner {
  std::string owner;
  std::string user;
};

/// Who owns the file at the host path `host_path` (its links followed), when it is a
/// regular file there, another user's than this program's, and this user may not write it.
/// Nothing otherwise, and on a host whose files have no owner that a sysop would know such
/// a file by (Windows).
std::optional<OtherOwner> other_owner(std::string_view host_path);

}  // namespace host
