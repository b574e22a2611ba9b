// The lister's entry: the command line, one run over the configured areas, and the
// messages and exit codes with which it ends.
#pragma once

#include <span>
#include <string>

#include "console/console.h"
#include "host/file_system.h"
#include "host/outcome.h"

namespace lister {

using host::Outcome;

/// The program's title, as the usage text and the run's first screen line show it. The
/// sysop's callers and scripts know the program by it, so it stays as it is whatever the
/// release (`--version` tells that).
inline constexpr std::string_view kBanner = "Veldrin v1.1";

/// Runs the lister for the arguments after the program name. No argument gives the usage
/// text; "/C" in either case the configuration dialogue; anything else names the
/// configuration file of a run, which writes the listing and shows its progress on `console`.
Outcome run(std::span<const std::string> args, console::Console& console,
            host::FileSystem& fs = host::system_file_system());

}  // namespace lister
