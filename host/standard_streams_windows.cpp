#include <fcntl.h>
#include <io.h>

#include <initializer_list>

#include "host/standard_streams.h"

namespace host {

// The C runtime opens them in text mode, where "\r\n" goes out as "\r\r\n" and a 0x1A
// byte read ends the input. A closed pipe is a failed write already.
void prepare_standard_streams() {
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
}

}  // namespace host
