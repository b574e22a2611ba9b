/*
 * Gathers an area's new files as finished lines and writes the section at end_area, when it is
 * known whether there are any. The counters restart with each area, while any_ lasts for the whole
 * listing and decides on the closing line.
 */
#include "lister/new_files_output.h"

#include "lister/listing_format.h"

namespace lister {

std::string nothing_new_line(int new_days) {
  return new_days == 1 ? "No file is new in the last day.\r\n"
                       : "No file is new in the last " + std::to_string(new_days) + " days.\r\n";
}

void NewFilesOutput::begin_area(const publish::ListedArea& area) {
  area_name_ = area.name;
  lines_.clear();
  bytes_ = 0;
  files_ = 0;
}

void NewFilesOutput::add_file(const publish::ListedFile& file) {
  if (!file.seen.is_new) return;
  append_file_line(lines_, file.name, file.size, file.description);
  for (const std::string_view line : file.extended) append_extended_line(lines_, line);
  bytes_ += file.size;
  ++files_;
}

// The totals passed in go unused, since they also count files that are not new.
void NewFilesOutput::end_area(const publish::AreaTotals&) {
  if (files_ == 0) return;
  any_ = true;
  std::string section;
  append_section_head(section, area_name_);
  section += lines_;
  append_rule_line(section);
  append_totals_line(section, bytes_, files_);
  out_.write(section);
  lines_.clear();
}

void NewFilesOutput::end_listing() {
  if (!any_) out_.write(nothing_new_line(new_days_));
}

}  // namespace lister
