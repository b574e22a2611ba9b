// The lister's configuration file as a run reads it: its two paths, then its area lines,
// each with the area record that FBASES.DAT holds for it read once, for the plan of the
// outputs and for the walk alike; and what the sysop is told about its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/result.h"
#include "lister/config_reader.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {

/// One area line of the configuration, from the third line to the first empty one.
struct AreaLine {
  enum class Record {
    read,         // `area` holds it
    not_there,    // FBASES.DAT holds no whole record of the number: the line is passed over
    failed,       // its reading failed (`error`, `failure`); no record after it is read
    unread,       // FBASES.DAT did not open, or a reading before failed
  };
  int line = 0;  // its number in the file, counted from 1 as the sysop's editor counts them
  std::int16_t number = 0;
  Record record = Record::unread;
  records::AreaRecord area;
  int error = 0;
  host::FailureDetail failure;
  std::vector<std::string> warnings;  // a line of no number at all; a number of no record
};

/// The configuration file read line by line, each line counted from 1.
class ConfigLines {
 public:
  /// `shown_name` is the file's name as the sysop gave it.
  ConfigLines(host::File file, std::string_view shown_name);

  /// The next line as a path, lines 1 and 2: without the blanks and tabs at its end, which
  /// DOS drops from a name, and on line 1 without a UTF-8 byte-order mark that a modern
  /// editor put before it. Empty at the end of the data, and at an empty line.
  std::string next_path();

  /// The area lines to come, up to the first empty line, the end of the data or a line that
  /// is refused, each with its record read from `areas` (nothing: FBASES.DAT did not open),
  /// in one pass. The lines after an empty one are counted for `lines_after_the_end`.
  std::vector<AreaLine> area_lines(records::RecordFile* areas);

  /// The DOS error number of a read that the host failed, which ended the data; else 0.
  int read_error() const { return list_read_error_; }

  /// The diagnostic for a line that holds a zero byte or is too long to be one, which ends
  /// the reading there; nothing while none was met.
  const std::optional<std::string>& refused_line() const { return refused_; }
  host::FailureDetail failure() const { return stream_.failure(); }
  std::optional<host::FileId> id() const { return stream_.id(); }

  /// What to add to the failure to open a data file under `data_path`, line 1, when the
  /// line is the likely cause: it begins with a blank, or lacks its final backslash (the
  /// file names are joined to it as they are). Empty otherwise.
  std::string data_path_hint(std::string_view data_path) const;

  /// The diagnostic for a file without the listing's path on its line 2.
  std::string names_no_listing() const;

  /// `failure` (a failure_line) told of the area of `line`: "veldrin: LISTER.CFG line 5:
  /// area 2 (Utilities): cannot open ...".
  std::string in_area(std::string_view failure, const AreaLine& line, std::string_view area_name) const;

  /// The warning for the area lines after the empty line that ended the list, which are
  /// never listed; nothing when there are none (or the list ended otherwise).
  const std::optional<std::string>& lines_after_the_end() const { return after_the_end_; }

 private:
  std::string next();
  std::string area_not_there(std::int16_t area, std::uint32_t area_count) const;
  std::optional<std::string> not_a_number(std::string_view line) const;
  void count_lines_after_the_end();

  ConfigStream stream_;
  std::string name_;
  int line_number_ = 0;
  bool at_empty_line_ = false;
  std::optional<std::string> refused_;
  std::optional<std::string> after_the_end_;
  int list_read_error_ = 0;  // what ended them, not what the count after them met
};

}  // namespace lister
