#include "publish/html.h"

#include <algorithm>

#include "publish/text.h"

namespace publish {
namespace {

// Desktop: one table a section, its columns the same in every section (fixed widths for
// names of up to 12 characters, as the BBS keeps them, and for sizes). Below 40em each
// file is a block: the name and size on one line, the description and its extended lines
// at the full width under them. Long words break anywhere, so nothing scrolls sideways
// at any width; nothing but the document scrolls, so no section takes the focus. A
// section off the screen is not laid out until it comes near (content-visibility), which
// is what lets a big board open. Print drops the index and the colours; a dark scheme
// has its own colours.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark}"
    "body{display:flex;flex-direction:column;max-width:64em;margin:0 auto;padding:0 1em 2em;"
    "font:16px/1.4 system-ui,sans-serif;background:#fff;color:#111;overflow-wrap:anywhere}"
    "header{order:-2}nav{order:-1}"
    "nav ul,header ul{display:flex;flex-wrap:wrap;gap:.2em 1.2em;list-style:none;padding:0}"
    "section{content-visibility:auto;contain-intrinsic-size:auto 30em}"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}"
    "th,td{text-align:left;vertical-align:top;padding:.2em .5em;border-bottom:1px solid #ccc}"
    "th.name{width:9em}th.size{width:6.5em}"
    "td{font-family:ui-monospace,monospace;white-space:pre-wrap}"
    "td.size,th.size{text-align:right;white-space:nowrap}"
    ".extended{color:#555}tfoot td,.grand-total{font-weight:bold}"
    "@media (max-width:40em){"
    "body{padding:0 .5em 2em}thead{display:none}table,tbody,tfoot{display:block}"
    "tr{display:flex;flex-wrap:wrap;border-bottom:1px solid #ccc}"
    "td{display:block;border:0}td.name{flex:1 1 auto}td.size{flex:0 0 auto}"
    "td.description,td.files,tr.none td{flex:1 1 100%;padding-top:0}}"
    "@media (prefers-color-scheme:dark){body{background:#111;color:#ddd}a{color:#8cf}"
    ".extended{color:#aaa}th,td,tr{border-color:#444}}"
    "@media print{nav,.skip,.top{display:none}body{display:block;max-width:none;background:#fff;color:#000}"
    "section{content-visibility:visible}a{color:inherit}}";

void append_size(std::string& out, std::uint64_t bytes) {
  out += "<data value=\"";
  append_number(out, bytes);
  out += "\">";
  append_readable_size(out, bytes);
  out += "</data>";
}

}  // namespace

void HtmlExport::send() {
  out_.write(text_);
  text_.clear();
}

void HtmlExport::plan_areas(std::span<const ListedArea> areas) {
  planned_ = true;
  for (const ListedArea& area : areas) {
    PlannedArea planned{area.number, std::string(area.dir_file), {}};
    append_html_text(planned.name, area.name);
    nav_ += "<li><a href=\"#area-";
    append_number(nav_, plan_.size() + 1);
    nav_ += "\">" + planned.name + "</a></li>\n";
    plan_.push_back(std::move(planned));
  }
}

void HtmlExport::add_left_out(std::size_t planned) {
  text_ += "<section class=\"area left-out\" id=\"area-";
  append_number(text_, planned + 1);
  text_ += "\">\n<h2>" + plan_[planned].name +
           "</h2>\n<p>Not listed in this run: its files could not be read.</p>\n"
           "<a class=\"top\" href=\"#index\">Back to the index</a>\n</section>\n";
}

void HtmlExport::begin_listing() {
  text_ +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<title>";
  append_html_utf8(text_, head_.title);
  text_ += "</title>\n<style>";
  text_ += kStyle;
  text_ += "</style>\n</head>\n<body>\n<header>\n<h1>";
  append_html_utf8(text_, head_.title);
  text_ += "</h1>\n";
  if (!planned_) text_ += "<a class=\"skip\" href=\"#index\">Index of the areas</a>\n";
  if (!head_.outputs.empty()) {
    text_ += "<ul class=\"outputs\">\n";
    for (const PageLink& link : head_.outputs) {
      text_ += "<li><a href=\"";
      append_html_utf8(text_, link.href);
      text_ += "\">";
      append_html_utf8(text_, link.text);
      text_ += "</a></li>\n";
    }
    text_ += "</ul>\n";
  }
  text_ += "</header>\n";
  if (planned_) text_ += "<nav id=\"index\" aria-label=\"File areas\">\n<ul>\n" + nav_ + "</ul>\n</nav>\n";
  send();
}

void HtmlExport::begin_area(const ListedArea& area) {
  ++sections_;
  area_has_files_ = false;
  if (planned_) {
    // The planned areas before this one were left out; one that the plan does not hold
    // (the configuration changed meanwhile) gets a K after the planned ones.
    std::size_t at = next_planned_;
    while (at < plan_.size() && (plan_[at].number != area.number || plan_[at].dir_file != area.dir_file)) ++at;
    if (at < plan_.size()) {
      for (; next_planned_ < at; ++next_planned_) add_left_out(next_planned_);
      next_planned_ = at + 1;
      ids_ = at + 1;
    } else {
      ids_ = std::max<std::uint64_t>(ids_, plan_.size()) + 1;
    }
  } else {
    ++ids_;
  }
  std::string id = "area-";
  append_number(id, ids_);
  if (!planned_) {
    nav_ += "<li><a href=\"#" + id + "\">";
    append_html_text(nav_, area.name);
    nav_ += "</a></li>\n";
  }

  text_ += "<section class=\"area\" id=\"" + id + "\">\n<h2>";
  append_html_text(text_, area.name);
  text_ +=
      "</h2>\n<table>\n<thead><tr><th scope=\"col\" class=\"name\">File</th><th scope=\"col\" class=\"size\">Size</th>"
      "<th scope=\"col\">Description</th></tr></thead>\n<tbody>\n";
  send();
}

void HtmlExport::add_file(const ListedFile& file) {
  area_has_files_ = true;
  text_ += "<tr class=\"file\"><td class=\"name\">";
  append_html_text(text_, file.name);
  text_ += "</td><td class=\"size\">";
  append_size(text_, file.size);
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
  if (!area_has_files_) text_ += "<tr class=\"none\"><td colspan=\"3\">No files in this area</td></tr>\n";
  text_ += "</tbody>\n<tfoot><tr class=\"totals\"><td>Totals</td><td class=\"size\">";
  append_size(text_, totals.bytes);
  text_ += "</td><td class=\"files\">";
  append_number(text_, totals.files);
  text_ += " file(s)</td></tr></tfoot>\n</table>\n<a class=\"top\" href=\"#index\">Back to the index</a>\n</section>\n";
  send();
  total_bytes_ += totals.bytes;
  total_files_ += totals.files;
}

void HtmlExport::end_listing() {
  for (; next_planned_ < plan_.size(); ++next_planned_) add_left_out(next_planned_);
  text_ += "<p class=\"grand-total\">All areas: <data class=\"bytes\" value=\"";
  append_number(text_, total_bytes_);
  text_ += "\">";
  append_readable_size(text_, total_bytes_);
  text_ += "</data> in <span class=\"files\">";
  append_number(text_, total_files_);
  text_ += "</span> file(s), <span class=\"areas\">";
  append_number(text_, sections_);
  text_ += "</span> area(s)</p>\n";
  if (!planned_) text_ += "<nav id=\"index\" aria-label=\"File areas\">\n<ul>\n" + nav_ + "</ul>\n</nav>\n";
  text_ += "</body>\n</html>\n";
  send();
}

std::optional<std::string> relative_link(std::string_view page, std::string_view target) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  std::size_t folder_end = page.size();
  while (folder_end > 0 && !separator(page[folder_end - 1])) --folder_end;
  // A name without folder lies in the current one, as does a target without one; "./"
  // in front says the same.
  const auto without_dot = [&](std::string_view path) {
    while (path.size() >= 2 && path[0] == '.' && separator(path[1])) path.remove_prefix(2);
    return path;
  };
  std::string_view folder = page.substr(0, folder_end);
  std::string_view rest = target;
  if (!folder.empty()) {
    const std::string_view bare = without_dot(folder);
    rest = without_dot(rest);
    if (rest.size() <= bare.size()) return std::nullopt;
    for (std::size_t i = 0; i < bare.size(); ++i) {
      if (bare[i] != rest[i] && !(separator(bare[i]) && separator(rest[i]))) return std::nullopt;
    }
    rest.remove_prefix(bare.size());
  } else {
    rest = without_dot(rest);
  }
  if (rest.empty() || separator(rest[0])) return std::nullopt;
  // ".." leads out of the folder; a drive letter names another root.
  std::string url;
  std::size_t part_start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !separator(rest[i])) continue;
    const std::string_view part = rest.substr(part_start, i - part_start);
    if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
    part_start = i + 1;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : rest) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      url += c;
    } else if (separator(c)) {
      url += '/';
    } else {
      url += '%';
      url += kHex[b >> 4];
      url += kHex[b & 15];
    }
  }
  return url;
}

}  // namespace publish
