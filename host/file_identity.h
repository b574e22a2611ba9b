// Which file a path names, whatever its spelling: the test that keeps an output from ever
// replacing or emptying one of the files a program reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// One file of the host, the same for every name it has (links, case, "..", "\" or "/").
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

/// The file that a BBS path names now, symbolic links followed; nothing when no file is
/// there.
std::optional<FileId> file_id(std::string_view dos_path);

/// Where a file not there yet at the BBS path `dos_path` would be made: the folder that
/// holds the place its symbolic links lead to (a dangling link leads on), when there is that
/// folder, and its name there.
struct NewFilePlace {
  std::optional<FileId> folder;
  std::string name;
};
NewFilePlace new_file_place(std::string_view dos_path);

/// Where the symbolic links in the folder `dos_folder` (a BBS path, "" for the current
/// folder) whose names end in `suffix`, compared case-blind, lead: the files at their ends,
/// and where a file would be made for those that lead nowhere yet. One look at the folder;
/// only its links are looked at further (on Windows, every such file of it).
struct LinkedFiles {
  std::vector<FileId> files;
  std::vector<NewFilePlace> places;
};
LinkedFiles files_linked_from_folder(std::string_view dos_folder, std::string_view suffix);

/// The files in the folder `dos_folder` (a BBS path, "" for the current folder) whose names
/// end in `suffix`, compared case-blind as DOS does: the data folder's ".DIR" files.
std::vector<FileId> file_ids_in_folder(std::string_view dos_folder, std::string_view suffix);

/// True when `file` is one of those files; false when there is no file.
bool is_in_folder(const std::optional<FileId>& file, std::string_view dos_folder, std::string_view suffix);

/// The same for `file`, the file that the BBS path `dos_path` names: it is one of those
/// files when the name it has at the end of its symbolic links ends in `suffix` and stands
/// in `dos_folder`, or, for a file of several names (hard links), when the folder holds it
/// under any of them. So one file is looked at, not the folder's every file, unless it has
/// several names.
bool is_named_in_folder(const std::optional<FileId>& file, std::string_view dos_path, std::string_view dos_folder,
                        std::string_view suffix);

}  // namespace host
