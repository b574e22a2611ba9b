// Where the run's outputs go, to keep two of them from one target: the one put in place
// last would take the other one's place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_identity.h"

namespace lister {

/// Where an output goes: the file that is there, or for one not there yet its folder and
/// its name, which DOS compares case-blind.
struct OutputPlace {
  std::optional<host::FileId> file;
  std::optional<host::FileId> folder;
  std::string name;
};

/// The place of the output at `dos_path`, whose existing file is `target`; for one not there
/// yet, where its symbolic links lead.
OutputPlace place_of(std::string_view dos_path, const std::optional<host::FileId>& target);

/// True when an output would go where another one goes. Each output's new file has a name
/// of its own, so two of them to one target could both be begun.
bool is_taken(const OutputPlace& place, const std::vector<OutputPlace>& taken);

}  // namespace lister
