// Standard input and output as both programs use them: bytes in, bytes out.
#pragma once

#include <string_view>

namespace host {

/// Makes standard input and output carry bytes exactly (no host turns LF into CR LF, or
/// stops at a Ctrl-Z), and makes a write to a closed standard output fail with an error
/// to report instead of ending the program.
void prepare_standard_streams();

/// Writes `line` and the host's line end to standard error, for a mistyped command line: a
/// message that is not one of the program's own, and that a script's pipe on standard
/// output never gets. A failed write changes nothing; the exit code tells the same.
void write_standard_error_line(std::string_view line);

}  // namespace host
