// The listing as one of the run's outputs: its sections made by listing_format, byte for
// byte, and sent in pieces to a TextOut (the listing's file, or the UTF-8 copy's through
// publish::Utf8Out, so the copy cannot drift from the listing).
#pragma once

#include <string>

#include "publish/output.h"

namespace lister {

class ListingOutput final : public publish::Output {
 public:
  explicit ListingOutput(publish::TextOut& out) : out_(out) {}
  void begin_listing() override {}
  void begin_area(const publish::ListedArea& area) override;
  void add_file(const publish::ListedFile& file) override;
  void end_area(const publish::AreaTotals& totals) override;
  void end_listing() override {}

 private:
  publish::TextOut& out_;
  std::string& text_ = out_.text();  // where the lines are made
};

}  // namespace lister
