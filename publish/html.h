// The file list as one self-contained web page, UTF-8, for the board's web site or to open
// from disk: no script, nothing loaded from elsewhere.
//
//   <h1>title</h1>
//   <section class="area" id="area-K"> <h2>name</h2> <table> ... one <tr class="file"> per
//     file: <td class="name">, <td class="size"> (digits), <td class="description"> with
//     a <div class="extended"> per extended line ... <tfoot><tr class="totals"> </table>
//   </section>   (K counts sections from 1)
//   <p class="grand-total"> bytes, files and areas of the whole listing
//   <nav> a link to every section
//
// Sections are written as they are read, so the index of links can only follow them; the
// stylesheet shows it at the top. It is all the page keeps: one link per section, nothing
// per file. No blank is added inside a cell, so a description's own blanks survive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "publish/output.h"

namespace publish {

class HtmlExport final : public Output {
 public:
  /// `title` is UTF-8, as the command line gives it.
  HtmlExport(TextOut& out, std::string_view title) : out_(out), title_(title) {}
  void begin_listing() override;
  void begin_area(const ListedArea& area) override;
  void add_file(const ListedFile& file) override;
  void end_area(const AreaTotals& totals) override;
  void end_listing() override;

 private:
  void send();

  TextOut& out_;
  std::string title_;
  std::string text_;  // the piece being made, sent whole
  std::string nav_;   // the links to the sections so far
  std::uint64_t sections_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t total_files_ = 0;
};

}  // namespace publish
