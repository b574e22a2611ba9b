// The file list as a set of web pages in one folder, for a board too big for one page:
// an index and a page for each section, split so that no page holds more than
// kRowsPerPage file rows. Every page is self-contained as the single page is (html.h) and
// shares its markup.
//
//   index.html: <header> <h1>title</h1> [<ul class="outputs">] <search class="find">
//     </header> <main>
//     (the place for the generation time)
//     <p class="grand-total"> as on the single page
//     with a state, the single page's section of new files, each linking to its row
//     <nav id="index" class="areas"> <table> one row per area: <td class="name"> linking
//       to its first page, and for an area of more than one part <ul class="parts"> linking
//       each (an area left out: no link, "not listed in this run"),
//       <td class="count"> its files, with a state <td class="count new-count"> its new
//       files, <td class="size"> its bytes </table> </nav> </main>
//   area-N.html, area-N-2.html, ... (area-N the anchor of the area's section on the single
//   page, from the area's number: see area_anchor):
//     <header> <a class="top" href="index.html"> <search class="find"> </header> <main>
//     <section class="area" id="area-N"> <h1>area name</h1> [<p class="part">Part P of N</p>
//     <nav class="parts"> the previous part, each part, the next part] the table of the
//     part's rows as on the single page, the section's totals on its last part </section>
//     [<p class="next-part"> the next part] <a class="top" href="index.html"> </main>
//
// An area of one page has no parts to tell. Every part says how many there are, from the
// first on, and the index links each: the count comes from the .DIR file's records
// (ListedArea::most_files), taken before the first is read, so no page waits for its
// area's end and no byte is written twice.
// Each page's search finds the rows of that page.
// The index is written last, when every area's totals are known; it keeps one entry per
// area, nothing per file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"
#include "publish/page_markup.h"

namespace publish {

/// Where a page set's pages go, one after another: the run's folder of outputs, or a test's
/// strings.
class PageFolder {
 public:
  virtual ~PageFolder() = default;
  /// Starts the page `name` ("index.html", "area-3-2.html"): what the set writes from now
  /// on goes there, until the next page starts. No page is started twice in a run.
  virtual TextOut& start_page(std::string_view name) = 0;
};

/// True when `name` is one the page set makes, spelt as it makes it: "index.html",
/// "area-N.html" or "area-N-P.html" with N from 0 and P from 2, without leading zeros, and
/// the same with "area-N-again-R" (R from 2) for "area-N".
bool is_page_set_name(std::string_view name);

/// True when `name` is one of those in any case ("INDEX.HTML", "Area-2.html"): a file a
/// case-blind host or server could take for a page of the set.
bool names_a_page(std::string_view name);

class PageSet final : public Output {
 public:
  static constexpr std::uint32_t kRowsPerPage = 5000;

  PageSet(PageFolder& folder, PageHead head, std::uint32_t rows_per_page = kRowsPerPage)
      : folder_(folder), head_(std::move(head)), rows_per_page_(rows_per_page) {}
  void plan_areas(std::span<const ListedArea> areas) override;
  void begin_listing() override {}
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals& totals) override;
  void end_listing() override;

  /// The names of the pages started so far, in order; the index's last.
  const std::vector<std::string>& pages() const { return pages_; }

 private:
  struct Entry {
    std::string anchor;
    std::string name_html;
    bool listed = false;
    std::uint64_t bytes = 0;
    std::uint32_t files = 0;
    std::uint64_t new_files = 0;
    std::uint32_t parts = 1;
  };

  void start_part();
  /// The end of the part at hand, with the section's totals on its last.
  void end_part(const AreaTotals* totals);
  std::string part_name(std::uint32_t part) const;
  /// The index in entries_ of the section K `k`'s entry: its place in the plan, or one
  /// added at the end.
  std::size_t entry_for(std::uint64_t k, const std::string& name_html);
  void send();

  PageFolder& folder_;
  PageHead head_;
  DownloadLinks links_{head_.download};
  std::uint32_t rows_per_page_;
  SectionNumbers numbers_;
  std::vector<std::size_t> left_out_;
  std::vector<Entry> entries_;  // the areas in the index's order
  std::vector<std::string> pages_;
  TextOut* out_ = nullptr;
  std::string text_;
  std::string area_name_html_;
  std::size_t entry_ = 0;  // in entries_: the section at hand's
  std::string anchor_;     // of the section at hand: its pages' names
  std::string row_link_;   // the page and "#" and the id of the row at hand
  std::uint32_t part_ = 0;
  std::uint32_t parts_ = 1;  // of the section at hand
  std::uint32_t rows_in_part_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t total_files_ = 0;
  std::uint64_t sections_ = 0;
  NewFilesList new_files_;  // for the index
};

}  // namespace publish
