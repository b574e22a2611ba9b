// The state file (--state) as one of the run's outputs: the files of every area this run
// lists, as they are now, with their first-seen times, and the files of every other area
// as the state held them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lister/seen_files.h"
#include "publish/output.h"

namespace lister {

class StateOutput final : public publish::Output {
 public:
  StateOutput(publish::TextOut& out, SeenFiles& seen) : out_(out), seen_(seen) {}
  void begin_listing() override;
  void begin_area(const publish::ListedArea& area) override;
  void add_file(const publish::ListedFile& file) override;
  void end_area(const publish::AreaTotals& totals) override;
  void end_listing() override;

 private:
  void send();

  publish::TextOut& out_;
  SeenFiles& seen_;
  std::string piece_;
  std::string dir_file_;      // of the area at hand
  bool repeated_ = false;     // an area listed before in this run: its files stand once
  std::vector<bool> listed_;  // by the state's area number
  std::uint64_t lines_ = 0;
};

}  // namespace lister
