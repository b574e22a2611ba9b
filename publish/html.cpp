#include "publish/html.h"

#include "publish/text.h"

namespace publish {
namespace {

// Readable on a phone (the table scrolls sideways rather than squeezing the names), in
// print (no index, no colours) and in a dark scheme; the columns of every section line up
// for names of up to 12 characters, as the BBS keeps them. The index follows the sections in the
// page (see the header) and is shown above them.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark}"
    "body{display:flex;flex-direction:column;max-width:64em;margin:0 auto;padding:0 1em 2em;"
    "font:16px/1.4 system-ui,sans-serif;background:#fff;color:#111}"
    "h1{order:-2}nav{order:-1}"
    "nav ul{display:flex;flex-wrap:wrap;gap:.2em 1.2em;list-style:none;padding:0}"
    "section{overflow-x:auto}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{text-align:left;vertical-align:top;padding:.2em .5em;border-bottom:1px solid #ccc}"
    "td{font-family:ui-monospace,monospace;white-space:pre-wrap}"
    "td.name{white-space:pre;width:13ch}td.size,th.size{text-align:right;width:8ch}"
    ".extended{color:#555}tfoot td{font-weight:bold}"
    "@media (prefers-color-scheme:dark){body{background:#111;color:#ddd}a{color:#8cf}"
    ".extended{color:#aaa}th,td{border-color:#444}}"
    "@media print{nav{display:none}body{display:block;max-width:none;background:#fff;color:#000}"
    "a{color:inherit}}";

}  // namespace

void HtmlExport::send() {
  out_.write(text_);
  text_.clear();
}

void HtmlExport::begin_listing() {
  text_ +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  append_html_utf8(text_, title_);
  text_ += "</title>\n<style>";
  text_ += kStyle;
  text_ += "</style>\n</head>\n<body>\n<h1>";
  append_html_utf8(text_, title_);
  text_ += "</h1>\n";
  send();
}

void HtmlExport::begin_area(const ListedArea& area) {
  ++sections_;
  std::string id = "area-";
  append_number(id, sections_);
  nav_ += "<li><a href=\"#" + id + "\">";
  append_html_text(nav_, area.name);
  nav_ += "</a></li>\n";

  text_ += "<section class=\"area\" id=\"" + id + "\">\n<h2>";
  append_html_text(text_, area.name);
  text_ +=
      "</h2>\n<table>\n<thead><tr><th>File</th><th class=\"size\">Size</th><th>Description</th></tr></thead>\n"
      "<tbody>\n";
  send();
}

void HtmlExport::add_file(const ListedFile& file) {
  text_ += "<tr class=\"file\"><td class=\"name\">";
  append_html_text(text_, file.name);
  text_ += "</td><td class=\"size\">";
  append_number(text_, file.size);
  text_ += "</td><td class=\"description\">";
  append_html_text(text_, file.description);
  for (const std::string_view line : file.extended) {
    text_ += "<div class=\"extended\">";
    append_html_text(text_, line);
    text_ += "</div>";
  }
  text_ += "</td></tr>\n";
  send();
}

void HtmlExport::end_area(const AreaTotals& totals) {
  text_ += "</tbody>\n<tfoot><tr class=\"totals\"><td>Totals</td><td class=\"size\">";
  append_number(text_, totals.bytes);
  text_ += "</td><td class=\"files\">";
  append_number(text_, totals.files);
  text_ += " file(s)</td></tr></tfoot>\n</table>\n</section>\n";
  send();
  total_bytes_ += totals.bytes;
  total_files_ += totals.files;
}

void HtmlExport::end_listing() {
  text_ += "<p class=\"grand-total\">All areas: <span class=\"bytes\">";
  append_number(text_, total_bytes_);
  text_ += "</span> bytes in <span class=\"files\">";
  append_number(text_, total_files_);
  text_ += "</span> file(s), <span class=\"areas\">";
  append_number(text_, sections_);
  text_ += "</span> area(s)</p>\n<nav aria-label=\"File areas\">\n<ul>\n";
  text_ += nav_;
  text_ += "</ul>\n</nav>\n</body>\n</html>\n";
  send();
}

}  // namespace publish
