#include <signal.h>

#include "host/standard_streams.h"

namespace host {

// POSIX streams carry bytes already; only the signal of a closed pipe is left.
void prepare_standard_streams() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace host
