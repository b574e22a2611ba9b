// The lines on standard error with which marbeck tells a failed file operation.
#pragma once

#include <string>
#include <string_view>

#include "host/result.h"

namespace menu {

/// "marbeck: cannot <doing> <host path>: <reason>", or the note of an unmapped drive
/// letter where the file was not found (see host::failure_line).
std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail);

/// The same for a template or the menu, its host path told from the root (full_host_path).
std::string failure_line_in_full(std::string_view doing, std::string_view dos_path, int dos_error,
                                 const host::FailureDetail& detail);

/// The diagnostic for a menu at `menu_path` that is one of the files the build reads.
std::string refused_line(std::string_view menu_path);

/// "marbeck: <text>", for what the builder words itself.
std::string program_line(std::string_view text);

}  // namespace menu
