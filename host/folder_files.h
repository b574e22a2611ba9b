// The files of one folder by name, for an output made of many files (the web page set):
// which names the folder holds, exactly as it holds them, and taking away one that an
// earlier run made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/result.h"

namespace host {

/// The names of the files and folders in the folder at the BBS path `dos_folder` ("" for
/// the current one), in no order, as UTF-8 and spelt as the folder holds them; nothing
/// when it cannot be read. The listing is a call of `fs` (FileCall::list).
std::optional<std::vector<std::string>> names_in_folder(std::string_view dos_folder,
                                                        FileSystem& fs = system_file_system());

/// Removes the file at the BBS path `dos_path` (not a folder); the failure carries the DOS
/// error number and the host's reason (a folder, an immutable file). The removal is a call
/// of `fs` (FileCall::remove).
Result<bool> remove_file(std::string_view dos_path, FileSystem& fs = system_file_system());

/// The full path of the file at the BBS path `dos_path`, its folder's symbolic links
/// followed, for telling one file from another by name whatever folder a program was
/// started in; the host path as it is when it has none.
std::string full_path(std::string_view dos_path);

}  // namespace host
