// The new files as an Atom feed (RFC 4287, UTF-8), newest first, for feed readers and
// scripts: one entry per file first seen within the run's "new" days, the newest
// kMostEntries of them (NEWFILES and the JSON hold them all).
//
//   <feed xmlns="http://www.w3.org/2005/Atom"> id: "urn:uuid:" and the board's feed id,
//     kept in the state; title, updated (the newest entry's, or the run's clock), author,
//     and with a site <link rel="alternate"> to the page and <link rel="self"> to the feed
//   <entry> id: "urn:uuid:" and the name-based UUID of the file's upper-case name, size
//     and first-seen time in the feed id's name space: the same for the same file in every
//     run, whichever area it stands in; title: "DOOM1.ZIP in Games"; updated: first seen;
//     with a site a link to the file's row on the page (or on its area's page of the page
//     set); content (text): the description and the extended lines, one a line
//   </entry> ...
//
// A file that stands twice (an area listed twice) is one entry. Nothing of an old file is
// kept; of the new ones only the newest kMostEntries files are kept, each where it stands
// first, and once that many are, one no newer than the oldest of them is passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"
#include "publish/page_markup.h"
#include "publish/page_set.h"
#include "publish/uuid.h"

namespace publish {

/// Where the feed's links lead.
struct FeedLinks {
  std::optional<std::string> site;  // the page's address (absolute, no fragment); none: no links
  bool page_set = false;            // `site` is a page set's index: a file's link leads to its area's page
  std::uint32_t rows_per_page = PageSet::kRowsPerPage;  // the page set's
  std::string self;                 // the feed's URL relative to the site's folder, escaped
};

/// `site` with its query cut and its last path segment replaced by `relative` (an escaped
/// relative URL): the address of a file beside the page at `site`.
std::string url_beside(std::string_view site, std::string_view relative);

class AtomFeed final : public Output {
 public:
  static constexpr std::size_t kMostEntries = 100;

  /// `title` (UTF-8) names the page. `feed_id` is read at end_listing, when the run knows
  /// it (a nil UUID stands in for none).
  AtomFeed(TextOut& out, std::string_view title, const std::optional<Uuid>& feed_id, FeedLinks links, RunFacts facts)
      : out_(out), title_(title), feed_id_(feed_id), links_(std::move(links)), facts_(facts) {}
  void plan_areas(std::span<const ListedArea> areas) override { numbers_.plan(areas); }
  void begin_listing() override {}
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals&) override {}
  void end_listing() override;

 private:
  struct Entry {
    std::int64_t first_seen;
    std::uint32_t size;
    std::uint32_t row;      // in its section, from 0
    std::string name;       // code page 437, as the BBS holds them
    std::string anchor;     // its section's
    std::string area_name;
    std::string content;    // UTF-8, escaped; lines apart by LF
    std::string key;        // file_key's, once it is among the newest kept
  };
  /// Sorts the entries, newest first, and keeps the first of each file of the newest
  /// kMostEntries files.
  void keep_the_newest();

  TextOut& out_;
  std::string title_;
  const std::optional<Uuid>& feed_id_;
  FeedLinks links_;
  RunFacts facts_;
  SectionNumbers numbers_;
  std::vector<std::size_t> left_out_;
  std::string anchor_;
  std::string area_name_;
  std::uint32_t row_ = 0;
  std::vector<Entry> entries_;
  bool full_ = false;             // entries_ holds the newest kMostEntries files of those so far
  std::int64_t oldest_kept_ = 0;  // then the first-seen time of its oldest
};

}  // namespace publish
