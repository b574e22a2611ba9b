// The command line as the programs read it, on every host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// The arguments after the program's name. On POSIX they are the bytes as given (UTF-8
/// on a UTF-8 system); on Windows they come from the wide command line as UTF-8, so a
/// title or a name in any script reaches the program whole, whatever the code page.
std::vector<std::string> program_arguments(int argc, char** argv);

/// The BBS path that an argument from `program_arguments` names, in the host paths' own
/// spelling: on POSIX the bytes as given, which name files as host text (no byte of them
/// is read as code page 437, as the configuration's paths are); on Windows the UTF-8 of
/// the wide argument, which names the file of exactly its characters.
std::string dos_path_from_argument(std::string_view argument);

/// True when the path `argument` has the shape that a Unix shell leaves of a DOS path typed
/// without quotes: a drive letter and a colon with no separator after it ("C:WWWfiles.html"
/// for C:\WWW\files.html), or a relative path whose climbs ran into its name
/// ("....wwwfiles.html" for ..\..\www\files.html). Never on Windows, whose shells keep the
/// backslashes.
bool lost_its_backslashes(std::string_view argument);

/// What a diagnostic adds about such an argument.
inline constexpr std::string_view kLostBackslashesHint =
    "the shell probably dropped its backslashes: quote the path or write it with /";

}  // namespace host
