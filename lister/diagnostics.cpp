/*
 * Builds the texts of the lister's diagnostics and returns them as strings, printing nothing
 * itself. Each goes through a host helper that is given the program's name, so all of them are
 * formed alike. Only the failure to create an output takes decisions: it may tell of several
 * outputs in one line when they share a folder.
 */
#include "lister/diagnostics.h"

#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/file_identity.h"
#include "host/paths.h"

namespace lister {
namespace {

constexpr std::string_view kProgram = "veldrin";

}  // namespace

std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail) {
  return host::failure_line(kProgram, doing, dos_path, dos_error, detail);
}

std::string create_failure_line(std::string_view dos_path, int dos_error, const host::FailureDetail& detail,
                                std::span<const std::string> outputs) {
  // The line for this file alone is built first, as every early return below falls back to it.
  std::string alone = failure_line("create", dos_path, dos_error, detail);
  // A drive letter that stands for nothing is told as that, once per file as it is.
  if (dos_error != host::kPathNotFound || host::unmapped_drive(dos_path) || host::missing_drive_folder(dos_path) ||
      host::new_file_place(dos_path).folder) {
    return alone;
  }
  const auto folder_and_name = [](std::string_view path) {
    const std::string resolved = host::resolve_dos_path(path);
    // Splits at the last separator of either kind: "/out/A.TXT" gives "/out" and "A.TXT". Without
    // a separator both parts stay empty.
    const std::size_t cut = resolved.find_last_of("/\\");
    if (cut == std::string::npos) return std::pair<std::string, std::string>{};
    return std::pair{resolved.substr(0, cut), resolved.substr(cut + 1)};
  };
  const auto [folder, name] = folder_and_name(dos_path);
  // Also taken for a file directly under the root: "/A.TXT" is cut at 0, which leaves no folder.
  if (folder.empty()) return alone;
  std::string names;
  int count = 0;
  for (const std::string& output : outputs) {
    const auto [other_folder, other_name] = folder_and_name(output);
    // Folders are compared as resolved text, byte for byte, so spellings that resolve differently
    // are not grouped.
    if (other_folder != folder) continue;
    if (count++ > 0) names += ", ";
    names += host::shown_path(other_name);
  }
  // `dos_path` counts only through its own entry in `outputs`; with A.TXT and B.TXT in one folder
  // the count is 2 and both are named.
  if (count < 2) return alone;
  // The reason of this one failure stands for all the names; the DOS error's text fills in when
  // the host gave none.
  return host::program_line(kProgram, "cannot create " + names + " in " + host::shown_path(folder) + ": " +
                                          (detail.reason.empty() ? host::dos_error_text(dos_error) : detail.reason));
}

std::string waiting_for_lock_line(std::string_view state_path, std::string_view lock_path) {
  // The lock's path is shown resolved, the state file's as it was passed in.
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

}  // namespace lister
