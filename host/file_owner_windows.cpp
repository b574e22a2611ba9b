#include "host/file_owner.h"

namespace host {

// A file that an administrator's run left behind belongs to the Administrators group, and
// what keeps another user from replacing it is its access list, not its owner: the host's
// own reason ("access denied") is all there is to tell.
std::optional<OtherOwner> other_owner(std::string_view) { return std::nullopt; }

}  // namespace host
