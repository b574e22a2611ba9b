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
//   <section class="area" id="area-K"> <h2>name</h2> <table> <thead> <th scope="col">
//     ... one <tr class="file"> per file (class="file new" and <strong class="new-mark">
//     for a new one): <td class="name"> (with --download, the name a link),
//     <td class="size"> holding <data value="BYTES">2.3 MB</data>, <td class="description">
//     with a <div class="extended"> per extended line; an area without files has one
//     <tr class="none"> ... <tfoot><tr class="totals"> (td.size as above, td.files) </table>
//     <a class="top" href="#index"> </section>   (K counts the planned areas from 1)
//   with a state, <section class="new-files" id="new-files">: each new file with its size
//     and a link to its area's section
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
// only follow the sections: it ends the page, and a link in the header (a.skip) leads
// there.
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
  std::string nav_;   // the links of the index
  SectionNumbers numbers_;
  std::vector<std::size_t> left_out_;
  std::uint64_t sections_ = 0;  // the sections listed
  std::uint64_t total_bytes_ = 0;
  std::uint64_t total_files_ = 0;
  bool area_has_files_ = false;
  std::string section_id_;      // of the section at hand
  std::string area_name_html_;  // its name, as HTML text
  std::string new_files_;       // the list items of the new files so far: few, in a night
};

/// The URL by which a page at host path `page` reaches the file at host path `target`, when
/// the target lies in the page's folder or under it, both paths written alike (both
/// relative to the same folder or both absolute); "/" or "\" separate folders. Bytes other
/// than letters, digits, "-._~" and "/" are %XX. Nothing when the target lies elsewhere.
std::optional<std::string> relative_link(std::string_view page, std::string_view target);

}  // namespace publish
