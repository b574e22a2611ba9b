// The file list as one self-contained web page, UTF-8, for the board's web site or to open
// from disk: nothing loaded from elsewhere, one script of its own (the search), and a
// Content-Security-Policy that allows that script alone, by its hash.
//
//   <header> <h1>title</h1> <p class="generated"><time datetime="..."> [<a class="skip">
//     links to the new files and to the totals, which end the page] [<ul class="outputs">
//     a link to each other output of the run that lies beside the page or under its
//     folder] <search class="find"> (shown by the script)
//     </header>      (with a feed, a <link rel="alternate"> names it in <head>)
//   <nav id="index"> a link to every section
//   <main>
//   <section class="area" id="area-N"> <h2>name</h2> <table> <thead> <th scope="col">
//     ... one <tr id="file-N-NAME.EXT" class="file"> per file (class="file new" and <strong class="new-mark">
//     for a new one): <td class="name"> (with --download, the name a link), <td class="size">
//     holding <data value="BYTES">2.3 MB</data>, <td class="description"> with a
//     <div class="extended"> per extended line; an area without files has one
//     <tr class="none"> ... <tfoot><tr class="totals"> (td.size as above, td.files) </table>
//     <a class="top" href="#index"> </section>   (N the area's number, its anchor and its
//     rows' ids the same from run to run: see area_anchor)
//   with a state, <section class="new-files" id="new-files">: the newest 1,000 new files,
//     each with its size, a link to its row and when it was first seen (<time>), a line
//     counting the others with a link to the feed, and <p class="new-counts"> each area's
//     count of new files, linked to its section
//   <p class="grand-total" id="totals"> <data class="bytes">, .files, .areas of the whole
//     listing </main>
//
// The page is written as the records are read, and everything stands where it is shown:
// what is read in order, by a keyboard or a screen reader, is what the eye sees. The new
// files and the totals are known only at the end, so they stand there, and the header's
// links lead to them. The index comes from the planned areas (plan_areas), so it leads the
// page and a keyboard or a screen reader meets it first. A planned area that the run then
// leaves out keeps its section, <section class="area left-out">, with its name and a line
// saying so, so that every link of the index leads somewhere. Without a plan the index can
// only follow the sections: it ends the page, each link followed by
// <span class="new-count"> with a state, and a link in the header (a.skip) leads there.
//
// The page keeps one link per area, and per file only the download link of --download. No
// blank is added inside a cell, so a description's own blanks survive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "publish/output.h"
#include "publish/page_markup.h"

namespace publish {

class HtmlExport final : public Output {
 public:
  HtmlExport(TextOut& out, PageHead head) : out_(out), head_(std::move(head)) {}
  void plan_areas(std::span<const ListedArea> areas) override;
  void begin_listing() override;
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals& totals) override;
  void end_listing() override;

 private:
  void send();
  void add_left_out(std::size_t planned);

  TextOut& out_;
  PageHead head_;
  DownloadLinks links_{head_.download};
  std::string& text_ = out_.text();  // where the pieces are made, each sent whole
  // A link of the index, and its area's count of new files: known only at the end, it is
  // told with the new files (new_counts), and by the index where that ends the page.
  struct NavItem {
    std::string anchor;
    std::string name_html;
    std::uint64_t new_files = 0;
  };
  void append_nav();
  std::string new_counts() const;  // <p class="new-counts">, or nothing when none is new

  std::vector<NavItem> nav_;
  std::size_t nav_item_ = 0;  // the section's at hand
  SectionNumbers numbers_;
  std::vector<std::size_t> left_out_;
  std::uint64_t sections_ = 0;  // the sections listed
  std::uint64_t total_bytes_ = 0;
  std::uint64_t total_files_ = 0;
  bool area_has_files_ = false;
  std::string section_id_;      // of the section at hand
  std::string row_id_;          // "#" and the id of the row at hand
  std::string area_name_html_;  // its name, as HTML text
  NewFilesList new_files_;
};

/// The URL by which a page at host path `page` reaches the file at host path `target`, when
/// the target lies in the page's folder or under it, both paths written alike (both
/// relative to the same folder or both absolute); "/" or "\" separate folders. Bytes other
/// than letters, digits, "-._~" and "/" are %XX. Nothing when the target lies elsewhere.
std::optional<std::string> relative_link(std::string_view page, std::string_view target);

}  // namespace publish
