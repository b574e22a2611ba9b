// Whether an output could be written where a path names it, asked without making or
// changing any file, for a check of a setup before the night.
#pragma once

#include <string_view>

#include "host/result.h"

namespace host {

/// True when this user could write an output at the BBS path `dos_path` as OutputFile
/// does: an existing target that is no folder and may be written (replaced, or copied
/// into), or a new one in a folder that exists and may be written. Asked of the host's
/// permissions alone; no file is made, not even to try. The failure is told as
/// OutputFile::begin tells its own, with the host path and the reason.
Result<bool> check_output(std::string_view dos_path);

}  // namespace host
