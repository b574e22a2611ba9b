// How a failed file operation of the build travels up to the run that reports it.
#pragma once

#include <string>

namespace menu {

/// A failed file operation: its DOS error number and where it happened, the operation and
/// the file it was on ("open C:\BBS\DATA\GAMES.DIR"), for the run-time error report.
struct Failure {
  int error = 0;
  std::string location;
};

}  // namespace menu
