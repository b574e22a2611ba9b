// NEWFILES (--new): the files first seen within the run's "new" days, in the listing's own
// section layout, code page 437 and CR LF like it: a section for every area with new
// files, in the configuration's order, its totals those of its new files; one line
// when nothing is new.
#pragma once

#include <cstdint>
#include <string>

#include "publish/output.h"

namespace lister {

class NewFilesOutput final : public publish::Output {
 public:
  NewFilesOutput(publish::TextOut& out, int new_days) : out_(out), new_days_(new_days) {}
  void begin_listing() override {}
  void begin_area(const publish::ListedArea& area) override;
  void add_file(const publish::ListedFile& file) override;
  void end_area(const publish::AreaTotals& totals) override;
  void end_listing() override;

 private:
  publish::TextOut& out_;
  int new_days_;
  std::string area_name_;
  std::string lines_;  // the new files of the area at hand: few, in a nightly run
  std::uint64_t bytes_ = 0;
  std::uint32_t files_ = 0;
  bool any_ = false;
};

/// The one line of a NEWFILES without a new file, with its line end.
std::string nothing_new_line(int new_days);

}  // namespace lister
