// The areas that a run means to list, known before it lists the first: for an output
// whose start names them all (the web page's index).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lister/diagnostics.h"
#include "publish/output.h"
#include "records/record_file.h"

namespace lister {

/// The areas that the configuration's area lines still to come name and FBASES.DAT holds
/// whole, in the order the walk will meet them, each record read once more before the
/// walk. The lines are given to the walk afterwards as if read then (ConfigLines::
/// lines_ahead). A record that does not read ends the list; the walk tells of it.
class AreasAhead {
 public:
  AreasAhead(ConfigLines& config, records::RecordFile& areas);

  std::span<const publish::ListedArea> areas() const { return listed_; }

 private:
  struct Named {
    std::int16_t number;
    std::string name;
    std::string dir_file;
  };
  std::vector<Named> names_;
  std::vector<publish::ListedArea> listed_;  // views of names_
};

}  // namespace lister
