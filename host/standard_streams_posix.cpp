#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/posix_host.h"
#include "host/standard_streams.h"

namespace host {

// POSIX streams carry bytes already; only the signal of a closed pipe is left.
void prepare_standard_streams() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace host

namespace host {

void write_standard_error_line(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  (void)posix::write_fully(2, std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace host

namespace host {

bool standard_output_and_error_share_a_terminal() {
  struct stat out {};
  struct stat err {};
  return ::isatty(1) && ::isatty(2) && ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_rdev == err.st_rdev;
}

}  // namespace host
