// When veldrin first saw each file it listed: the state that a run with --state reads at
// its start and writes again, changed, with its other outputs. Everything the run says
// about new files comes from it, since the BBS's records as veldrin reads them carry no
// upload date.
//
// The state file is plain text, one file a line, grouped by area:
//
//   veldrin-state 2
//   feed<TAB>urn:uuid:1b4e28ba-2fa1-4d2e-883f-0016d3cca427
//   area<TAB>GAMES.DIR
//   2026-12-24T03:00:00Z<TAB>GAMES.DIR<TAB>DOOM1.ZIP<TAB>2391040
//   -<TAB>GAMES.DIR<TAB>QUAKE.ZIP<TAB>1024
//   area<TAB>EMPTY.DIR
//   end 2
//
// The feed line holds the feed's id, made at random by the run that made the state and
// kept as long as the state is. An area line names an area that a run has listed, files
// or none: a run that lists an area the state does not name makes that area's baseline.
// "-" is a file seen before the state began (by the run that made it, or that first
// listed its area); the last line counts the files, so a file cut short is told from a
// whole one. Names are the BBS's bytes: those from 0x21 to 0x7E stand as they are, "%"
// and every other byte as %XX (two upper-case hex digits), so any byte survives and no
// name holds a blank, a tab or a line end.
//
// A state of the version before ("veldrin-state 1") has neither feed nor area lines: it is
// read as one whose areas are those its files stand in, and its feed gets an id at the
// next run, which writes the state in the version of today.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"
#include "publish/uuid.h"

namespace lister {

inline constexpr std::string_view kStateFormatLine = "veldrin-state 2";
/// The version before, still read.
inline constexpr std::string_view kOldStateFormatLine = "veldrin-state 1";

/// The files of a state, in a compact table: a million files take about 24 MB. A file
/// that stands twice in a state edited by hand is looked up as one of its lines.
class SeenFiles {
 public:
  /// No state file yet: the run that makes it records every file as seen before it began,
  /// and none is new.
  SeenFiles() = default;

  /// True for a run without a state file yet.
  bool baseline() const { return baseline_; }

  /// The feed's id: the state's, or one given by `set_feed_id` to a state that had none.
  const std::optional<publish::Uuid>& feed_id() const { return feed_id_; }
  void set_feed_id(const publish::Uuid& id) { feed_id_ = id; }

  /// The number of files in the state.
  std::size_t size() const { return entries_.size(); }

  /// The area whose .DIR file is named `dir_file`, compared case-blind; added when new.
  std::uint16_t area(std::string_view dir_file);

  /// What the run tells of a file named `name` of `size` bytes now listed in `area`, at the
  /// run's clock `now`: its first-seen time where the state knows it with that size in
  /// that area or, moved there, in another (a file seen with another size was uploaded
  /// again, and is new again); none for one seen before the state began; `now` for a file
  /// not seen before, or none in a baseline run and in an area the state does not name.
  publish::FirstSeen see(std::uint16_t area, std::string_view name, std::uint32_t size, std::int64_t now,
                         int new_days) const;

  /// The lines of the areas of the state that this run did not list (`listed[area]`
  /// false, or beyond its end), each area's line and its files', each line with its line
  /// end: kept as they were. The count of their files.
  std::size_t write_kept_lines(publish::TextOut& out, const std::vector<bool>& listed) const;

  /// One line of the state, with its line end.
  static void append_line(std::string& out, std::optional<std::int64_t> first_seen, std::string_view dir_file,
                          std::string_view name, std::uint32_t size);

  /// An area's line, with its line end.
  static void append_area_line(std::string& out, std::string_view dir_file);

  /// The feed's line, with its line end.
  static void append_feed_line(std::string& out, const publish::Uuid& id);

  /// The name `bytes` as the state file writes it, escaped (see above).
  static void append_escaped(std::string& out, std::string_view bytes);

 private:
  friend class StateReader;
  static constexpr std::uint32_t kBeforeTheState = 0xFFFFFFFF;
  static constexpr std::size_t kNameBytes = 12;

  struct Entry {
    std::array<char, kNameBytes> name;
    std::uint8_t name_size;
    std::uint16_t area;
    std::uint32_t size;
    std::uint32_t first_seen;  // seconds since 1970, or kBeforeTheState
    std::string_view name_view() const { return {name.data(), name_size}; }
  };

  void group_by_area();
  const Entry* find(std::uint16_t area, std::string_view name) const;
  const Entry* find_moved(std::uint16_t area, std::string_view name, std::uint32_t size) const;

  // Where the lookups of the area being listed stand.
  struct Lookup {
    std::uint16_t area = 0xFFFF;
    std::uint32_t next = 0;               // the entry after the one found last
    std::vector<std::uint32_t> by_name;   // the area's entries sorted by name, once needed
    bool sorted = false;
  };
  mutable Lookup lookup_;
  mutable std::vector<std::uint32_t> all_by_name_;  // every entry, sorted by name once a file is missed

  bool baseline_ = true;
  std::optional<publish::Uuid> feed_id_;
  std::size_t known_areas_ = 0;             // the areas the state file named: the first ones
  std::vector<Entry> entries_;              // each area's together, in the state's order
  std::vector<std::uint32_t> area_starts_;  // where each area's entries begin, and the end
  std::vector<std::string> dir_files_;      // by area, as first spelt
  std::map<std::string, std::uint16_t> areas_;  // by upper-case .DIR name
};

/// Reads a state file's text piece by piece. A damaged file is refused at its first bad
/// line: it is never taken as empty, which would make every file new (or old) at once.
class StateReader {
 public:
  /// `now` is the run's clock: a time more than a day after it is damage. `size` is the
  /// file's, where known.
  explicit StateReader(std::int64_t now, std::uint64_t size = 0);
  /// Takes the next bytes; false at the first damaged line (see `error`).
  bool feed(std::string_view bytes);
  /// The end of the file; false when it is damaged or cut short.
  bool finish();
  /// What is wrong, and on which line (counted from 1).
  const std::string& error() const { return error_; }
  int error_line() const { return error_line_; }
  /// For a state whose times run ahead of the run's clock (a clock that was set ahead, or
  /// is behind now), what the sysop can do, for the state file `shown_name`; else empty.
  std::string what_to_do(std::string_view shown_name) const;
  /// The files read, once `finish` said true.
  SeenFiles take() &&;

 private:
  bool line(std::string_view text);
  bool fail(std::string what);
  bool take_area();  // dir_file_'s area, the one at hand from now on; false when there is no room

  // Told once the file is read: the time furthest ahead is that of some later line.
  bool fail_ahead();

  std::int64_t now_;
  SeenFiles files_;
  int error_line_ = 0;
  int ahead_line_ = 0;         // the first line with a time too far ahead of the clock, if any
  std::int64_t latest_ = 0;    // the latest time of the lines read
  std::string pending_;  // a line not yet ended
  int line_number_ = 0;
  std::optional<std::uint64_t> counted_;  // the "end" line's count, once read
  bool old_format_ = false;
  std::string error_;
  std::string last_dir_field_ = "\n";  // the .DIR name of the line before, as written (none yet)
  std::uint16_t last_area_ = 0;
  std::string dir_file_, name_;  // the fields at hand, unescaped
};

/// The seconds since 1970 UTC of "YYYY-MM-DDTHH:MM:SSZ", or nothing when it is not one.
std::optional<std::int64_t> parse_utc_time(std::string_view text);

}  // namespace lister
