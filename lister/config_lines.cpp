/*
 * Reads the configuration file line by line, keeps count of the line numbers, and words the
 * diagnostics that name them. next() is the base: next_path() trims what it returns, and
 * area_lines() calls it until it gives an empty string, which stands for an empty line, the end of
 * the file or a refused line. The members at_empty_line_ and refused_ tell these apart. The path
 * lines must be read before area_lines(), which goes on from wherever the stream stands and reads
 * on past the end of the list.
 */
#include "lister/config_lines.h"

#include <array>
#include <cstddef>

#include "host/diagnostic.h"
#include "host/paths.h"

namespace lister {
namespace {

constexpr std::string_view kProgram = "veldrin";

// A line that holds something but blanks: an area line that a list would have listed.
bool holds_an_area(std::string_view line) {
  for (const char c : line) {
    // The bytes from tab to carriage return count as blanks. A byte above 0x7F counts as content
    // whether char is signed or not: it is then either below tab or above carriage return.
    if (c != ' ' && (c < '\t' || c > '\r')) return true;
  }
  return false;
}

}  // namespace

ConfigLines::ConfigLines(host::File file, std::string_view shown_name)
    : stream_(std::move(file)), name_(host::shown_path(shown_name)) {}

std::string ConfigLines::next() {
  if (refused_) return {};
  LineFault fault = LineFault::none;
  std::string line = read_config_line(stream_, &fault);
  // An empty line and the end of the file both give an empty string; the stream's state is what
  // separates them.
  at_empty_line_ = line.empty() && !stream_.ended();
  if (fault != LineFault::none) {
    ++line_number_;
    // Notepad's "Unicode" is UTF-16: a byte-order mark, or a zero after the first letter
    // (little-endian), or a zero before it and another after it (big-endian, which a text
    // of plain bytes never begins with).
    const auto letter = [](int c) { return c > ' ' && c < 0x7F; };
    // `line` holds what came before the zero byte: "C" for a little-endian "C:\", nothing for a
    // big-endian one. The big-endian test consumes two more bytes, left to right, which does no
    // harm because a refused file is read no further.
    const bool utf16 = fault == LineFault::zero_byte && line_number_ == 1 &&
                       ((line.size() == 1 && letter(line[0])) || line.starts_with("\xFF\xFE") ||
                        line.starts_with("\xFE\xFF") ||
                        (line.empty() && letter(stream_.next_byte()) && stream_.next_byte() == 0));
    refused_ = host::program_line(
        kProgram, name_ + " line " + std::to_string(line_number_) +
                      (utf16 ? ": a zero byte: the file is saved as UTF-16 (\"Unicode\"); save it as plain text "
                               "(DOS or ANSI)"
                       : fault == LineFault::zero_byte ? ": a zero byte, which no configuration line holds"
                                                       : ": longer than " + std::to_string(kMostConfigLineBytes) +
                                                             " bytes, which no configuration line is"));
    // Keeps count_lines_after_the_end() from reading on in a refused file.
    at_empty_line_ = false;
    return {};
  }
  // The end of the file is not counted as a line, so line_number_ stays at the last real one.
  if (!line.empty() || at_empty_line_) ++line_number_;
  return line;
}

std::string ConfigLines::next_path() {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string line = next();
  if (line_number_ == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

std::string ConfigLines::data_path_hint(std::string_view data_path) const {
  // Gives a tail to append to a failure message, and at most one: for " C:\BBS" the leading blank
  // is told and the missing backslash is not.
  if (!data_path.empty() && (data_path.front() == ' ' || data_path.front() == '\t')) {
    return " (" + name_ + " line 1, the data path, begins with a blank: remove it)";
  }
  if (!data_path.empty() && data_path.back() != '\\' && data_path.back() != '/') {
    return " (" + name_ + " line 1, the data path, lacks its final backslash: end it with \\)";
  }
  return {};
}

std::string ConfigLines::names_no_listing() const {
  return host::program_line(kProgram, name_ + " line 2 names no listing to write");
}

std::string ConfigLines::area_not_there(std::int16_t area, std::uint32_t area_count) const {
  return host::program_line(kProgram, name_ + " line " + std::to_string(line_number_) + ": area " +
                                          std::to_string(area) + " is not in FBASES.DAT (" +
                                          std::to_string(area_count) + (area_count == 1 ? " area" : " areas") +
                                          "); skipped");
}

std::optional<std::string> ConfigLines::not_a_number(std::string_view line) const {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || (line[at] >= '\t' && line[at] <= '\r'))) ++at;
  if (at < line.size() && (line[at] == '+' || line[at] == '-')) ++at;
  // One digit after blanks and an optional sign is enough: " +7x" passes, while "x7" and "- 7" are
  // warned of.
  if (at < line.size() && line[at] >= '0' && line[at] <= '9') return std::nullopt;
  return host::program_line(kProgram, name_ + " line " + std::to_string(line_number_) + ": " + host::shown_path(line) +
                                          " is no area number; read as area 0");
}

std::string ConfigLines::in_area(std::string_view failure, const AreaLine& line, std::string_view area_name) const {
  const std::string prefix = host::program_line(kProgram, "");
  std::string out(failure);
  // The prefix is made by the same function that begins the diagnostics, so the place goes in
  // right behind the program's name; a text that begins otherwise comes back unchanged. The number
  // is taken from `line`, as line_number_ has moved on by then.
  if (!out.starts_with(prefix)) return out;
  out.insert(prefix.size(), name_ + " line " + std::to_string(line.line) + ": area " + std::to_string(line.number) +
                                " (" + host::printable(area_name) + "): ");
  return out;
}

void ConfigLines::count_lines_after_the_end() {
  if (!at_empty_line_) return;
  const int empty_line = line_number_;
  int areas = 0;
  for (;;) {
    LineFault fault = LineFault::none;
    const std::string line = read_config_line(stream_, &fault);
    // A last line without a line end still counts, since the end of the stream stops the loop only
    // when nothing was read. These reads bypass next(), so line_number_ stays put.
    if ((line.empty() && stream_.ended()) || stream_.read_error() != 0 || fault != LineFault::none) break;
    if (holds_an_area(line)) ++areas;
  }
  at_empty_line_ = false;
  if (areas == 0) return;
  const std::string after = areas == 1 ? "the area line after it is not listed"
                                       : "the " + std::to_string(areas) + " area lines after it are not listed";
  after_the_end_ = host::program_line(kProgram, name_ + " line " + std::to_string(empty_line) + " is empty: " + after);
}

std::vector<AreaLine> ConfigLines::area_lines(records::RecordFile* areas) {
  std::vector<AreaLine> lines;
  std::array<std::byte, records::kAreaRecordSize> raw{};
  for (std::string text = next(); !text.empty(); text = next()) {
    AreaLine& line = lines.emplace_back();
    line.line = line_number_;
    line.number = parse_area_number(text);
    // Without a record file the list still carries line and area numbers; the records stay unread
    // and no warnings are made.
    if (areas == nullptr) continue;
    if (std::optional<std::string> odd = not_a_number(text)) line.warnings.push_back(std::move(*odd));
    // A number that names no complete area record is no area: it is passed over rather
    // than listed under whatever record was read before it.
    if (line.number < 0) {
      line.record = AreaLine::Record::not_there;
      line.warnings.push_back(area_not_there(line.number, areas->record_count()));
      continue;
    }
    const records::RecordRead got = areas->read_record(static_cast<std::uint32_t>(line.number), raw);
    if (got.failed()) {
      line.record = AreaLine::Record::failed;
      line.error = got.error;
      line.failure = areas->failure();
      areas = nullptr;  // told once; the lines after it are read on, for what follows them
      continue;
    }
    // The buffer is shared by all rounds, so it is decoded only after a whole read; a short one
    // could leave bytes of the previous area in it.
    if (!got.whole()) {
      line.record = AreaLine::Record::not_there;
      line.warnings.push_back(area_not_there(line.number, areas->record_count()));
      continue;
    }
    line.record = AreaLine::Record::read;
    line.area = records::decode_area_record(raw);
  }
  // What ended the list is told by the run; a read that fails while the lines after an
  // empty one are counted changes nothing of it.
  list_read_error_ = stream_.read_error();
  count_lines_after_the_end();
  return lines;
}
}  // namespace lister
