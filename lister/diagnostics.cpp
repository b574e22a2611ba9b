#include "lister/diagnostics.h"

#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/file_identity.h"
#include "host/paths.h"

namespace lister {
namespace {

constexpr std::string_view kProgram = "veldrin";

// A line that holds something but blanks: an area line that a list would have listed.
bool holds_an_area(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && (c < '\t' || c > '\r')) return true;
  }
  return false;
}

}  // namespace

std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail) {
  // An output left behind by a run as another user (sudo) is told with its owner.
  std::optional<host::OtherOwner> owner;
  if (dos_error == host::kAccessDenied && (doing == "create" || doing == "lock")) {
    owner = host::other_owner(detail.host_path);
  }
  return host::failure_line({kProgram, doing, dos_path, dos_error, &detail, host::unmapped_drive(dos_path),
                             host::missing_drive_folder(dos_path), std::move(owner)});
}

std::string create_failure_line(std::string_view dos_path, int dos_error, const host::FailureDetail& detail,
                                std::span<const std::string> outputs) {
  std::string alone = failure_line("create", dos_path, dos_error, detail);
  // A drive letter that stands for nothing is told as that, once per file as it is.
  if (dos_error != host::kPathNotFound || host::unmapped_drive(dos_path) || host::missing_drive_folder(dos_path) ||
      host::new_file_place(dos_path).folder) {
    return alone;
  }
  const auto folder_and_name = [](std::string_view path) {
    const std::string resolved = host::resolve_dos_path(path);
    const std::size_t cut = resolved.find_last_of("/\\");
    if (cut == std::string::npos) return std::pair<std::string, std::string>{};
    return std::pair{resolved.substr(0, cut), resolved.substr(cut + 1)};
  };
  const auto [folder, name] = folder_and_name(dos_path);
  if (folder.empty()) return alone;
  std::string names;
  int count = 0;
  for (const std::string& output : outputs) {
    const auto [other_folder, other_name] = folder_and_name(output);
    if (other_folder != folder) continue;
    if (count++ > 0) names += ", ";
    names += host::shown_path(other_name);
  }
  if (count < 2) return alone;
  return host::program_line(kProgram, "cannot create " + names + " in " + host::shown_path(folder) + ": " +
                                          (detail.reason.empty() ? host::dos_error_text(dos_error) : detail.reason));
}

std::string waiting_for_lock_line(std::string_view state_path, std::string_view lock_path) {
  return host::program_line(kProgram, "waiting for another run on " + host::shown_path(state_path) + " to end (it holds " +
                                          host::shown_path(host::resolve_dos_path(lock_path)) + ")");
}

std::string is_an_input_line(std::string_view dos_path) {
  return host::program_line(kProgram, "will not write " + host::shown_path(host::resolve_dos_path(dos_path)) +
                                          ": it is one of the files the run reads");
}

std::string is_taken_line(std::string_view dos_path) {
  return host::program_line(kProgram, "will not write " + host::shown_path(host::resolve_dos_path(dos_path)) +
                                          " twice: another output of the run goes there");
}

ConfigLines::ConfigLines(host::File file, std::string_view shown_name)
    : stream_(std::move(file)), name_(host::shown_path(shown_name)) {}

std::string ConfigLines::next() {
  if (refused_) return {};
  LineFault fault = LineFault::none;
  std::string line;
  if (ahead_at_ < ahead_.size()) {
    line = std::move(ahead_[ahead_at_].text);
    at_empty_line_ = ahead_[ahead_at_].empty_line;
    fault = ahead_[ahead_at_].fault;
    ++ahead_at_;
  } else {
    line = read_config_line(stream_, &fault);
    at_empty_line_ = line.empty() && !stream_.ended();
  }
  if (fault != LineFault::none) {
    ++line_number_;
    // Notepad's "Unicode" is UTF-16: a byte-order mark, or a zero after the first letter
    // (little-endian), or a zero before it and another after it (big-endian, which a text
    // of plain bytes never begins with).
    const auto letter = [](int c) { return c > ' ' && c < 0x7F; };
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
    at_empty_line_ = false;
    return {};
  }
  if (!line.empty() || at_empty_line_) ++line_number_;
  return line;
}

std::vector<std::string> ConfigLines::lines_ahead() {
  std::vector<std::string> lines;
  for (std::size_t i = ahead_at_; i < ahead_.size() && !ahead_[i].text.empty(); ++i) lines.push_back(ahead_[i].text);
  if (!ahead_.empty() && ahead_.back().text.empty()) return lines;
  for (;;) {
    // A line that is refused ends the lines ahead too; `next` tells of it when it comes.
    LineFault fault = LineFault::none;
    std::string line = read_config_line(stream_, &fault);
    const bool empty_line = line.empty() && !stream_.ended();
    if (fault != LineFault::none) line.clear();
    if (!line.empty()) lines.push_back(line);
    ahead_.push_back({std::move(line), empty_line, fault});
    if (ahead_.back().text.empty()) return lines;
  }
}

std::string ConfigLines::next_path() {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string line = next();
  if (line_number_ == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

std::string ConfigLines::data_path_hint(std::string_view data_path) const {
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
  if (at < line.size() && line[at] >= '0' && line[at] <= '9') return std::nullopt;
  return host::program_line(kProgram, name_ + " line " + std::to_string(line_number_) + ": " + host::shown_path(line) +
                                          " is no area number; read as area 0");
}

std::string ConfigLines::in_area(std::string_view failure, std::int16_t area, std::string_view area_name) const {
  const std::string prefix = host::program_line(kProgram, "");
  std::string out(failure);
  if (!out.starts_with(prefix)) return out;
  out.insert(prefix.size(), name_ + " line " + std::to_string(line_number_) + ": area " + std::to_string(area) + " (" +
                                host::printable(area_name) + "): ");
  return out;
}

std::optional<std::string> ConfigLines::lines_after_the_end() {
  if (!at_empty_line_) return std::nullopt;
  const int empty_line = line_number_;
  int areas = 0;
  for (;;) {
    LineFault fault = LineFault::none;
    const std::string line = read_config_line(stream_, &fault);
    if ((line.empty() && stream_.ended()) || stream_.read_error() != 0 || fault != LineFault::none) break;
    if (holds_an_area(line)) ++areas;
  }
  at_empty_line_ = false;
  if (areas == 0) return std::nullopt;
  const std::string after = areas == 1 ? "the area line after it is not listed"
                                       : "the " + std::to_string(areas) + " area lines after it are not listed";
  return host::program_line(kProgram, name_ + " line " + std::to_string(empty_line) + " is empty: " + after);
}

}  // namespace lister
