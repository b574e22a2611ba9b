// The entry of MARBECK, the menu builder: the checks of its argument and of the files it
// needs, their complaints, and the run-time error report that ends a failed build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace menu {

/// Runs the menu builder on `args`, the command-line arguments after the program name: the
/// first is the BBS data folder, the rest are ignored. Returns the exit code: 0 after a
/// build or the usage complaint, 1 after a "Cant Find" complaint; a failed build does not return but ends the program through
/// `end_with_runtime_error`, and an interrupt ends it with 255.
int run(const std::vector<std::string>& args);

/// True when `name` opens as an existing file for reading and writing and closes again, so
/// a file marked read-only, a folder or a locked file counts as missing. An empty name
/// names no file. Nothing is reported.
bool file_exists(std::string_view name);

/// The complaint for a missing argument, seven lines each ended by CR LF.
std::string usage_complaint();

/// The complaint when data path + "\FBASES.DAT" is not found; the path as typed.
std::string fbases_complaint(std::string_view data_path);

/// The complaint when MIDDLE.ANS is not found in the current folder.
std::string middle_complaint();

/// "Runtime error NNN at <location>.\r\n". Control bytes in the location (which may hold a
/// name from the BBS's data) are shown as '?', so they cannot drive the sysop's terminal.
std::string runtime_error_report(int error, std::string_view location);

/// Flushes standard output, writes the run-time error report and ends the program with
/// `error` as its exit code. Open files are closed by the system and get nothing more.
[[noreturn]] void end_with_runtime_error(int error, std::string_view location);

}  // namespace menu
