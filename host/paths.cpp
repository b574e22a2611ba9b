/*
 * Handles DOS paths purely as text, and keeps a process-wide list of noted paths that later paths
 * are matched against by prefix.
 */
#include "host/paths.h"

#include <algorithm>

namespace host {

namespace {

// The command line's paths, which are host text.
std::vector<std::string>& host_text_paths() {
  static std::vector<std::string> paths;
  return paths;
}

}  // namespace

void note_host_text(std::string_view dos_path) {
  std::vector<std::string>& paths = host_text_paths();
  if (std::find(paths.begin(), paths.end(), dos_path) == paths.end()) paths.emplace_back(dos_path);
}

// The longest noted prefix wins, case counting: with C:\A and C:\A\B noted, C:\A\B\X gives 6; 0
// means none matches.
std::size_t host_text_length(std::string_view dos_path) {
  std::size_t length = 0;
  for (const std::string& noted : host_text_paths()) {
    if (noted.size() > length && dos_path.starts_with(noted)) length = noted.size();
  }
  return length;
}

std::vector<std::string> split_dos_path(std::string_view dos_path) {
  std::vector<std::string> parts(1);
  for (char c : dos_path) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  }
  return true;
}

std::string_view dos_folder_of(std::string_view dos_path) {
  const auto cut = dos_path.find_last_of("\\/");
  // The separator stays, so a name can be appended directly; the view points into the caller's
  // text.
  return cut == std::string_view::npos ? std::string_view() : dos_path.substr(0, cut + 1);
}

}  // namespace host
