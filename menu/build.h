// The build of FBLIST.ANS: HEADER.ANS copied, MIDDLE.ANS expanded once for every area of
// FBASES.DAT in file order, FOOTER.ANS copied, each file opened and closed in that order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file.h"
#include "host/writer.h"
#include "menu/failure.h"
#include "records/bbs_files.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace menu {

/// MIDDLE.ANS as the passes use it: its text is read at the first pass and held, since
/// every pass over the file would read the same bytes.
struct MiddleTemplate {
  std::optional<std::string> text;
};

/// True when `name` opens as an existing file to be read as `access` says and closes
/// again, so a file that may not be read or a folder counts as missing, and a read-only
/// one is there; a device, pipe or FIFO is there only for reading in order. An empty name
/// names no file. Nothing is reported.
bool file_exists(std::string_view name, host::Access access);

/// Nothing when `name` opens as `file_exists` asks, else the diagnostic that says why not.
std::optional<std::string> open_failure(std::string_view name, host::Access access);

/// The diagnostic for a FBLIST.ANS that is one of the files the build reads.
std::string refused_line();

/// Writes FBLIST.ANS in the current folder for the BBS whose data files are `data`.
/// Returns nothing once FBLIST.ANS is complete and in place, else the first failed file
/// operation; FBLIST.ANS is then left as it was before the run (or missing, if there was
/// none). FBLIST.ANS is never made from one of the files the build reads: that is the
/// failure 5 of its create.
std::optional<Failure> build_menu(const records::DataFiles& data);

/// Copies the lines of the template `template_name` (found in the current folder) into
/// `menu`, each as at most 255 bytes and CR LF.
std::optional<Failure> copy_text_lines(std::string_view template_name, host::Writer& menu);

/// One pass of MIDDLE.ANS into `menu` for `area`, whose .DIR file `dir` gives the count of
/// its records, record 0 included.
std::optional<Failure> expand_middle(const records::AreaRecord& area, const records::RecordFile& dir,
                                     MiddleTemplate& middle, host::Writer& menu);

}  // namespace menu
