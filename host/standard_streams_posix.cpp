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

// A pipe and a file are one when they are one inode. Two terminals count as one even when
// they are not (a script's `2>/dev/tty`): the sysop reads both in one window either way.
bool standard_output_and_error_share_a_stream() {
  if (::isatty(1) && ::isatty(2)) return true;
  struct stat out {};
  struct stat err {};
  return ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace host
