#include <windows.h>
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

// Written to the handle itself, past the C runtime's text mode (which the lister leaves
// on standard error), so the line ends once in CR LF either way.
void write_standard_error_line(std::string_view line) {
  const std::string text = std::string(line) + "\r\n";
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  for (std::size_t done = 0; done < text.size();) {
    DWORD n = 0;
    if (!::WriteFile(err, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0) return;
    done += n;
  }
}

}  // namespace host

namespace host {

// Two console handles are the one console a program has.
bool standard_output_and_error_share_a_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 &&
         ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace host
