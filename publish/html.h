// The file list as one self-contained web page, UTF-8, for the board's web site or to open
// from disk: no script, nothing loaded from elsewhere, and a Content-Security-Policy that
// says so to the browser.
//
//   <header> <h1>title</h1> <p class="generated"><time datetime="..."> [<ul class="outputs">
//     a link to each other output of the run that lies beside the page or under its
//     folder] </header>      (with a feed, a <link rel="alternate"> names it in <head>)
//   <nav id="index"> a link to every section
//   <section class="area" id="area-N"> <h2>name</h2> <table> <thead> <th scope="col">
//     ... one <tr id="file-N-NAME.EXT" class="file"> per file (class="file new" and <strong class="new-mark">
//     for a new one): <td class="name">, <td class="size"> holding
//     <data value="BYTES">2.3 MB</data>, <td class="description"> with a
//     <div class="extended"> per extended line; an area without files has one
//     <tr class="none"> ... <tfoot><tr class="totals"> (td.size as above, td.files) </table>
//     <a class="top" href="#index"> </section>   (N the area's number, its anchor and its
//     rows' ids the same from run to run: see area_anchor)
//   with a state, <section class="new-files" id="new-files">: the newest 1,000 new files,
//     each with its size, a link to its row and when it was first seen (<time>), and a
//     line counting the others with a link to NEWFILES or the feed (shown under the
//     index: a link in the header leads there, since the new files are known only once
//     every area is read)
//   <nav id="index"> with a state, each link followed by <span class="new-count">
//   <p class="grand-total top" aria-hidden="true"> (shown under the title) and
//   <p class="grand-total"> <data class="bytes">, .files, .areas of the whole listing
//
// The index comes from the planned areas (plan_areas), so it leads the page and a
// keyboard or a screen reader meets it first; with a state it tells each area's count of
// new files, known only at the end, and is written there as without a plan. A planned area that the run then leaves out
// keeps its section, <section class="area left-out">, with its name and a line saying so,
// so that every link of the index leads somewhere. Without a plan the index can only
// follow the sections: it comes after the grand total, the stylesheet shows it at the
// top, and a link at the top of the header (a.skip) leads there.
//
// The page keeps one link per area, nothing per file. No blank is added inside a cell, so
// a description's own blanks survive.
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
  std::string& text_ = out_.text();  // where the pieces are made, each sent whole
  // A link of the index: with a state, the index tells each area's new files, and so is
  // written at the end (the stylesheet shows it at the top, as without a plan).
  struct NavItem {
    std::string anchor;
    std::string name_html;
    std::uint64_t new_files = 0;
  };
  bool nav_leads() const;  // the index is written before the sections
  void append_nav();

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
