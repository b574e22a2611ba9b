#include "lister/seen_files.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "host/paths.h"
#include "publish/text.h"

namespace lister {
namespace {

// The state's lines that name its feed and begin an area's files.
constexpr std::string_view kFeed = "feed\turn:uuid:", kArea = "area\t";

constexpr std::int64_t kOneDay = 86400;
constexpr char kHex[] = "0123456789ABCDEF";

std::string upper(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = host::dos_upper(c);
  return out;
}

// Case-blind byte order, as the table is sorted.
int compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so that 0x80 and above come after ASCII whether or not char is
    // signed. `find` both sorts and searches by this one order.
    const auto x = static_cast<unsigned char>(host::dos_upper(a[i]));
    const auto y = static_cast<unsigned char>(host::dos_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of an escaped name into `out` (which it replaces), or false where it is not
// one that append_escaped writes, or is longer than `most`.
bool unescape(std::string_view text, std::string& out, std::size_t most) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both digits must be there: "A%4" has its "%" at index 1 and would need index 3 of a text
      // of 3 bytes.
      if (i + 2 >= text.size()) return false;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c > 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      return false;
    }
    if (out.size() > most) return false;
  }
  return true;
}

template <class Number>
std::optional<Number> whole_number(std::string_view text) {
  Number value{};
  // The cap is the number of digits of the largest value: digits10 is 9 for a 32-bit unsigned
  // number, so ten digits pass here and 4294967296 is left for from_chars to refuse as out of
  // range. Leading zeros count towards the cap.
  if (text.empty() || text.size() > 1 + std::numeric_limits<Number>::digits10 || text[0] == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end is checked too: "1\r"
  // would otherwise read as 1.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// days_from_civil: the days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // The year is taken to begin in March, which puts the leap day at its end. For 1970-01-01 this
  // gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::int64_t> parse_utc_time(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  // The digits are checked one by one because `whole_number<int>` alone would take a minus sign.
  const auto field = [&](std::size_t at, std::size_t size) -> std::optional<int> {
    for (std::size_t i = at; i < at + size; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    return whole_number<int>(text.substr(at, size));
  };
  const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
  const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*year < 1970 || *month < 1 || *month > 12 || *day < 1 || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  if (*day > kMonthDays[*month - 1] || (*month == 2 && *day == 29 && !leap)) return std::nullopt;
  return days_from_civil(*year, *month, *day) * kOneDay + *hour * 3600 + *minute * 60 + *second;
}

StateReader::StateReader(std::int64_t now, std::uint64_t size) : now_(now) {
  // A default SeenFiles is a baseline. A state being read is not, even one with no files in it, so
  // that files it does not know are new.
  files_.baseline_ = false;
  // No line is shorter than 8 bytes, so the table never grows past this and is never
  // copied while it is read; what it does not fill is never touched.
  files_.entries_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size / 8 + 1, 1u << 26)));
}

bool StateReader::fail(std::string what) {
  // A line damaged after one ahead of the clock: the first bad line is that one.
  if (ahead_line_ != 0) return fail_ahead();
  if (error_.empty()) {
    error_ = std::move(what);
    error_line_ = line_number_;
  }
  return false;
}

bool StateReader::fail_ahead() {
  if (!error_.empty()) return false;
  error_ = "a time more than a day after the run's clock: the state's latest time is ";
  publish::append_utc_time(error_, latest_);
  error_ += ", the run's clock ";
  publish::append_utc_time(error_, now_);
  error_line_ = ahead_line_;
  return false;
}

std::string StateReader::what_to_do(std::string_view shown_name) const {
  if (ahead_line_ == 0) return {};
  return "check the machine's clock and SOURCE_DATE_EPOCH; if they are right, remove " + std::string(shown_name) +
         ": the next run begins it anew, with nothing new that night";
}

bool StateReader::feed(std::string_view bytes) {
  if (!error_.empty()) return false;
  for (;;) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    bool good;
    // A line that lies whole in this piece is read in place; one begun in an earlier piece is
    // joined in `pending_` first.
    if (pending_.empty()) {
      good = line(bytes.substr(0, end));
    } else {
      pending_.append(bytes.substr(0, end));
      good = line(pending_);
      pending_.clear();
    }
    if (!good) return false;
    bytes.remove_prefix(end + 1);
  }
  // No line of a state is longer than its longest names allow.
  if (pending_.size() + bytes.size() > 4096) {
    ++line_number_;
    return fail("the line is too long for a state file");
  }
  pending_.append(bytes);
  return true;
}

bool StateReader::finish() {
  if (!error_.empty()) return false;
  if (ahead_line_ != 0) return fail_ahead();
  if (!pending_.empty()) {
    ++line_number_;
    return fail("the file ends inside a line: it was cut short");
  }
  if (line_number_ == 0) {
    line_number_ = 1;
    return fail("the file is empty, with no \"" + std::string(kStateFormatLine) + "\" line");
  }
  if (!counted_) {
    ++line_number_;
    return fail("the file ends before its \"end\" line: it was cut short");
  }
  files_.group_by_area();
  files_.known_areas_ = files_.dir_files_.size();
  return true;
}

bool StateReader::line(std::string_view text) {
  ++line_number_;
  if (line_number_ == 1) {
    old_format_ = text == kOldStateFormatLine;
    if (text != kStateFormatLine && !old_format_) {
      return fail("not a veldrin state of a version this one reads (\"" + std::string(kStateFormatLine) +
                  "\" expected)");
    }
    return true;
  }
  if (line_number_ == 2 && !old_format_) {
    const std::optional<publish::Uuid> id =
        text.starts_with(kFeed) ? publish::parse_uuid(text.substr(kFeed.size())) : std::nullopt;
    if (!id) return fail("no \"feed\" line with the feed's urn:uuid: id");
    files_.feed_id_ = id;
    return true;
  }
  if (counted_) return fail("a line after the \"end\" line");
  if (text.starts_with("end ")) {
    const std::optional<std::uint64_t> count = whole_number<std::uint64_t>(text.substr(4));
    if (!count) return fail("the \"end\" line holds no count");
    if (*count != files_.entries_.size()) {
      return fail("the \"end\" line counts " + std::to_string(*count) + " files, the file holds " +
                  std::to_string(files_.entries_.size()));
    }
    counted_ = count;
    return true;
  }
  if (text.starts_with(kArea) && !old_format_) {
    if (!unescape(text.substr(kArea.size()), dir_file_, std::string::npos) || dir_file_.empty()) {
      return fail("no .DIR file's name");
    }
    return take_area() || fail("more areas than a state holds");
  }
  std::string_view fields[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t tab = text.find('\t');
    if ((tab == std::string_view::npos) != (i == 3)) return fail("not four fields apart by tabs");
    fields[i] = text.substr(0, tab);
    text.remove_prefix(tab == std::string_view::npos ? text.size() : tab + 1);
  }
  SeenFiles::Entry entry{};
  if (fields[0] == "-") {
    entry.first_seen = SeenFiles::kBeforeTheState;
  } else {
    const std::optional<std::int64_t> time = parse_utc_time(fields[0]);
    if (!time || *time >= SeenFiles::kBeforeTheState) return fail("no time of the form 2026-12-24T03:00:00Z, nor \"-\"");
    // Read on to the end, for the latest time of all, which the sysop's fix must pass.
    if (*time > now_ + kOneDay && ahead_line_ == 0) ahead_line_ = line_number_;
    latest_ = std::max(latest_, *time);
    entry.first_seen = static_cast<std::uint32_t>(*time);
  }
  // The lines of one area stand together: its name is looked up once for all of them.
  if (fields[1] != last_dir_field_) {
    if (!unescape(fields[1], dir_file_, std::string::npos) || dir_file_.empty()) return fail("no .DIR file's name");
    if (!take_area()) return fail("more areas than a state holds");
    last_dir_field_.assign(fields[1]);
  }
  if (!unescape(fields[2], name_, SeenFiles::kNameBytes)) return fail("no file name of up to 12 bytes");
  const std::optional<std::uint32_t> size = whole_number<std::uint32_t>(fields[3]);
  if (!size) return fail("no size in bytes");
  entry.area = last_area_;
  std::copy(name_.begin(), name_.end(), entry.name.begin());
  entry.name_size = static_cast<std::uint8_t>(name_.size());
  entry.size = *size;
  files_.entries_.push_back(entry);
  return true;
}

bool StateReader::take_area() {
  if (files_.areas_.size() >= std::numeric_limits<std::uint16_t>::max() && !files_.areas_.contains(upper(dir_file_))) {
    return false;
  }
  last_area_ = files_.area(dir_file_);
  return true;
}

SeenFiles StateReader::take() && { return std::move(files_); }

void SeenFiles::group_by_area() {
  // A state that veldrin wrote has each area's files together already, in the order the
  // area lists them; only one edited by hand needs them brought together.
  std::vector<bool> ended(dir_files_.size(), false);
  bool grouped = true;
  for (std::size_t i = 0; i < entries_.size() && grouped; ++i) {
    if (i > 0 && entries_[i].area != entries_[i - 1].area) {
      ended[entries_[i - 1].area] = true;
      grouped = !ended[entries_[i].area];
    }
  }
  // Areas are numbered in the order they first appear, so a grouped table is in ascending order
  // too, as the offsets below need. The sort may change the order within an area; `find` then
  // falls back on its search by name.
  if (!grouped) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) { return x.area < y.area; });
  }
  area_starts_.assign(dir_files_.size() + 1, 0);
  // Each area's count is put one place up, and the running sum turns counts into starts: with 3
  // files in area 0 and 2 in area 1, {0, 3, 2} becomes {0, 3, 5}.
  for (const Entry& e : entries_) ++area_starts_[e.area + std::size_t{1}];
  for (std::size_t k = 1; k < area_starts_.size(); ++k) area_starts_[k] += area_starts_[k - 1];
}

std::uint16_t SeenFiles::area(std::string_view dir_file) {
  const auto [at, added] = areas_.try_emplace(upper(dir_file), static_cast<std::uint16_t>(dir_files_.size()));
  if (added) dir_files_.emplace_back(dir_file);
  return at->second;
}

// Though const, this changes `lookup_`, so two threads must not call it on one object at once. The
// pointer returned is into `entries_`.
const SeenFiles::Entry* SeenFiles::find(std::uint16_t area, std::string_view name) const {
  // An area that the state did not hold has no files in it.
  if (std::size_t{area} + 1 >= area_starts_.size()) return nullptr;
  const std::uint32_t begin = area_starts_[area];
  const std::uint32_t end = area_starts_[area + std::size_t{1}];
  if (area != lookup_.area) lookup_ = {area, begin, {}, false};
  // The area's files come in the order the state holds them, as a rule: the next one is
  // the one asked for.
  if (lookup_.next < end && compare_names(entries_[lookup_.next].name_view(), name) == 0) {
    return &entries_[lookup_.next++];
  }
  // Else the area's files by name, sorted once while the area is listed.
  if (!lookup_.sorted) {
    lookup_.by_name.resize(end - begin);
    for (std::uint32_t k = begin; k < end; ++k) lookup_.by_name[k - begin] = k;
    std::sort(lookup_.by_name.begin(), lookup_.by_name.end(), [this](std::uint32_t x, std::uint32_t y) {
      return compare_names(entries_[x].name_view(), entries_[y].name_view()) < 0;
    });
    lookup_.sorted = true;
  }
  const auto at = std::lower_bound(lookup_.by_name.begin(), lookup_.by_name.end(), name,
                                   [this](std::uint32_t k, std::string_view key) {
                                     return compare_names(entries_[k].name_view(), key) < 0;
                                   });
  // On a miss `next` stays where it was, so a file new to the listing does not cost the files
  // after it their place.
  if (at == lookup_.by_name.end() || compare_names(entries_[*at].name_view(), name) != 0) return nullptr;
  lookup_.next = *at + 1;
  return &entries_[*at];
}

const SeenFiles::Entry* SeenFiles::find_moved(std::uint16_t area, std::string_view name, std::uint32_t size) const {
  // Asked only for a file its own area does not know: the table by name is sorted at the
  // first such file, and a night of uploads finds its files in it.
  if (all_by_name_.size() != entries_.size()) {
    all_by_name_.resize(entries_.size());
    for (std::uint32_t k = 0; k < entries_.size(); ++k) all_by_name_[k] = k;
    std::sort(all_by_name_.begin(), all_by_name_.end(), [this](std::uint32_t x, std::uint32_t y) {
      return compare_names(entries_[x].name_view(), entries_[y].name_view()) < 0;
    });
  }
  auto at = std::lower_bound(all_by_name_.begin(), all_by_name_.end(), name, [this](std::uint32_t k, std::string_view key) {
    return compare_names(entries_[k].name_view(), key) < 0;
  });
  for (; at != all_by_name_.end() && compare_names(entries_[*at].name_view(), name) == 0; ++at) {
    const Entry& entry = entries_[*at];
    if (entry.area != area && entry.size == size) return &entry;
  }
  return nullptr;
}

publish::FirstSeen SeenFiles::see(std::uint16_t area, std::string_view name, std::uint32_t size, std::int64_t now,
                                  int new_days) const {
  if (baseline_) return {.known = true, .time = std::nullopt, .is_new = false};
  const Entry* entry = find(area, name);
  // Uploads are moved from area to area as a rule: a file of the same name and size that
  // the state holds in another area is that file, and no newer than it was there.
  if (entry == nullptr || entry->size != size) entry = find_moved(area, name, size);
  if (entry == nullptr) {
    // An area listed for the first time: its files were there before, as a board's were
    // at its first run.
    if (area >= known_areas_) return {.known = true, .time = std::nullopt, .is_new = false};
    return {.known = true, .time = now, .is_new = true};
  }
  if (entry->first_seen == kBeforeTheState) return {.known = true, .time = std::nullopt, .is_new = false};
  const std::int64_t first_seen = entry->first_seen;
  return {.known = true, .time = first_seen, .is_new = now - first_seen < std::int64_t{new_days} * kOneDay};
}

std::size_t SeenFiles::write_kept_lines(publish::TextOut& out, const std::vector<bool>& listed) const {
  constexpr std::size_t kPieceBytes = 16 * 1024;
  std::string piece;
  std::size_t kept = 0;
  for (std::size_t area = 0; area < known_areas_; ++area) {
    if (area < listed.size() && listed[area]) continue;
    append_area_line(piece, dir_files_[area]);
    for (std::uint32_t k = area_starts_[area]; k < area_starts_[area + 1]; ++k) {
      const Entry& entry = entries_[k];
      ++kept;
      const std::optional<std::int64_t> first_seen =
          entry.first_seen == kBeforeTheState ? std::nullopt : std::optional<std::int64_t>(entry.first_seen);
      append_line(piece, first_seen, dir_files_[entry.area], entry.name_view(), entry.size);
      if (piece.size() >= kPieceBytes) {
        out.write(piece);
        piece.clear();
      }
    }
  }
  out.write(piece);
  return kept;
}

void SeenFiles::append_area_line(std::string& out, std::string_view dir_file) {
  out += kArea;
  append_escaped(out, dir_file);
  out.push_back('\n');
}

void SeenFiles::append_feed_line(std::string& out, const publish::Uuid& id) {
  out += kFeed;
  out += publish::uuid_text(id);
  out.push_back('\n');
}

void SeenFiles::append_escaped(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // "%" is escaped as well, to "%25", or a name holding "%41" would read back as "A".
    if (byte > 0x20 && byte < 0x7F && c != '%') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
}

// StateOutput writes its lines through this too, so new and kept lines have the one form that
// `line` splits.
void SeenFiles::append_line(std::string& out, std::optional<std::int64_t> first_seen, std::string_view dir_file,
                            std::string_view name, std::uint32_t size) {
  if (first_seen) {
    publish::append_utc_time(out, *first_seen);
  } else {
    out.push_back('-');
  }
  out.push_back('\t');
  append_escaped(out, dir_file);
  out.push_back('\t');
  append_escaped(out, name);
  out.push_back('\t');
  publish::append_number(out, size);
  out.push_back('\n');
}

}  // namespace lister
