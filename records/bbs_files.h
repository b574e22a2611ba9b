// The BBS's files as both programs name them: the data files under a data path, the menu
// builder's templates and menu in the current folder, and the one test that keeps an
// output from ever replacing or emptying one of them.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_identity.h"
#include "host/result.h"
#include "records/record_file.h"

namespace records {

/// The menu builder's templates and its menu, in the current folder.
inline constexpr std::string_view kHeaderTemplate = "HEADER.ANS";
inline constexpr std::string_view kMiddleTemplate = "MIDDLE.ANS";
inline constexpr std::string_view kFooterTemplate = "FOOTER.ANS";
inline constexpr std::string_view kMenuFile = "FBLIST.ANS";

/// The paths of the data files in one data folder. Every path is the folder's prefix with
/// the file's name joined straight on; nothing is normalised and no case is changed.
class DataFiles {
 public:
  /// The lister's data path, which ends in its own "\": "C:\BBS\DATA\" gives
  /// "C:\BBS\DATA\fbases.dat". Without that "\" the names join onto the folder's last part.
  static DataFiles of_data_path(std::string_view data_path);
  /// The menu builder's argument, the folder without a final "\": "C:\BBS\DATA" gives
  /// "C:\BBS\DATA\FBASES.DAT" (and "C:\BBS\DATA\" gives two "\" in a row).
  static DataFiles of_data_folder(std::string_view folder);

  std::string fbases() const;
  std::string extended() const;
  /// The path of an area's .DIR file, `dir_file_name` being `dir_file_name(dir_name)`.
  std::string dir_file(std::string_view dir_file_name) const;
  /// The folder that holds the .DIR files, as a BBS path ("" for the current folder).
  std::string_view dir_folder() const;

  /// The data files opened to be read as records, the one way either program opens them.
  host::Result<RecordFile> open_fbases(host::FileSystem& fs = host::system_file_system()) const;
  host::Result<RecordFile> open_extended(host::FileSystem& fs = host::system_file_system()) const;
  host::Result<RecordFile> open_dir_file(std::string_view dir_file_name,
                                         host::FileSystem& fs = host::system_file_system()) const;

 private:
  DataFiles(std::string prefix, bool upper_case) : prefix_(std::move(prefix)), upper_case_(upper_case) {}
  std::string prefix_;
  bool upper_case_;
};

/// The name of an area's .DIR file: its `dir_name` and ".DIR".
std::string dir_file_name(std::string_view dir_name);

/// True when `target`, the file that the output path `target_path` names, is one of the
/// BBS's files: one of `open_inputs` (the files the program has open: its configuration
/// file, FBASES.DAT, a template), FBASES.DAT or EXTENDED.DAT of `data`, or a .DIR file of
/// its folder, by any spelling or link. False when there is no target yet. A .DIR file
/// that only a symbolic link in the data folder leads to is known when it opens.
bool is_bbs_input(const std::optional<host::FileId>& target, std::string_view target_path, const DataFiles& data,
                  std::initializer_list<std::optional<host::FileId>> open_inputs = {});

}  // namespace records
