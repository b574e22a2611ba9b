#include "menu/places.h"

#include <filesystem>
#include <system_error>

#include "host/command_line.h"

namespace menu {
namespace {

// The folder's own separator joins the name on ("C:\MENU" gives "C:\MENU\HEADER.ANS", and
// "/srv/menu" "/srv/menu/HEADER.ANS"); a folder that ends in one takes no second.
std::string in_folder(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') {
    out.push_back(out.find('/') != std::string::npos && out.find('\\') == std::string::npos ? '/' : '\\');
  }
  out += name;
  return out;
}

bool is_from_root(std::string_view path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with('/') || path.starts_with('\\');
}

}  // namespace

Places Places::of(const CommandLine& line) {
  const std::string data_path = host::dos_path_from_argument(line.data_path);
  const auto template_path = [&](std::string_view name) {
    return line.templates ? in_folder(host::dos_path_from_argument(*line.templates), name) : std::string(name);
  };
  return {data_path,
          records::DataFiles::of_data_folder(data_path),
          template_path(records::kHeaderTemplate),
          template_path(records::kMiddleTemplate),
          template_path(records::kFooterTemplate),
          line.output ? host::dos_path_from_argument(*line.output) : std::string(records::kMenuFile)};
}

std::string full_host_path(std::string_view host_path) {
  if (host_path.empty() || is_from_root(host_path)) return std::string(host_path);
  // The standard library asks the host for the current folder: the host's own text, UTF-8 on
  // Windows as every host path of a diagnostic is.
  std::error_code failed;
  const std::filesystem::path here = std::filesystem::current_path(failed);
  if (failed) return std::string(host_path);
  const std::u8string text = here.u8string();
  std::string out(text.begin(), text.end());
  if (!out.empty() && out.back() != '/' && out.back() != '\\') {
    out.push_back(static_cast<char>(std::filesystem::path::preferred_separator));
  }
  out += host_path;
  return out;
}

}  // namespace menu
