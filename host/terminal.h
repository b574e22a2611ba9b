// The terminal this process may be attached to: whether a descriptor is one, its size, the
// input modes the console needs, and putting everything back on every way out.
#pragma once

namespace host {

/// True when `fd` is a terminal.
bool is_terminal(int fd);

}  // namespace host
