#include "lister/listing_output.h"

#include "lister/listing_format.h"

namespace lister {
namespace {

// Lines gather into pieces of about this size before they go out.
constexpr std::size_t kPieceBytes = 16 * 1024;

}  // namespace

void ListingOutput::send() {
  out_.write(piece_);
  piece_.clear();
}

void ListingOutput::begin_area(const publish::ListedArea& area) { append_section_head(piece_, area.name); }

void ListingOutput::add_file(const publish::ListedFile& file) {
  append_file_line(piece_, file.name, file.size, file.description);
  for (const std::string_view line : file.extended) append_extended_line(piece_, line);
  if (piece_.size() >= kPieceBytes) send();
}

void ListingOutput::end_area(const publish::AreaTotals& totals) {
  append_rule_line(piece_);
  append_totals_line(piece_, totals.bytes, totals.files);
  send();
}

}  // namespace lister
