// veldrin --check: everything a run needs, looked at without running it.
#pragma once

#include "host/file_system.h"
#include "host/outcome.h"
#include "lister/command_line.h"

namespace lister {

/// Reads the configuration that `line` names, opens every data file and .DIR file it
/// names (reading no file record), and asks whether the listing and every export could be
/// written where they are named, making no file. Every problem found is a diagnostic, with
/// the warnings of a run (unless quiet) before them; nothing goes to standard output. Exit
/// code 0 when a run would start cleanly, else 1.
host::Outcome check_setup(const CommandLine& line, host::FileSystem& fs = host::system_file_system());

}  // namespace lister
