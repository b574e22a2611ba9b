// The BBS's files as both programs name them: the data files under a data path, the menu
// builder's templates and menu in the current folder, and the one test that keeps an
// output from ever replacing, emptying or making one of them.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  /// An area's .DIR file at `dir_path` (as `dir_file` gives it) counted without being read:
  /// its whole records and its identity. It fails as `open_dir_file` does.
  struct Counted {
    std::uint32_t records = 0;
    host::FileId id;
  };
  static host::Result<Counted> count_dir_file(std::string_view dir_path,
                                              host::FileSystem& fs = host::system_file_system());

 private:
  DataFiles(std::string prefix, bool upper_case) : prefix_(std::move(prefix)), upper_case_(upper_case) {}
  std::string prefix_;
  bool upper_case_;
};

/// The name of an area's .DIR file: its `dir_name` and ".DIR".
std::string dir_file_name(std::string_view dir_name);

/// Every file of the BBS's data set, whether it is there or not: FBASES.DAT, EXTENDED.DAT,
/// the .DIR file of every area record of FBASES.DAT (listed by the run or not, any .DIR file
/// of the data folder besides), and the files the program has open (its configuration, its
/// templates). No output may replace one of them or be made in the place of a missing one.
class DataSet {
 public:
  /// Looks at the data once: the data folder, where its .DIR links lead, and the .DIR files
  /// that area records name outside it, for which `areas` (FBASES.DAT open; nothing when
  /// it did not open) is read whole. The cost is one reading of the folder's names and one
  /// of FBASES.DAT in large pieces, and a look at each link. A program that opens every
  /// area's .DIR file itself and `add`s each before its outputs take their places (the
  /// menu builder) passes no `areas` and `every_dir_file_opened`: the folder alone is
  /// looked at.
  static DataSet of(const DataFiles& data, const RecordFile* areas,
                    std::initializer_list<std::optional<host::FileId>> open_inputs = {},
                    bool every_dir_file_opened = false);

  /// Adds a file the program opened since (an area's .DIR file reached by a link).
  void add(const std::optional<host::FileId>& file);

  /// Adds the file at the BBS path `dos_path`: by its identity, or where it is missing (an
  /// area's .DIR file that a run keeping going passes by), by the place it would be made.
  void add_file_at(const std::string& dos_path);

  /// True when the output path `target_path`, whose file is `target` (nothing when there
  /// is none yet), is one of the set: by the identity of the file at the end of its links,
  /// by any spelling or link, or where there is no file yet, by the place a file made there
  /// would take (a .DIR file in the data folder, or one of the set's missing files).
  bool holds(const std::optional<host::FileId>& target, std::string_view target_path) const;

  /// The files of the set that are there, for the last look before outputs take their
  /// places.
  const std::vector<host::FileId>& files() const { return files_; }

 private:
  explicit DataSet(const DataFiles& data) : data_(data) {}
  DataFiles data_;
  std::optional<host::FileId> folder_;       // the folder of the .DIR files
  std::vector<host::FileId> files_;          // those there
  std::vector<host::NewFilePlace> missing_;  // where the others would be made
};

}  // namespace records
