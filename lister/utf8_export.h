// The listing itself in UTF-8, for modern terminals and editors: the same lines and CR LF
// line ends, every other byte as the glyph the PC shows for it.
#pragma once

#include <string>

#include "lister/export.h"

namespace lister {

class Utf8Export final : public Export {
 public:
  explicit Utf8Export(TextOut& out) : out_(out) {}
  void begin_listing() override {}
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals& totals) override;
  void end_listing() override {}

 private:
  void send();

  TextOut& out_;
  std::string listing_;  // the listing's bytes of the piece at hand, made as the listing makes them
  std::string text_;     // and in UTF-8
};

}  // namespace lister
