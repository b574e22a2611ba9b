#include <fcntl.h>
#include <io.h>

#include <initializer_list>
#include <string>

#include "host/standard_streams.h"

namespace host {

// The C runtime opens them in text mode, where "\r\n" goes out as "\r\r\n" and a 0x1A
// byte read ends the input. A closed pipe is a failed write already.
void prepare_standard_streams() {
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
}

}  // namespace host

namespace host {

// Standard error is binary too (above), so the line end is written as Windows reads it.
void write_standard_error_line(std::string_view line) {
  const std::string text = std::string(line) + "\r\n";
  for (std::size_t done = 0; done < text.size();) {
    const int n = ::_write(2, text.data() + done, static_cast<unsigned>(text.size() - done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace host
