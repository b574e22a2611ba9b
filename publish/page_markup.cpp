#include "publish/page_markup.h"

#include <algorithm>

#include "host/paths.h"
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
    "header{order:-2}nav:not(.areas){order:-1}"
    "nav ul,header ul{display:flex;flex-wrap:wrap;gap:.2em 1.2em;list-style:none;padding:0}"
    "section{content-visibility:auto;contain-intrinsic-size:auto 30em}"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}"
    "th,td{text-align:left;vertical-align:top;padding:.2em .5em;border-bottom:1px solid #ccc}"
    "th.name{width:9em}th.size{width:6.5em}th.count{width:6em}td.count{text-align:right}"
    "td{font-family:ui-monospace,monospace;white-space:pre-wrap}"
    "td.size,th.size{text-align:right;white-space:nowrap}"
    ".extended{color:#555}tfoot td,.grand-total{font-weight:bold}"
    ".grand-total.top{order:-2;margin-top:0}section.new-files.late{order:-1}"
    ".new-mark{font:bold .8em system-ui,sans-serif;padding:0 .3em;border:1px solid;border-radius:.3em}"
    ".new-files li{margin:.2em 0}"
    "@media (max-width:40em){"
    "body{padding:0 .5em 2em}thead{display:none}table,tbody,tfoot{display:block}"
    "tr{display:flex;flex-wrap:wrap;border-bottom:1px solid #ccc}"
    "td{display:block;border:0}td.name{flex:1 1 auto}td.size{flex:0 0 auto}"
    "td.description,td.files,tr.none td{flex:1 1 100%;padding-top:0}}"
    "@media (prefers-color-scheme:dark){body{background:#111;color:#ddd}a{color:#8cf}"
    ".extended{color:#aaa}th,td,tr{border-color:#444}}"
    "@media print{nav:not(.areas),.skip,.top{display:none}body{display:block;max-width:none;background:#fff;color:#000}"
    "section{content-visibility:visible}a{color:inherit}}";

}  // namespace

namespace markup {

void append_document_start(std::string& out, std::string_view title_html, const std::optional<std::string>& feed) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<title>";
  out += title_html;
  out += "</title>\n";
  if (feed) {
    out += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New files\" href=\"";
    append_html_utf8(out, *feed);
    out += "\">\n";
  }
  out += "<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
}

void append_document_end(std::string& out) { out += "</body>\n</html>\n"; }

void append_time(std::string& out, std::int64_t seconds) {
  std::string time;
  append_utc_time(time, seconds);
  out += "<time datetime=\"" + time + "\">";
  // "2026-12-25 03:00 UTC", as people read it.
  out += time.substr(0, 10) + " " + time.substr(11, 5) + " UTC</time>";
}

void append_generated(std::string& out, std::int64_t seconds) {
  out += "<p class=\"generated\">Made ";
  append_time(out, seconds);
  out += "</p>\n";
}

void append_output_links(std::string& out, const std::vector<PageLink>& links) {
  if (links.empty()) return;
  out += "<ul class=\"outputs\">\n";
  for (const PageLink& link : links) {
    out += "<li><a href=\"";
    append_html_utf8(out, link.href);
    out += "\">";
    append_html_utf8(out, link.text);
    out += "</a></li>\n";
  }
  out += "</ul>\n";
}

void append_table_start(std::string& out) {
  out +=
      "<table>\n<thead><tr><th scope=\"col\" class=\"name\">File</th><th scope=\"col\" class=\"size\">Size</th>"
      "<th scope=\"col\">Description</th></tr></thead>\n<tbody>\n";
}

void append_file_row(std::string& out, const ListedFile& file, std::string_view row_id) {
  out += "<tr id=\"";
  out += row_id;
  out += file.seen.is_new ? "\" class=\"file new\"><td class=\"name\">" : "\" class=\"file\"><td class=\"name\">";
  append_html_text(out, file.name);
  // Seen, and read out, as a word: not a colour alone.
  if (file.seen.is_new) out += " <strong class=\"new-mark\">new</strong>";
  out += "</td><td class=\"size\">";
  append_size(out, file.size);
  out += "</td><td class=\"description\">";
  append_html_text(out, file.description);
  for (const std::string_view line : file.extended) {
    out += "<div class=\"extended\">";
    append_html_text(out, line);
    out += "</div>";
  }
  out += "</td></tr>\n";
}

void append_new_file_item(std::string& out, const ListedFile& file, std::string_view href,
                          std::string_view area_name_html) {
  out += "<li><span class=\"name\">";
  append_html_text(out, file.name);
  out += "</span> ";
  append_size(out, file.size);
  out += " in <a href=\"";
  out += href;
  out += "\">";
  out += area_name_html;
  out += "</a>";
  if (file.seen.time) {
    out += ", first seen ";
    append_time(out, *file.seen.time);
  }
  if (!file.description.empty()) {
    out += ": ";
    append_html_text(out, file.description);
  }
  out += "</li>\n";
}

void append_grand_total(std::string& out, std::string_view more_classes, std::string_view attributes,
                        std::uint64_t bytes, std::uint64_t files, std::uint64_t areas) {
  out += "<p class=\"grand-total";
  if (!more_classes.empty()) {
    out += ' ';
    out += more_classes;
  }
  out += '"';
  if (!attributes.empty()) {
    out += ' ';
    out += attributes;
  }
  out += ">All areas: ";
  append_size(out, bytes, "bytes");
  out += " in <span class=\"files\">";
  append_number(out, files);
  out += "</span> file(s), <span class=\"areas\">";
  append_number(out, areas);
  out += "</span> area(s)</p>\n";
}

void append_no_files_row(std::string& out) {
  out += "<tr class=\"none\"><td colspan=\"3\">No files in this area</td></tr>\n";
}

void append_table_end(std::string& out, const AreaTotals* totals) {
  out += "</tbody>\n";
  if (totals != nullptr) {
    out += "<tfoot><tr class=\"totals\"><td>Totals</td><td class=\"size\">";
    append_size(out, totals->bytes);
    out += "</td><td class=\"files\">";
    append_number(out, totals->files);
    out += " file(s)</td></tr></tfoot>\n";
  }
  out += "</table>\n";
}

void append_size(std::string& out, std::uint64_t bytes, std::string_view class_name) {
  out += "<data ";
  if (!class_name.empty()) {
    out += "class=\"";
    out += class_name;
    out += "\" ";
  }
  out += "value=\"";
  append_number(out, bytes);
  out += "\">";
  append_readable_size(out, bytes);
  out += "</data>";
}

}  // namespace markup

void NewFilesList::add(const ListedFile& file, std::string_view href, std::string_view area_name_html) {
  Item item{file.seen.time.value_or(0), count_++, {}};
  markup::append_new_file_item(item.html, file, href, area_name_html);
  items_.push_back(std::move(item));
  if (items_.size() >= 2 * kMostShown) keep_the_newest();
}

void NewFilesList::keep_the_newest() {
  const auto newer = [](const Item& a, const Item& b) {
    return a.first_seen != b.first_seen ? a.first_seen > b.first_seen : a.order < b.order;
  };
  if (items_.size() > kMostShown) {
    std::nth_element(items_.begin(), items_.begin() + kMostShown, items_.end(), newer);
    items_.resize(kMostShown);
  }
  std::sort(items_.begin(), items_.end(), newer);
}

void NewFilesList::append_section(std::string& out, std::string_view more_classes, int new_days,
                                  const std::optional<PageLink>& all, std::string_view after) {
  keep_the_newest();
  out += "<section class=\"new-files";
  if (!more_classes.empty()) {
    out += ' ';
    out += more_classes;
  }
  out += "\" id=\"new-files\">\n<h2>New files</h2>\n";
  if (items_.empty()) {
    out += "<p>No file is new in the last ";
    out += new_days == 1 ? std::string("day") : std::to_string(new_days) + " days";
    out += ".</p>\n";
  } else {
    out += "<ul>\n";
    for (const Item& item : items_) out += item.html;
    out += "</ul>\n";
  }
  if (count_ > items_.size()) {
    out += "<p class=\"more\">The newest ";
    append_number(out, items_.size());
    out += " are shown, and ";
    append_number(out, count_ - items_.size());
    out += " more files are new";
    if (all) {
      out += ": <a href=\"";
      append_html_utf8(out, all->href);
      out += "\">";
      append_html_utf8(out, all->text);
      out += "</a>";
    }
    out += ".</p>\n";
  }
  out += after;
  out += "</section>\n";
}

std::string area_anchor(std::int16_t number, std::uint32_t occurrence) {
  std::string anchor = "area-";
  append_number(anchor, static_cast<std::uint64_t>(number < 0 ? 0 : number));
  if (occurrence > 1) {
    anchor += "-again-";
    append_number(anchor, occurrence);
  }
  return anchor;
}

std::string area_page_name(std::string_view area_anchor, std::uint32_t part) {
  std::string name(area_anchor);
  if (part > 1) {
    name += '-';
    append_number(name, part);
  }
  return name + ".html";
}

void append_file_anchor(std::string& out, std::string_view area_anchor, std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "file-";
  out += area_anchor.substr(std::string_view("area-").size());
  out += '-';
  for (const char c : name) {
    const char u = host::dos_upper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-') {
      out += u;
    } else {
      const auto b = static_cast<unsigned char>(u);
      out += '_';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
}

void SectionNumbers::plan(std::span<const ListedArea> areas) {
  planned_ = true;
  for (const ListedArea& area : areas) {
    Planned planned{area.number, std::string(area.dir_file), {}, area_anchor(area.number, ++sections_of_[area.number])};
    append_html_text(planned.name_html, area.name);
    plan_.push_back(std::move(planned));
  }
}

std::uint64_t SectionNumbers::begin(const ListedArea& area, std::vector<std::size_t>& left_out) {
  left_out.clear();
  std::size_t at = next_;
  while (planned_ && at < plan_.size() && (plan_[at].number != area.number || plan_[at].dir_file != area.dir_file)) {
    ++at;
  }
  if (!planned_ || at == plan_.size()) {
    anchor_ = area_anchor(area.number, ++sections_of_[area.number]);
    last_ = planned_ ? std::max<std::uint64_t>(last_, plan_.size()) + 1 : last_ + 1;
    return last_;
  }
  anchor_ = plan_[at].anchor;
  for (; next_ < at; ++next_) left_out.push_back(next_);
  next_ = at + 1;
  last_ = std::max<std::uint64_t>(last_, at + 1);
  return at + 1;
}

std::vector<std::size_t> SectionNumbers::rest() {
  std::vector<std::size_t> left_out;
  for (; next_ < plan_.size(); ++next_) left_out.push_back(next_);
  return left_out;
}

}  // namespace publish
