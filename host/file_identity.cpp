/*
 * Looks for a file among a folder's files by comparing identities, so its spelling does not
 * matter.
 */
#include "host/file_identity.h"

namespace host {

bool is_in_folder(const std::optional<FileId>& file, std::string_view dos_folder, std::string_view suffix) {
  if (!file) return false;
  for (const FileId& id : file_ids_in_folder(dos_folder, suffix)) {
    if (id == *file) return true;
  }
  return false;
}

}  // namespace host
