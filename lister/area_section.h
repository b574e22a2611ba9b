// Writing one file area's section of the listing while the console counts its records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "host/writer.h"
#include "publish/output.h"
#include "records/record_file.h"

namespace lister {

/// How a section ended: whole, or at a read that the host failed (not the end of a file).
enum class SectionEnd { complete, dir_read_failed, extended_read_failed };

/// Tells `outputs` the files of one area, whose section the caller has begun: a file for
/// each record 1 to record_count - 1 of `dir_file` (record 0 is the BBS's own) with its
/// extended lines from `extended_file`, then the totals. For each record the console shows
/// its number at column 42 of the cursor's row. Closes nothing. A failed read ends the
/// section where it stands, with the totals of the files told so far; the run then
/// reports it.
/// When the run keeps a state, `first_seen` tells each file's first-seen time by its name and
/// size.
using FirstSeenOf = std::function<publish::FirstSeen(std::string_view name, std::uint32_t size)>;
SectionEnd write_area_files(records::RecordFile& dir_file, records::RecordFile& extended_file,
                            console::Console& console, publish::Outputs& outputs, const FirstSeenOf& first_seen = {});

/// The whole section of the area named `area_name` in the listing `listing`, and nothing
/// else: its framed title, column header, file lines and totals.
SectionEnd write_area_section(host::Writer& listing, std::string_view area_name, records::RecordFile& dir_file,
                              records::RecordFile& extended_file, console::Console& console);

}  // namespace lister
