/*
 * Turns the calls for areas and files into listing lines, made directly in the TextOut's own
 * buffer. Calling sent() after a file's last extended line keeps its lines together; a section
 * head waits for the next such call.
 */
#include "lister/listing_output.h"

#include "lister/listing_format.h"

namespace lister {

void ListingOutput::begin_area(const publish::ListedArea& area) { append_section_head(text_, area.name); }

void ListingOutput::add_file(const publish::ListedFile& file) {
  append_file_line(text_, file.name, file.size, file.description);
  for (const std::string_view line : file.extended) append_extended_line(text_, line);
  out_.sent();
}

void ListingOutput::end_area(const publish::AreaTotals& totals) {
  append_rule_line(text_);
  append_totals_line(text_, totals.bytes, totals.files);
  out_.sent();
}

}  // namespace lister
