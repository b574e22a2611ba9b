// The new files as an Atom feed (RFC 4287, UTF-8), newest first, for feed readers and
// scripts: one entry per file first seen within the run's "new" days.
//
//   <feed xmlns="http://www.w3.org/2005/Atom"> id, title, updated (the newest entry's, or
//     the run's clock), author, and with a site <link rel="alternate"> to the page
//   <entry> id: the same for the same file and first-seen time in every run
//     ("urn:veldrin:file:GAMES.DIR:DOOM1.ZIP:2026-12-24T03:00:00Z", names in upper case and
//     escaped); title: "DOOM1.ZIP in Games"; updated: first seen; with a site a link to
//     the area's section of the page ("#area-K", K counting sections from 1); summary: the
//     description and the extended lines, one a line
//   </entry> ...
//
// Nothing of an old file is kept; a new one is kept until the end, where they are sorted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"

namespace publish {

class AtomFeed final : public Output {
 public:
  /// `title` (UTF-8) names the page; `site` is the address at which the page is published.
  AtomFeed(TextOut& out, std::string_view title, std::optional<std::string> site, RunFacts facts)
      : out_(out), title_(title), site_(std::move(site)), facts_(facts) {}
  void begin_listing() override {}
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals&) override {}
  void end_listing() override;

 private:
  struct Entry {
    std::int64_t first_seen;
    std::uint64_t section;
    std::string name;       // code page 437, as the BBS holds them
    std::string dir_file;
    std::string area_name;
    std::string summary;    // UTF-8, escaped; lines apart by LF
  };

  TextOut& out_;
  std::string title_;
  std::optional<std::string> site_;
  RunFacts facts_;
  std::uint64_t section_ = 0;
  std::string dir_file_;
  std::string area_name_;
  std::vector<Entry> entries_;
};

}  // namespace publish
