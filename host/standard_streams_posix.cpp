#include <signal.h>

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
