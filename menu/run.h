// The entry of MARBECK, the menu builder: its command line, and the one walk that builds
// the menu or checks what a build needs.
#pragma once

#include <string>
#include <vector>

#include "host/file_system.h"
#include "host/outcome.h"
#include "menu/messages.h"

namespace menu {

/// Runs the menu builder on `args`, the command-line arguments after the program name (see
/// parse_command_line). The outcome: exit code 0 and nothing to say after a build or a clean
/// check; the help or the version with exit code 0; 1 with the usage complaint (no argument
/// at all), with one line on standard error for a mistyped command line, with a "Cant Find"
/// complaint, or after a check that found a problem; a failed build's run-time error report
/// with its error number as the exit code.
/// Every host call of the menu's output goes through `fs`.
host::Outcome run(const std::vector<std::string>& args, host::FileSystem& fs = host::system_file_system());

}  // namespace menu
