/*
 * Decides whether two outputs would end in one target: existing files are compared by identity,
 * others by folder and DOS name.
 */
#include "lister/output_places.h"

#include <utility>

#include "host/paths.h"

namespace lister {
namespace {

bool same_place(const OutputPlace& a, const OutputPlace& b) {
  // An existing file never matches a missing one, as an empty optional differs from a filled one.
  if (a.file || b.file) return a.file == b.file;
  // Without the first test, two unknown folders would compare equal.
  return a.folder && a.folder == b.folder && host::same_dos_name(a.name, b.name);
}

}  // namespace

OutputPlace place_of(std::string_view dos_path, const std::optional<host::FileId>& target) {
  if (target) return {target, std::nullopt, {}};
  // Where a link that leads nowhere yet would make the file.
  host::NewFilePlace place = host::new_file_place(dos_path);
  return {std::nullopt, place.folder, std::move(place.name)};
}

bool is_taken(const OutputPlace& place, const std::vector<OutputPlace>& taken) {
  for (const OutputPlace& other : taken) {
    if (same_place(place, other)) return true;
  }
  return false;
}

}  // namespace lister
