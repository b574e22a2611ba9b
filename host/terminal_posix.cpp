#include "host/terminal.h"

#include <unistd.h>

namespace host {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace host
