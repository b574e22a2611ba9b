// How a failed file operation of the build travels up to the run that reports it.
#pragma once

#include <string>
#include <string_view>

#include "host/result.h"

namespace menu {

/// A failed file operation: its DOS error number and where it happened, the operation and
/// the file it was on ("open C:\BBS\DATA\GAMES.DIR"), for the run-time error report; and
/// the line for standard error that names the host path and the host's reason.
struct Failure {
  int error = 0;
  std::string location;
  std::string diagnostic = {};
};

/// "marbeck: cannot <doing> <host path>: <reason>", or the note of an unmapped drive
/// letter where the file was not found (see host::failure_line).
std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail);

/// "marbeck: <text>", for what the builder words itself.
std::string program_line(std::string_view text);

}  // namespace menu
