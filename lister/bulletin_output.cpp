#include "lister/bulletin_output.h"

#include <algorithm>

#include "console/console.h"
#include "host/cp437.h"
#include "publish/text.h"

namespace lister {
namespace {

// Every line stays left of the 80th column: a terminal that wraps on reaching it would
// show an empty line after each full one.
constexpr std::size_t kWidth = 78;
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kSizeWidth = 6;  // "1.0 kB", "999 MB"
constexpr std::size_t kDescriptionColumn = kNameWidth + 2 + kSizeWidth + 2;  // blanks before it

constexpr std::uint8_t kFrame = console::kCyan;
constexpr std::uint8_t kTitle = console::kLightGreen;
constexpr std::uint8_t kDate = console::kYellow;
constexpr std::uint8_t kHeading = console::kYellow;
constexpr std::uint8_t kName = console::kLightGreen;
constexpr std::uint8_t kSize = console::kLightRed;
constexpr std::uint8_t kText = console::kScreenDefault;

constexpr std::string_view kDoubleHorizontal = "\xCD";
constexpr std::string_view kHorizontal = "\xC4";

// The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The text of the lines, with a colour change only where the attribute changes.
class Screen {
 public:
  explicit Screen(std::string& out) : out_(out) {}

  void paint(std::uint8_t attribute, std::string_view text) {
    if (attribute != attribute_) {
      // As ANSI.SYS and the BBS's terminals take it: a reset, high intensity as bold, the
      // foreground, and the background only when it is not black.
      out_ += "\x1b[0";
      if ((attribute & 0x08) != 0) out_ += ";1";
      out_ += ";3";
      out_ += kAnsiColour[attribute & 0x07];
      if ((attribute & 0x70) != 0) {
        out_ += ";4";
        out_ += kAnsiColour[(attribute >> 4) & 0x07];
      }
      out_ += 'm';
      attribute_ = attribute;
    }
    out_ += text;
  }
  void repeat(std::uint8_t attribute, std::string_view glyph, std::size_t count) {
    paint(attribute, {});
    for (std::size_t i = 0; i < count; ++i) out_ += glyph;
  }
  void blanks(std::size_t count) { out_.append(count, ' '); }
  void end_line() { out_ += "\r\n"; }
  /// The colours the terminal had before, for what the BBS shows next.
  void reset() {
    out_ += "\x1b[0m";
    attribute_ = kNoAttribute;
  }

 private:
  static constexpr std::uint8_t kNoAttribute = 0xFF;  // blinking white on grey: never painted
  std::string& out_;
  std::uint8_t attribute_ = kNoAttribute;
};

// A text of the BBS as the bulletin shows it: its control bytes as blanks, its trailing
// blanks gone.
std::string shown(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// UTF-8 from the command line in code page 437: a character without a glyph there, and a
// byte that is no UTF-8, as "?".
std::string cp437_from_utf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    char32_t code_point = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    bool whole = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      whole = (next & 0xC0) == 0x80;
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    const int byte = whole ? host::cp437_from_unicode(code_point) : -1;
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += whole ? length : 1;
  }
  return out;
}

// `text` in lines of at most `width`, broken after the last blank that fits, else where
// the width ends.
std::vector<std::string_view> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string_view> lines;
  while (text.size() > width) {
    std::size_t end = text.substr(0, width + 1).find_last_of(' ');
    if (end == std::string_view::npos || end == 0) end = width;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  }
  if (!text.empty()) lines.push_back(text);
  return lines;
}

// "2026-12-25 03:00 UTC", as the page shows its times.
std::string readable_time(std::int64_t seconds) {
  std::string time;
  publish::append_readable_utc_time(time, seconds);
  return time;
}

std::string count_of(std::uint64_t count, std::string_view one, std::string_view many) {
  std::string text;
  publish::append_number(text, count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

void frame_line(Screen& screen, std::string_view left, std::string_view right) {
  screen.paint(kFrame, left);
  screen.repeat(kFrame, kDoubleHorizontal, kWidth - 2);
  screen.paint(kFrame, right);
  screen.end_line();
}

// A line of the frame with `pieces` centred in it, each in its colour, cut at its width.
void framed_line(Screen& screen, std::span<const std::pair<std::uint8_t, std::string>> pieces) {
  constexpr std::size_t kInside = kWidth - 4;  // a blank inside each side
  std::size_t length = 0;
  for (const auto& piece : pieces) length += piece.second.size();
  const std::size_t shown_length = std::min(length, kInside);
  const std::size_t before = (kInside - shown_length) / 2;
  screen.paint(kFrame, "\xBA");
  screen.blanks(1 + before);
  std::size_t room = kInside;
  for (const auto& [attribute, text] : pieces) {
    const std::size_t taken = std::min(text.size(), room);
    screen.paint(attribute, std::string_view(text).substr(0, taken));
    room -= taken;
  }
  screen.blanks(kInside - shown_length - before + 1);
  screen.paint(kFrame, "\xBA");
  screen.end_line();
}

void head_lines(Screen& screen, const BulletinHead& head) {
  frame_line(screen, "\xC9", "\xBB");
  const std::pair<std::uint8_t, std::string> title[] = {{kTitle, shown(cp437_from_utf8(head.title))}};
  framed_line(screen, title);
  const std::pair<std::uint8_t, std::string> since[] = {
      {kText, "New files since "},
      {kDate, readable_time(head.generated - std::int64_t{head.new_days} * 86400)},
      {kText, head.new_days == 1 ? std::string(" (the last day)")
                                 : " (the last " + std::to_string(head.new_days) + " days)"}};
  framed_line(screen, since);
  frame_line(screen, "\xC8", "\xBC");
}

// "── Games ──────── 3 new ──", or "1000 of 5000 new" where not all are shown.
void area_heading(Screen& screen, const BulletinArea& area) {
  const std::string name = shown(area.name).substr(0, 40);
  std::string count;
  if (area.files.size() < area.new_files) {
    publish::append_number(count, area.files.size());
    count += " of ";
  }
  publish::append_number(count, area.new_files);
  count += " new";
  screen.repeat(kFrame, kHorizontal, 2);
  screen.blanks(1);
  screen.paint(kHeading, name);
  screen.paint(kFrame, " ");
  screen.repeat(kFrame, kHorizontal, kWidth - 2 - 1 - name.size() - 1 - 1 - count.size() - 1 - 2);
  screen.blanks(1);
  screen.paint(kFrame, count);
  screen.blanks(1);
  screen.repeat(kFrame, kHorizontal, 2);
  screen.end_line();
}

// Lines of text in the description's column, the first after `first_done` columns of the
// line at hand.
void description_lines(Screen& screen, std::string_view text, std::size_t first_done) {
  bool first = true;
  for (const std::string_view line : wrapped(text, kWidth - kDescriptionColumn)) {
    screen.blanks(kDescriptionColumn - (first ? first_done : 0));
    screen.paint(kText, line);
    screen.end_line();
    first = false;
  }
  if (first && first_done > 0) screen.end_line();
}

void file_lines(Screen& screen, const BulletinFile& file) {
  const std::string name = shown(file.name);
  screen.paint(kName, name);
  // A name longer than the BBS's twelve pushes its line on; the description stays in its column.
  std::string size;
  publish::append_readable_size(size, file.size);
  screen.blanks(name.size() < kNameWidth ? kNameWidth - name.size() : 0);
  screen.blanks(2 + (size.size() < kSizeWidth ? kSizeWidth - size.size() : 0));
  screen.paint(kSize, size);
  const std::size_t done = std::max(name.size(), kNameWidth) + 2 + std::max(size.size(), kSizeWidth);
  const std::string description = shown(file.description);
  if (done + 2 > kDescriptionColumn || description.empty()) {
    screen.end_line();
    description_lines(screen, description, 0);
  } else {
    description_lines(screen, description, done);
  }
  for (const std::string& line : file.extended) description_lines(screen, shown(line), 0);
}

}  // namespace

std::string bulletin_text(const BulletinHead& head, std::span<const BulletinArea> areas, std::uint64_t new_files,
                          std::uint64_t new_bytes) {
  std::string out = "\x1b[0m\x1b[2J\x1b[H";
  Screen screen(out);
  head_lines(screen, head);
  screen.end_line();
  if (new_files == 0) {
    screen.paint(kText, head.new_days == 1 ? std::string("No file is new in the last day.")
                                           : "No file is new in the last " + std::to_string(head.new_days) + " days.");
    screen.reset();
    screen.end_line();
    return out;
  }
  std::uint64_t shown_files = 0;
  for (const BulletinArea& area : areas) {
    if (area.files.empty()) continue;
    area_heading(screen, area);
    for (const BulletinFile& file : area.files) file_lines(screen, file);
    screen.end_line();
    shown_files += area.files.size();
  }
  screen.repeat(kFrame, kHorizontal, kWidth);
  screen.end_line();
  std::string total = count_of(new_files, "new file, ", "new files, ");
  publish::append_readable_size(total, new_bytes);
  total += " in all.";
  screen.paint(kText, total);
  if (shown_files < new_files) {
    std::string more = "The newest ";
    publish::append_number(more, shown_files);
    more += " are shown, and ";
    more += count_of(new_files - shown_files, "more file is new", "more files are new");
    more += head.all_new_files.empty() ? "." : ": see " + cp437_from_utf8(head.all_new_files) + ".";
    more = shown(more);
    for (const std::string_view line : wrapped(more, kWidth)) {
      screen.end_line();
      screen.paint(kText, line);
    }
  }
  screen.reset();
  screen.end_line();
  return out;
}

void BulletinOutput::begin_area(const publish::ListedArea& area) { areas_.push_back({std::string(area.name), {}, 0}); }

void BulletinOutput::add_file(const publish::ListedFile& file) {
  if (!file.seen.is_new) return;
  new_bytes_ += file.size;
  ++areas_.back().new_files;
  const std::uint64_t order = order_++;
  const std::int64_t first_seen = file.seen.time.value_or(0);
  // Once the newest are known, a file seen no later than the oldest of them, and listed
  // after it, is never shown: most of a big night's files are passed over here.
  if (full_ && first_seen <= oldest_kept_) return;
  kept_.push_back({first_seen, order, areas_.size() - 1, file.size, texts_.size(), lengths_.size(), file.extended.size()});
  for (const std::string_view piece : {file.name, file.description}) {
    texts_ += piece;
    lengths_.push_back(piece.size());
  }
  for (const std::string_view line : file.extended) {
    texts_ += line;
    lengths_.push_back(line.size());
  }
  if (kept_.size() >= 2 * kMostShown) keep_the_newest();
}

std::string_view BulletinOutput::text(const Kept& kept, std::size_t piece) const {
  std::size_t at = kept.text_at;
  for (std::size_t i = 0; i < piece; ++i) at += lengths_[kept.length_at + i];
  return std::string_view(texts_).substr(at, lengths_[kept.length_at + piece]);
}

void BulletinOutput::keep_the_newest() {
  const auto newer = [](const Kept& a, const Kept& b) {
    return a.first_seen != b.first_seen ? a.first_seen > b.first_seen : a.order < b.order;
  };
  if (kept_.size() <= kMostShown) return;
  std::nth_element(kept_.begin(), kept_.begin() + kMostShown - 1, kept_.end(), newer);
  kept_.resize(kMostShown);
  full_ = true;
  oldest_kept_ = std::min_element(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) {
                   return a.first_seen < b.first_seen;
                 })->first_seen;
  // The texts of those kept, moved up to the buffers' start.
  std::string texts;
  std::vector<std::size_t> lengths;
  for (Kept& kept : kept_) {
    const std::size_t pieces = 2 + kept.extended_lines;
    std::size_t length = 0;
    for (std::size_t i = 0; i < pieces; ++i) length += lengths_[kept.length_at + i];
    texts.append(texts_, kept.text_at, length);
    lengths.insert(lengths.end(), lengths_.begin() + static_cast<std::ptrdiff_t>(kept.length_at),
                   lengths_.begin() + static_cast<std::ptrdiff_t>(kept.length_at + pieces));
    kept.text_at = texts.size() - length;
    kept.length_at = lengths.size() - pieces;
  }
  texts_ = std::move(texts);
  lengths_ = std::move(lengths);
}

void BulletinOutput::end_listing() {
  keep_the_newest();
  // Shown as listed: by section, each in the listing's order.
  std::sort(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) { return a.order < b.order; });
  for (const Kept& kept : kept_) {
    BulletinFile file{std::string(text(kept, 0)), kept.size, std::string(text(kept, 1)), {}};
    for (std::size_t i = 0; i < kept.extended_lines; ++i) file.extended.emplace_back(text(kept, 2 + i));
    areas_[kept.area].files.push_back(std::move(file));
  }
  kept_.clear();
  out_.write(bulletin_text(head_, areas_, order_, new_bytes_));
}

}  // namespace lister
