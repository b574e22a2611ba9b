/*
 * Replays the listing's calls to a group of outputs on a second thread. The walking thread records
 * each call in filling_, its texts copied and found again by offset; hand_over swaps a full batch
 * into handed_, and run passes it to tell. The flag waiting_, guarded by lock_, says which thread
 * may use handed_, so at most one batch waits while another is filled.
 */
#include "lister/outputs_aside.h"

#include "host/ending.h"

namespace lister {
namespace {

// A batch goes to the thread at this many calls or bytes of text, whichever comes first:
// enough that handing it over is rare, little enough to stay in the processor's cache.
constexpr std::size_t kBatchCalls = 512;
constexpr std::size_t kBatchText = 128 * 1024;

}  // namespace

// The thread starts here and uses the other members at once, so thread_ has to stay the last one
// declared.
OutputsAside::OutputsAside() : thread_([this] { run(); }) {}

OutputsAside::~OutputsAside() {
  {
    const std::lock_guard hold(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

OutputsAside::Text OutputsAside::keep(std::string_view text) {
  // An offset, not a view, since later appends may move the text's storage: with 10 bytes kept
  // already, a 5-byte name becomes {10, 5}.
  const Text kept{static_cast<std::uint32_t>(filling_.text.size()), static_cast<std::uint32_t>(text.size())};
  filling_.text.append(text);
  return kept;
}

void OutputsAside::begin_area(const publish::ListedArea& area) {
  Call call;
  call.kind = Call::Kind::begin_area;
  call.number = area.number;
  call.name = keep(area.name);
  call.second = keep(area.dir_file);
  call.size = area.most_files;
  filling_.calls.push_back(call);
}

void OutputsAside::add_file(const publish::ListedFile& file) {
  Call call;
  call.kind = Call::Kind::add_file;
  call.name = keep(file.name);
  call.second = keep(file.description);
  call.size = file.size;
  call.first_line = static_cast<std::uint32_t>(filling_.lines.size());
  call.line_count = static_cast<std::uint8_t>(file.extended.size());
  for (const std::string_view line : file.extended) filling_.lines.push_back(keep(line));
  call.seen_known = file.seen.known;
  call.seen_dated = file.seen.time.has_value();
  call.seen_time = file.seen.time.value_or(0);
  call.seen_new = file.seen.is_new;
  filling_.calls.push_back(call);
  // Only a file's call tests the limits: an area's begin or end that is the 512th call waits for
  // the next file or end_listing.
  if (filling_.calls.size() >= kBatchCalls || filling_.text.size() >= kBatchText) hand_over();
}

void OutputsAside::end_area(const publish::AreaTotals& totals) {
  Call call;
  call.kind = Call::Kind::end_area;
  call.size = totals.files;
  call.bytes = totals.bytes;
  filling_.calls.push_back(call);
}

void OutputsAside::end_listing() {
  filling_.calls.push_back(Call{});  // an end_listing
  hand_over();
  std::unique_lock hold(lock_);
  // hand_over returns once the batch is swapped in; waiting_ falls only after the outputs have
  // been told it.
  changed_.wait(hold, [this] { return !waiting_; });
}

void OutputsAside::hand_over() {
  {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return !waiting_; });
    // filling_ gets back the batch already told, cleared below without the lock because the thread
    // reads only handed_.
    std::swap(filling_, handed_);
    waiting_ = true;
  }
  changed_.notify_all();
  filling_.clear();
}

void OutputsAside::run() {
  host::keep_signals_from_this_thread();
  std::unique_lock hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return waiting_ || ending_; });
    // waiting_ is tested before ending_ counts, so a batch handed over before the destructor ran
    // is still told.
    if (!waiting_) return;
    hold.unlock();
    tell(handed_);
    hold.lock();
    waiting_ = false;
    changed_.notify_all();
  }
}

void OutputsAside::tell(const Batch& batch) {
  const auto text = [&batch](Text t) { return std::string_view(batch.text).substr(t.at, t.size); };
  for (const Call& call : batch.calls) {
    switch (call.kind) {
      case Call::Kind::begin_area:
        outputs_.begin_area({.number = call.number, .name = text(call.name), .dir_file = text(call.second),
                              .most_files = call.size});
        break;
      case Call::Kind::add_file:
        // These views point into the batch's text and hold only until it is cleared for refilling.
        views_.clear();
        for (std::size_t i = 0; i < call.line_count; ++i) views_.push_back(text(batch.lines[call.first_line + i]));
        outputs_.add_file({.name = text(call.name),
                           .size = call.size,
                           .description = text(call.second),
                           .extended = views_,
                           .seen = {.known = call.seen_known,
                                    .time = call.seen_dated ? std::optional(call.seen_time) : std::nullopt,
                                    .is_new = call.seen_new}});
        break;
      case Call::Kind::end_area: outputs_.end_area({.bytes = call.bytes, .files = call.size}); break;
      case Call::Kind::end_listing: outputs_.end_listing(); break;
    }
  }
}

}  // namespace lister
