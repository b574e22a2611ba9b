// What marbeck says on standard output: its three complaints and the run-time error report
// that ends a failed build, as the BBS's scripts know them, each line ended by CR LF.
#pragma once

#include <string>
#include <string_view>

#include "host/outcome.h"

namespace menu {

/// The complaint for a missing argument, seven lines.
std::string usage_complaint();

/// The complaint when data path + "\FBASES.DAT" is not found; the path as typed.
std::string fbases_complaint(std::string_view data_path);

/// The complaint when MIDDLE.ANS is not found, wherever it was looked for.
std::string middle_complaint();

/// "Runtime error NNN at <location>.\r\n". Control bytes in the location (which may hold a
/// name from the BBS's data) are shown as '?', so they cannot drive the sysop's terminal.
std::string runtime_error_report(int error, std::string_view location);

/// The run-time error report for a failed file operation, with `error` as the exit code,
/// or 162 where that is no number an exit code can carry or could pass for success.
host::Outcome runtime_error(int error, std::string_view location);

}  // namespace menu
