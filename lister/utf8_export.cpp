#include "lister/utf8_export.h"

#include "lister/export_text.h"
#include "lister/listing_format.h"

namespace lister {

// The listing's own formatting makes the bytes, so the copy cannot drift from it.
void Utf8Export::send() {
  append_utf8_listing(text_, listing_);
  out_.write(text_);
  listing_.clear();
  text_.clear();
}

void Utf8Export::begin_area(const ListedArea& area) {
  append_section_head(listing_, area.name);
  send();
}

void Utf8Export::add_file(const ListedFile& file) {
  append_file_line(listing_, file.name, file.size, file.description);
  for (const std::string_view line : file.extended) append_extended_line(listing_, line);
  send();
}

void Utf8Export::end_area(const AreaTotals& totals) {
  append_rule_line(listing_);
  append_totals_line(listing_, totals.bytes, totals.files);
  send();
}

}  // namespace lister
