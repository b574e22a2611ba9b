// The file list as JSON, for scripts (a "new files" announcer, a search box):
//
//   {"areas": [
//   {"area": 0, "name": "Games", "dir_file": "GAMES.DIR", "files": [
//   {"name": "DOOM.ZIP", "size": 1024, "description": "...", "extended": ["...", "..."]},
//   ...
//   ], "total_bytes": 1024, "total_files": 1},
//   ...
//   ], "total_bytes": 1024, "total_files": 1}
//
// One element of "areas" per section, in the listing's order; one line per file, so a
// file's entry can also be found with grep. UTF-8 without a byte-order mark.
#pragma once

#include <cstdint>
#include <string>

#include "publish/output.h"

namespace publish {

class JsonExport final : public Output {
 public:
  explicit JsonExport(TextOut& out) : out_(out) {}
  void begin_listing() override;
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals& totals) override;
  void end_listing() override;

 private:
  void send();

  TextOut& out_;
  std::string text_;  // the piece being made, sent whole
  bool first_area_ = true;
  bool first_file_ = true;
  std::uint64_t total_bytes_ = 0;  // of all sections: 64 bits, as a listing of many areas needs
  std::uint64_t total_files_ = 0;
};

}  // namespace publish
