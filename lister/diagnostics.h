// The lister's lines for standard error: failures with the host path tried and the host's
// reason, and the warnings about configuration lines that a run passes over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file.h"
#include "host/result.h"
#include "lister/config_reader.h"

namespace lister {

/// "veldrin: cannot <doing> <host path>: <reason>", or the note of an unmapped drive letter
/// where the file was not found (see host::failure_line).
std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail);

template <class T>
std::string failure_line(std::string_view doing, std::string_view dos_path, const host::Result<T>& failed) {
  return failure_line(doing, dos_path, failed.error(), failed.detail());
}

/// The failure to create the output at `dos_path`. Where its folder does not exist and
/// other outputs of the run (`outputs`, every output's path) go there too, one line tells
/// it for all of them, naming the folder once: "veldrin: cannot create files.html,
/// files.json in /var/www/bbs: No such file or directory". It is the same line for each.
std::string create_failure_line(std::string_view dos_path, int dos_error, const host::FailureDetail& detail,
                                std::span<const std::string> outputs);

template <class T>
std::string create_failure_line(std::string_view dos_path, const host::Result<T>& failed,
                                std::span<const std::string> outputs) {
  return create_failure_line(dos_path, failed.error(), failed.detail(), outputs);
}

/// What a run tells on a terminal while it waits for the lock at `lock_path` that another
/// run on the state at `state_path` holds.
std::string waiting_for_lock_line(std::string_view state_path, std::string_view lock_path);

/// An output that would replace one of the files the run reads.
std::string is_an_input_line(std::string_view dos_path);

/// An output that goes where another output of the run goes.
std::string is_taken_line(std::string_view dos_path);

/// The configuration file read line by line, each line counted from 1 as the sysop's
/// editor counts them, for the warnings about its lines.
class ConfigLines {
 public:
  /// `shown_name` is the file's name as the sysop gave it.
  ConfigLines(host::File file, std::string_view shown_name);

  /// The next line (see read_config_line); empty at the end of the data, and at an empty line.
  std::string next();

  /// The lines that `next` gives from here up to the first empty one or the end, read now
  /// and given by `next` later as if read then: what is to come, seen before it comes.
  std::vector<std::string> lines_ahead();

  /// The next line as a path, lines 1 and 2: without the blanks and tabs at its end, which
  /// DOS drops from a name, and on line 1 without a UTF-8 byte-order mark that a modern
  /// editor put before it.
  std::string next_path();

  int read_error() const { return stream_.read_error(); }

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

  /// The warning for the area number of the line read last, which FBASES.DAT with its
  /// `area_count` whole records has no record for.
  std::string area_not_there(std::int16_t area, std::uint32_t area_count) const;

  /// The warning for the line read last, `line`, when it holds no area number at all (a
  /// name, blanks): it is read as area 0, as the BBS's own tools read it.
  std::optional<std::string> not_a_number(std::string_view line) const;

  /// `failure` (a failure_line) told of the area of the line read last, number `area`
  /// named `area_name`: "veldrin: LISTER.CFG line 5: area 2 (Utilities): cannot open ...".
  std::string in_area(std::string_view failure, std::int16_t area, std::string_view area_name) const;

  /// Where the line read last was an empty one, which ends the list: reads on to the end
  /// (listing nothing) and gives the warning for the area lines after it, if there are
  /// any. A read that fails meanwhile ends the count; it changes nothing of the run.
  std::optional<std::string> lines_after_the_end();

 private:
  ConfigStream stream_;
  struct LineAhead {
    std::string text;
    bool empty_line;  // an empty line of the file, not its end
    LineFault fault;
  };
  std::vector<LineAhead> ahead_;  // lines read ahead
  std::size_t ahead_at_ = 0;
  std::string name_;
  int line_number_ = 0;
  bool at_empty_line_ = false;
  std::optional<std::string> refused_;
};

}  // namespace lister
