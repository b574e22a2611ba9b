#include "lister/output_places.h"

#include "host/paths.h"

namespace lister {
namespace {

bool same_place(const OutputPlace& a, const OutputPlace& b) {
  if (a.file || b.file) return a.file == b.file;
  return a.folder && a.folder == b.folder && host::same_dos_name(a.name, b.name);
}

}  // namespace

OutputPlace place_of(std::string_view dos_path, const std::optional<host::FileId>& target) {
  if (target) return {target, std::nullopt, {}};
  const std::string_view folder = host::dos_folder_of(dos_path);
  const std::vector<std::string> parts = host::split_dos_path(dos_path);
  return {std::nullopt, host::file_id(folder.empty() ? std::string_view(".") : folder), parts.back()};
}

bool is_taken(const OutputPlace& place, const std::vector<OutputPlace>& taken) {
  for (const OutputPlace& other : taken) {
    if (same_place(place, other)) return true;
  }
  return false;
}

}  // namespace lister
