// The entry of MARBECK, the menu builder: the checks of its argument and of the files it
// needs, their complaints, and the run-time error report that ends a failed build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/outcome.h"

namespace menu {

/// Runs the menu builder on `args`, the command-line arguments after the program name: the
/// first is the BBS data folder, the rest are ignored; "--help", "-h" or "/?" there asks for
/// the help text and "--version" for the version, on standard output with exit code 0. The
/// outcome: exit code 0 and nothing to say after a build; 1 with the usage complaint or a
/// "Cant Find" complaint; a failed build's run-time error report with its error number as the exit code.
host::Outcome run(const std::vector<std::string>& args);

/// The complaint for a missing argument, seven lines each ended by CR LF.
std::string usage_complaint();

/// The complaint when data path + "\FBASES.DAT" is not found; the path as typed.
std::string fbases_complaint(std::string_view data_path);

/// The complaint when MIDDLE.ANS is not found in the current folder.
std::string middle_complaint();

/// "Runtime error NNN at <location>.\r\n". Control bytes in the location (which may hold a
/// name from the BBS's data) are shown as '?', so they cannot drive the sysop's terminal.
std::string runtime_error_report(int error, std::string_view location);

/// The run-time error report for a failed file operation, with `error` as the exit code,
/// or 162 where that is no number an exit code can carry or could pass for success.
host::Outcome runtime_error(int error, std::string_view location);

}  // namespace menu
