// Writing one file area's section of the listing while the console counts its records.
#pragma once

#include <string>
#include <string_view>

#include "host/writer.h"
#include "console/console.h"
#include "lister/export.h"
#include "records/record_file.h"

namespace lister {

/// How a section ended: whole, or at a read that the host failed (not the end of a file).
enum class SectionEnd { complete, dir_read_failed, extended_read_failed };

/// Appends the section of one area to the listing: the framed title with `area_name`, the
/// column header, a line for each record 1 to record_count - 1 of `dir_file` (record 0 is the
/// BBS's own) with its extended lines from `extended_file`, and the totals. For each record
/// the console shows its number at column 42 of the cursor's row. Closes nothing. A failed
/// read ends the section where it stands; the run then reports it. `exports` are told
/// each file and the totals as the listing gets them (their section begun by the caller).
SectionEnd write_area_section(host::Writer& listing, std::string_view area_name, records::RecordFile& dir_file,
                              records::RecordFile& extended_file, console::Console& console, Exports& exports);

/// The same with no export.
inline SectionEnd write_area_section(host::Writer& listing, std::string_view area_name, records::RecordFile& dir_file,
                                     records::RecordFile& extended_file, console::Console& console) {
  Exports none;
  return write_area_section(listing, area_name, dir_file, extended_file, console, none);
}

}  // namespace lister
