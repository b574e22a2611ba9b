// Standard input and output as both programs use them: bytes in, bytes out.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace host {

/// Makes standard input and output carry bytes exactly (no host turns LF into CR LF, or
/// stops at a Ctrl-Z), and makes a write to a closed standard output fail with an error
/// to report instead of ending the program.
void prepare_standard_streams();

/// True when standard output and standard error end in one place, where a message without
/// a line end of its own on the one would run into a line on the other: one file or pipe
/// (`2>&1`, cron's mail, a service's journal), or a terminal each.
bool standard_output_and_error_share_a_stream();

/// Writes the diagnostics of a program's end to standard error, after `message` went to
/// standard output. Where that message ended without a line end and both streams end in
/// one place, the first line begins on a line of its own instead of behind the message.
void write_diagnostics(std::span<const std::string> lines, std::string_view message);

/// Writes `line` and the host's line end to standard error, for a mistyped command line: a
/// message that is not one of the program's own, and that a script's pipe on standard
/// output never gets. A failed write changes nothing; the exit code tells the same.
void write_standard_error_line(std::string_view line);

}  // namespace host
