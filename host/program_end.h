// The one way both programs begin and end: the standard streams made ready, and the
// Outcome of a run written out, with the exit code that tells whether all of it arrived.
#pragma once

#include <string_view>

#include "host/outcome.h"

namespace host {

/// How a program ends whose message cannot be written to standard output.
struct ProgramEnd {
  std::string_view program;  // "veldrin", for the line on standard error
  /// The outcome that takes the place of `outcome`, whose message could not be written
  /// for the DOS error `dos_error`: its exit code ends the program, and its message (if
  /// any, and unlike the lost one) is tried once more. Never an exit code of 0.
  Outcome (*unwritten)(const Outcome& outcome, int dos_error);
};

/// Makes the standard streams carry bytes exactly, and a write to a closed standard output
/// or past the limit on file sizes fail with an error to report instead of ending the
/// program. First thing in `main`.
void begin_program();

/// Writes the outcome's message to standard output and its diagnostics to standard error,
/// and gives the exit code with which `main` returns. A message that cannot be written is
/// told on standard error ("veldrin: cannot write standard output: Broken pipe"), and the
/// program ends as `how.unwritten` says. Ctrl-\ (`outcome.quit`) ends the program here.
int end_program(const Outcome& outcome, const ProgramEnd& how);

}  // namespace host
