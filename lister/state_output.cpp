/*
 * Writes the state while the run lists its areas. Lines gather in piece_ and go out at 16 KiB and
 * at each area's end. end_listing adds the areas not listed, then the count of file lines.
 */
#include "lister/state_output.h"

#include "publish/text.h"

namespace lister {
namespace {

constexpr std::size_t kPieceBytes = 16 * 1024;

}  // namespace

void StateOutput::send() {
  out_.write(piece_);
  piece_.clear();
}

void StateOutput::begin_listing() {
  piece_ += kStateFormatLine;
  piece_ += '\n';
  // The run gives a state without one its feed id before the outputs begin.
  if (seen_.feed_id()) SeenFiles::append_feed_line(piece_, *seen_.feed_id());
}

void StateOutput::begin_area(const publish::ListedArea& area) {
  const std::uint16_t number = seen_.area(area.dir_file);
  if (listed_.size() <= number) listed_.resize(number + std::size_t{1}, false);
  repeated_ = listed_[number];
  listed_[number] = true;
  dir_file_ = area.dir_file;
  if (!repeated_) SeenFiles::append_area_line(piece_, dir_file_);
}

void StateOutput::add_file(const publish::ListedFile& file) {
  if (repeated_) return;
  SeenFiles::append_line(piece_, file.seen.time, dir_file_, file.name, file.size);
  ++lines_;
  if (piece_.size() >= kPieceBytes) send();
}

void StateOutput::end_area(const publish::AreaTotals&) { send(); }

void StateOutput::end_listing() {
  // write_kept_lines writes straight to out_, so what piece_ still holds must go first. Its count
  // has to be in lines_ before the end line is made.
  send();
  lines_ += seen_.write_kept_lines(out_, listed_);
  piece_ += "end ";
  publish::append_number(piece_, lines_);
  piece_ += '\n';
  send();
}

}  // namespace lister
