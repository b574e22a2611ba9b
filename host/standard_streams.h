// Standard input and output as both programs use them: bytes in, bytes out.
#pragma once

namespace host {

/// Makes standard input and output carry bytes exactly (no host turns LF into CR LF, or
/// stops at a Ctrl-Z), and makes a write to a closed standard output fail with an error
/// to report instead of ending the program.
void prepare_standard_streams();

}  // namespace host
