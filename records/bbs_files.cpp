/*
 * Builds the data files' paths by joining a stored prefix with a file name, and opens each file
 * with the record size its decoder takes. The two factories differ only in the prefix and letter
 * case they store; after that both kinds of object run through the same code. The check on output
 * files asks the same path methods as the opening calls, so a changed name reaches both.
 */
#include "records/bbs_files.h"

#include "records/layouts.h"

#include "host/paths.h"

namespace records {

DataFiles DataFiles::of_data_path(std::string_view data_path) { return DataFiles(std::string(data_path), false); }

DataFiles DataFiles::of_data_folder(std::string_view folder) {
  std::string prefix(folder);
  prefix += '\\';
  return DataFiles(std::move(prefix), true);
}

// The lister names the data files in lower case and the menu builder in upper case, as
// each always has; DOS takes both for the same file, and so does the host's lookup.
std::string DataFiles::fbases() const { return prefix_ + (upper_case_ ? "FBASES.DAT" : "fbases.dat"); }
std::string DataFiles::extended() const { return prefix_ + (upper_case_ ? "EXTENDED.DAT" : "extended.dat"); }
std::string DataFiles::dir_file(std::string_view dir_file_name) const { return prefix_ + std::string(dir_file_name); }
host::Result<RecordFile> DataFiles::open_fbases(host::FileSystem& fs) const {
  return RecordFile::open(fbases(), kAreaRecordSize, fs);
}

host::Result<RecordFile> DataFiles::open_extended(host::FileSystem& fs) const {
  return RecordFile::open(extended(), kExtendedRecordSize, fs);
}

host::Result<RecordFile> DataFiles::open_dir_file(std::string_view dir_file_name, host::FileSystem& fs) const {
  return RecordFile::open(dir_file(dir_file_name), kFileRecordSize, fs);
}

std::string_view DataFiles::dir_folder() const { return host::dos_folder_of(prefix_); }

std::string dir_file_name(std::string_view dir_name) {
  std::string name(dir_name);
  name += ".DIR";
  return name;
}

bool is_bbs_input(const std::optional<host::FileId>& target, std::string_view target_path, const DataFiles& data,
                  std::initializer_list<std::optional<host::FileId>> open_inputs) {
  // Two empty optionals compare equal, so without this return a missing target would match an
  // empty entry in `open_inputs`.
  if (!target) return false;
  for (const std::optional<host::FileId>& input : open_inputs) {
    if (input == target) return true;
  }
  if (host::file_id(data.fbases()) == target || host::file_id(data.extended()) == target) return true;
  // The .DIR names come from the area records, which are not read here, so folder and extension
  // decide.
  return host::is_named_in_folder(target, target_path, data.dir_folder(), ".DIR");
}

}  // namespace records
