// The lister's /C dialogue, which writes a configuration file for its runs.
#pragma once

#include "console/console.h"
#include "host/file_system.h"
#include "host/outcome.h"

namespace lister {

using host::Outcome;

/// Asks on `console` for the name of the configuration file, the data path and the listing
/// path, then for each area record of FBASES.DAT whether it goes into the listings, writing
/// each line of the file as soon as its answer is known. Exit code 0 when the dialogue is
/// complete; 1 with the message when the file cannot be created or written, or FBASES.DAT
/// does not open; 255 when the sysop leaves it with Ctrl-C at a typed answer (quitting
/// when with Ctrl-\), and the file is not made. The last question and its answer stay on
/// the screen.
Outcome run_wizard(console::Console& console, host::FileSystem& fs = host::system_file_system());

}  // namespace lister
