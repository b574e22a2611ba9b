// The files of one folder by name, for an output made of many files (the web page set):
// which names the folder holds, and taking away one that an earlier run left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// The names of the files and folders in the folder at the BBS path `dos_folder` ("" for
/// the current one), in no order, as UTF-8; nothing when it cannot be read.
std::vector<std::string> names_in_folder(std::string_view dos_folder);

/// Removes the file at the BBS path `dos_path` (not a folder); 0, or the DOS error number.
int remove_file(std::string_view dos_path);

}  // namespace host
