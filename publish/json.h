// The file list as JSON, for scripts (a "new files" announcer, a search box):
//
//   {"format": 1, "generated": "2026-12-25T03:00:00Z", "new_days": 7, "areas": [
//   {"area": 0, "name": "Games", "dir_file": "GAMES.DIR", "files": [
//   {"name": "DOOM.ZIP", "size": 1024, "description": "...", "extended": ["...", "..."],
//    "first_seen": "2026-12-24T03:00:00Z", "new": true},
//   ...
//   ], "total_bytes": 1024, "total_files": 1},
//   ...
//   ], "total_bytes": 1024, "total_files": 1}
//
// One element of "areas" per section, in the listing's order; one line per file, so a
// file's entry can also be found with grep. UTF-8 without a byte-order mark. "new_days",
// "first_seen" (null for a file seen before the state began) and "new" only where the
// run keeps a state; "format" counts the changes of this layout that a script must know.
#pragma once

#include <cstdint>
#include <string>

#include "publish/output.h"

namespace publish {

class JsonExport final : public Output {
 public:
  explicit JsonExport(TextOut& out, RunFacts facts = {}) : out_(out), facts_(facts) {}
  void begin_listing() override;
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals& totals) override;
  void end_listing() override;

 private:
  void send();

  TextOut& out_;
  RunFacts facts_;
  std::string& text_ = out_.text();  // where the pieces are made, each sent whole
  bool first_area_ = true;
  bool first_file_ = true;
  std::uint64_t total_bytes_ = 0;  // of all sections: 64 bits, as a listing of many areas needs
  std::uint64_t total_files_ = 0;
};

}  // namespace publish
