// The markup that the single page (html.h) and the page set (page_set.h) share: the
// document's start with its stylesheet and policy, the links in a header, a file list's
// table with its rows and totals, a size, and which number K each section gets.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"

namespace publish {

/// A link in a page's header: `href` a relative URL, already escaped for a URL (see
/// relative_link), `text` UTF-8.
struct PageLink {
  std::string href;
  std::string text;
};

/// What stands at the top of the page, or of the page set's index.
struct PageHead {
  std::string title;  // UTF-8, as the command line gives it
  std::vector<PageLink> outputs;
  std::int64_t generated = 0;          // the run's clock, seconds since 1970 UTC
  std::optional<int> new_days = {};    // with a state: the page tells the new files
  std::optional<std::string> feed = {};  // the feed's relative URL, escaped as `href` is
  std::optional<PageLink> all_new_files = {};  // NEWFILES, or the feed: where the new files not shown are
  std::optional<std::string> download = {};  // the file names' links: see DownloadLinks
};

/// The new files as a page lists them: the newest kMostShown, newest first (in the
/// listing's order when first seen together), and a line that counts the others. Only as
/// many are kept as are shown, so a night of 50,000 new files makes no page of 36 MB, and
/// once that many are kept, one no newer than the oldest of them is only counted.
class NewFilesList {
 public:
  static constexpr std::size_t kMostShown = 1000;

  /// A new file, linked to `href` (escaped), named by its area's name (HTML text already).
  void add(const ListedFile& file, std::string_view href, std::string_view area_name_html);

  /// <section class="new-files[ more_classes]" id="new-files"> of the files, or a line that
  /// no file is new in the last `new_days` days; past the cap, a <p class="more"> counting
  /// the others, with a link to `all` where there is one; `after` goes at its end.
  void append_section(std::string& out, std::string_view more_classes, int new_days,
                      const std::optional<PageLink>& all, std::string_view after = {});

 private:
  struct Item {
    std::int64_t first_seen;
    std::uint64_t order;
    std::string html;
  };
  /// The newer first; of two first seen at once, the one listed first.
  static bool newer(const Item& a, const Item& b);
  void keep_the_newest();

  std::vector<Item> items_;
  std::uint64_t count_ = 0;       // every new file added, kept or not
  bool full_ = false;             // items_ holds the newest kMostShown of those so far
  std::int64_t oldest_kept_ = 0;  // then the first-seen time of its oldest
};

/// The link of each file name to where a visitor downloads it, made from a template of an
/// absolute URL (--download) in which "{dir}" stands for the area's .DIR file's name
/// without ".DIR", "{name}" for the file's name, each with every byte but letters, digits
/// and "-._~" written %XX, and "{area}" for the area's number.
class DownloadLinks {
 public:
  explicit DownloadLinks(const std::optional<std::string>& url_template);
  bool any() const { return !pieces_.empty(); }
  void begin_area(const ListedArea& area);
  /// The URL of the file `name` of the area begun, escaped for an attribute.
  void append_url(std::string& out, std::string_view name) const;

 private:
  std::vector<std::string> pieces_;       // the template's text, "{dir}", "{name}" and "{area}" apart
  std::vector<std::string> area_pieces_;  // for the area begun: the text between its "{name}"s
};

/// What is wrong with a --download template, or nothing: it is an absolute http:, https:
/// or ftp: URL of printable ASCII without blanks, quotes, "<", ">", "\" or a fragment, its
/// "%" only in %XX, its braces only in the placeholders named above, and "{name}" in it.
std::optional<std::string> download_template_fault(std::string_view url_template);

namespace markup {

/// From the doctype to "<body>\n", its policy allowing the one script of
/// append_document_end by its hash and nothing else: `title_html` is the <title>'s text, escaped already;
/// `feed`, when there is one, is named by a <link rel="alternate"> for feed readers.
void append_document_start(std::string& out, std::string_view title_html,
                           const std::optional<std::string>& feed = std::nullopt);

/// The search box, hidden until the page's script shows it; `label` is HTML text.
void append_search(std::string& out, std::string_view label);

/// <p class="generated"> with the run's time in a <time datetime="...">.
void append_generated(std::string& out, std::int64_t seconds);
/// The page's script (the search) and the document's end.
void append_document_end(std::string& out);

/// <ul class="outputs"> of the links, or nothing when there is none.
void append_output_links(std::string& out, const std::vector<PageLink>& links);

/// <table> with its column heads, up to the first row.
void append_table_start(std::string& out);
/// A file's row, `row_id` its id (see append_file_anchor), its name a link when there are
/// `links`.
void append_file_row(std::string& out, const ListedFile& file, std::string_view row_id, const DownloadLinks& links);
/// The row of a table without files: "No files in this area", or with `more`, on a part
/// after the first, "No more files in this area".
void append_no_files_row(std::string& out, bool more = false);
/// The end of the rows, the section's totals when there are `totals`, and </table>.
void append_table_end(std::string& out, const AreaTotals* totals);

/// One new file in a list of the new files: its name, size, and a link `href` to where it
/// stands, named by its area's name (HTML text already); when it was first seen; then its
/// description.
void append_new_file_item(std::string& out, const ListedFile& file, std::string_view href,
                          std::string_view area_name_html);

/// <time datetime="2026-12-25T03:00:00Z">2026-12-25 03:00 UTC</time>
void append_time(std::string& out, std::int64_t seconds);

/// <p class="grand-total[ more_classes]"[ attributes]> of the whole listing: its bytes,
/// files and areas.
void append_grand_total(std::string& out, std::string_view more_classes, std::string_view attributes,
                        std::uint64_t bytes, std::uint64_t files, std::uint64_t areas);

/// <data value="BYTES">2.3 MB</data>, with `class_name` when it is not empty.
void append_size(std::string& out, std::uint64_t bytes, std::string_view class_name = {});

}  // namespace markup

/// The anchor of an area's section, and the name of its pages but for ".html" and the
/// part: "area-3" for area record 3, so that a link to it holds from run to run whichever
/// areas are listed; "area-3-again-2" for its second section in one run (an area the
/// configuration lists twice).
std::string area_anchor(std::int16_t number, std::uint32_t occurrence);

/// The name of the page set's page of part `part` (from 1) of the section of `area_anchor`:
/// "area-3.html", "area-3-2.html".
std::string area_page_name(std::string_view area_anchor, std::uint32_t part);

/// The id of a file's row in the section of `area_anchor`: "file-3-DOOM1.ZIP" for
/// "area-3", the name in upper case as DOS compares names (a file renamed in case only
/// keeps its link); bytes but letters, digits, "." and "-" as _XX. A valid id and URL
/// fragment as it stands.
void append_file_anchor(std::string& out, std::string_view area_anchor, std::string_view name);

/// The number K of each section, counted from 1 over the planned areas (Output::plan_areas)
/// or, without a plan, over the sections as they come, and its anchor (area_anchor). A
/// section is matched to the next planned area of its number and .DIR file; the planned
/// areas passed over were left out. One that the plan does not hold (the configuration
/// changed meanwhile) gets a K after every planned one.
class SectionNumbers {
 public:
  struct Planned {
    std::int16_t number;
    std::string dir_file;
    std::string name_html;  // the area's name as HTML text
    std::string anchor;
  };

  void plan(std::span<const ListedArea> areas);
  bool planned() const { return planned_; }
  const std::vector<Planned>& areas() const { return plan_; }

  /// The K of the section that begins; `left_out` gets the indexes in areas() of the
  /// planned areas passed over before it.
  std::uint64_t begin(const ListedArea& area, std::vector<std::size_t>& left_out);
  /// The anchor of the section begun last.
  const std::string& anchor() const { return anchor_; }

  /// The indexes of the planned areas not met by the end.
  std::vector<std::size_t> rest();

 private:
  bool planned_ = false;
  std::vector<Planned> plan_;
  std::size_t next_ = 0;  // the first planned area not yet met
  std::uint64_t last_ = 0;
  std::string anchor_;
  std::map<std::int16_t, std::uint32_t> sections_of_;  // by area number: the anchors given so far
};

}  // namespace publish
