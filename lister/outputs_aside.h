// Outputs told of the listing on a thread of their own: the JSON, the page and the UTF-8
// copy make their text while the run reads the next records and makes the listing's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "publish/output.h"

namespace lister {

/// Each call is handed over in batches, with the texts it tells copied into the batch, and
/// the outputs are told the same calls, in the same order, as if told directly; nothing
/// of a file is kept once its batch is told. `plan_areas` and `begin_listing` are told
/// directly, before the thread takes any; `end_listing` returns when every output has been
/// told everything. The outputs' writers are theirs alone meanwhile: the run may ask for
/// their first failure (host::Writer::error), and finishes them after `end_listing`.
class OutputsAside final : public publish::Output {
 public:
  OutputsAside();
  ~OutputsAside() override;  // after the batch at hand, if any; the rest is dropped
  OutputsAside(const OutputsAside&) = delete;
  OutputsAside& operator=(const OutputsAside&) = delete;

  void add(std::unique_ptr<publish::Output> output) { outputs_.add(std::move(output)); }

  void plan_areas(std::span<const publish::ListedArea> areas) override { outputs_.plan_areas(areas); }
  void begin_listing() override { outputs_.begin_listing(); }
  void begin_area(const publish::ListedArea& area) override;
  void add_file(const publish::ListedFile& file) override;
  void end_area(const publish::AreaTotals& totals) override;
  void end_listing() override;

 private:
  // A batch's texts lie within its first few hundred KB: 32 bits place them.
  struct Text {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };
  // Small: the walk writes one for every file, into memory the thread has just read, and
  // each cache line of it comes back from the other processor's cache.
  struct Call {
    enum class Kind : std::uint8_t { begin_area, add_file, end_area, end_listing };
    Kind kind = Kind::end_listing;
    std::uint8_t line_count = 0;  // add_file: its extended lines in `lines`, from first_line
    bool seen_known = false;      // add_file: its FirstSeen
    bool seen_dated = false;
    bool seen_new = false;
    std::int16_t number = 0;      // begin_area
    std::uint32_t size = 0;       // add_file; begin_area: its most files; end_area: its files
    std::uint32_t first_line = 0;
    Text name;                    // of the area or the file
    Text second;                  // the area's .DIR file, or the file's description
    std::int64_t seen_time = 0;   // add_file, when seen_dated
    std::uint64_t bytes = 0;      // end_area
  };
  struct Batch {
    std::string text;  // every text of the batch's calls, one after the other
    std::vector<Text> lines;
    std::vector<Call> calls;
    void clear() {
      text.clear();
      lines.clear();
      calls.clear();
    }
  };

  Text keep(std::string_view text);
  void hand_over();                   // the batch being filled to the thread, once it is free
  void run();                         // the thread
  void tell(const Batch& batch);      // the outputs, of every call of `batch`

  publish::Outputs outputs_;
  Batch filling_;
  Batch handed_;
  std::vector<std::string_view> views_;  // the thread's: a file's extended lines
  std::mutex lock_;
  std::condition_variable changed_;
  bool waiting_ = false;  // `handed_` holds a batch the thread has not told yet
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace lister
