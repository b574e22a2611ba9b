#include "publish/page_markup.h"

#include <algorithm>

#include "host/paths.h"
#include "publish/sha256.h"
#include "publish/text.h"

namespace publish {
namespace {

// Desktop: one table a section, its columns the same in every section (fixed widths for
// names of up to 12 characters, as the BBS keeps them, and for sizes). Below 40em each
// file is a block: the name and size on one line, the description and its extended lines
// flowing as one paragraph at the full width under them, the column heads kept for a
// screen reader but not shown. Long words break anywhere, so nothing scrolls sideways at
// any width; nothing but the document scrolls, so no section takes the focus. A section
// off the screen is not laid out until it comes near (content-visibility), which is what
// lets a big board open. Everything stands where the document has it: what is read is
// what is shown. Print drops the index, the search, the links to the other outputs and
// the parts' links; a link whose words are the page's own (a file's name, an area's)
// prints as those words. It keeps the totals with what they sum: a section's totals once,
// under its last row, not at the foot of each sheet, and the grand total with the last
// section. Chromium keeps a block with the one before it only when the break it moves
// to lies between the two's siblings, not inside the one before: so in print the
// sections, their tables and the list of new files give up their boxes, and each row is
// a one-row table of the same fixed columns, a sibling of the grand total. It also drops
// the colours. A dark scheme has its own colours.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark}[hidden]{display:none!important}"
    "body{max-width:64em;margin:0 auto;padding:0 1em 2em;"
    "font:16px/1.4 system-ui,sans-serif;background:#fff;color:#111;overflow-wrap:anywhere}"
    "nav ul,header ul{display:flex;flex-wrap:wrap;gap:.2em 1.2em;list-style:none;padding:0}"
    "header .skip{margin-right:1.2em}.find{display:block;margin:1em 0}.find input{font:inherit;max-width:100%}"
    ".find p{margin:.3em 0 0}nav.parts,.next-part{margin:.8em 0}nav.parts ul{margin:0}"
    "ul.parts{gap:.1em .8em;margin:.2em 0;font:.9em system-ui,sans-serif}ul.parts::before{content:\"Parts:\"}"
    ".parts li a{display:inline-block;min-width:1.5em;text-align:center}"
    "section{content-visibility:auto;contain-intrinsic-size:auto 30em}"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}"
    "th,td{text-align:left;vertical-align:top;padding:.2em .5em;border-bottom:1px solid #ccc}"
    "th.name{width:9em}th.size{width:6.5em}th.count{width:6em}td.count{text-align:right}"
    "td{font-family:ui-monospace,monospace;white-space:pre-wrap}"
    "td.size,th.size{text-align:right;white-space:nowrap}"
    ".extended{color:#555}tfoot td,.grand-total{font-weight:bold}"
    ".new-mark{font:bold .8em system-ui,sans-serif;padding:0 .3em;border:1px solid;border-radius:.3em}"
    ".new-files li{margin:.2em 0}"
    "@media (max-width:40em){"
    "body{padding:0 .5em 2em}"
    "thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}"
    "table,tbody,tfoot{display:block}"
    "tr{display:flex;flex-wrap:wrap;border-bottom:1px solid #ccc}"
    "td{display:block;border:0}td.name,tfoot td:first-child{flex:1 1 auto}td.size{flex:0 0 auto}"
    "td.description,td.files,tr.none td,.areas td.name{flex:1 1 100%;padding-top:0}"
    ".areas td.count{flex:1 1 auto;text-align:left}.areas td.count::after{content:\" files\"}"
    ".extended{display:inline;white-space:normal}.extended::before{content:\" \"}"
    ".extended:first-child::before{content:\"\\A\";white-space:pre}}"
    "@media (prefers-color-scheme:dark){body{background:#111;color:#ddd}a{color:#8cf}"
    ".extended{color:#aaa}th,td,tr{border-color:#444}}"
    "@media print{nav:not(.areas),.skip,.top,.find,.outputs,.next-part,ul.parts{display:none}body{max-width:none;background:#fff;color:#000}"
    "section{content-visibility:visible}a{color:inherit;text-decoration:none}"
    "main,section,section table,section thead,section tbody,section tfoot,.new-files ul{display:contents}"
    "section tr{display:table;width:100%;table-layout:fixed;border-collapse:collapse}"
    "section tr>:first-child{width:9em}section .size{width:6.5em}.grand-total{break-before:avoid}}";

// The search: it shows itself, reads each row's text once when the box first takes the
// focus, and at each change hides the sections without a row that holds every word typed
// (case-blind) and, in the others, the rows that do not, and says how many match. No text of the page goes
// through it as markup. Written to stand in a <script> as it is.
constexpr std::string_view kScript =
    "(()=>{const box=document.querySelector('search.find');if(!box)return;"
    "const q=box.querySelector('input'),found=box.querySelector('.found');"
    "let rows,texts,groups,sections,last='';"
    "const prepare=()=>{if(rows)return;"
    "rows=[...document.querySelectorAll('main tbody tr:not(.none)')];"
    "texts=rows.map(r=>r.textContent.toLowerCase());"
    "sections=[...document.querySelectorAll('main section')];"
    "const at=new Map(sections.map((s,i)=>[s,i]));"
    "groups=rows.map(r=>at.get(r.closest('section')));};"
    "const find=()=>{prepare();"
    "const words=q.value.toLowerCase().split(/\\s+/).filter(w=>w),key=words.join(' ');"
    "if(key===last)return;last=key;"
    "const shown=new Uint8Array(sections.length),match=new Uint8Array(rows.length);let n=0;"
    "for(let i=0;i<rows.length;i++){const t=texts[i];"
    "if(words.every(w=>t.includes(w))){match[i]=1;n++;if(groups[i]!==undefined)shown[groups[i]]=1;}}"
    "sections.forEach((s,i)=>{const h=words.length>0&&!shown[i];if(s.hidden!==h)s.hidden=h;});"
    // A hidden section's rows are left as they were, and brought up to date once it shows.
    "for(let i=0;i<rows.length;i++){const g=groups[i];"
    "if((g===undefined||!words.length||shown[g])&&rows[i].hidden===!!match[i])rows[i].hidden=!match[i];}"
    "found.textContent=words.length?n+' of '+rows.length+' match':'';};"
    "q.addEventListener('focus',prepare);q.addEventListener('input',find);"
    "box.hidden=false;if(q.value)find();})();";

constexpr auto kScriptHash = base64_digest(sha256(kScript));

// <a href="...">...</a> of a header's link.
void append_link(std::string& out, const PageLink& link) {
  out += "<a href=\"";
  append_html_utf8(out, link.href);
  out += "\">";
  append_html_utf8(out, link.text);
  out += "</a>";
}

}  // namespace

namespace markup {

void append_document_start(std::string& out, std::string_view title_html, const std::optional<std::string>& feed) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
      "script-src 'sha256-";
  out.append(kScriptHash.data(), kScriptHash.size());
  out += "'\">\n<title>";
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

void append_document_end(std::string& out) {
  out += "<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
}

void append_search(std::string& out, std::string_view label) {
  out += "<search class=\"find\" hidden><label for=\"find\">";
  out += label;
  out += "</label> <input id=\"find\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\">"
         "<p class=\"found\" role=\"status\"></p></search>\n";
}

void append_time(std::string& out, std::int64_t seconds) {
  std::string time;
  append_utc_time(time, seconds);
  out += "<time datetime=\"" + time + "\">";
  append_readable_utc_time(out, seconds);
  out += "</time>";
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
    out += "<li>";
    append_link(out, link);
    out += "</li>\n";
  }
  out += "</ul>\n";
}

void append_table_start(std::string& out) {
  out +=
      "<table>\n<thead><tr><th scope=\"col\" class=\"name\">File</th><th scope=\"col\" class=\"size\">Size</th>"
      "<th scope=\"col\">Description</th></tr></thead>\n<tbody>\n";
}

void append_file_row(std::string& out, const ListedFile& file, std::string_view row_id, const DownloadLinks& links) {
  out += "<tr id=\"";
  out += row_id;
  out += file.seen.is_new ? "\" class=\"file new\"><td class=\"name\">" : "\" class=\"file\"><td class=\"name\">";
  if (links.any()) {
    out += "<a href=\"";
    links.append_url(out, file.name);
    out += "\">";
    append_html_text(out, file.name);
    out += "</a>";
  } else {
    append_html_text(out, file.name);
  }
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
  // The space is added together with the extra classes, so none trails inside the quotes when
  // there are none.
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

void append_no_files_row(std::string& out, bool more) {
  out += more ? "<tr class=\"none\"><td colspan=\"3\">No more files in this area</td></tr>\n"
              : "<tr class=\"none\"><td colspan=\"3\">No files in this area</td></tr>\n";
}

// A null `totals` ends the table without a footer, for a table whose area goes on elsewhere.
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

// The exact count goes into the value attribute and the rounded one is shown: 8388735 is kept
// whole and reads 8.4 MB.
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

bool NewFilesList::newer(const Item& a, const Item& b) {
  return a.first_seen != b.first_seen ? a.first_seen > b.first_seen : a.order < b.order;
}

void NewFilesList::add(const ListedFile& file, std::string_view href, std::string_view area_name_html) {
  const std::uint64_t order = count_++;
  const std::int64_t first_seen = file.seen.time.value_or(0);
  // Once the newest are known, a file seen no later than the oldest of them, and listed
  // after it, is never shown: passed over before its markup is made.
  if (full_ && first_seen <= oldest_kept_) return;
  Item item{first_seen, order, {}};
  markup::append_new_file_item(item.html, file, href, area_name_html);
  items_.push_back(std::move(item));
  if (items_.size() >= 2 * kMostShown) keep_the_newest();
}

void NewFilesList::keep_the_newest() {
  if (items_.size() <= kMostShown) return;
  std::nth_element(items_.begin(), items_.begin() + kMostShown, items_.end(), newer);
  items_.resize(kMostShown);
  full_ = true;
  oldest_kept_ = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
                   return a.first_seen < b.first_seen;
                 })->first_seen;
}

void NewFilesList::append_section(std::string& out, std::string_view more_classes, int new_days,
                                  const std::optional<PageLink>& all, std::string_view after) {
  keep_the_newest();
  std::sort(items_.begin(), items_.end(), newer);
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
      out += ": ";
      append_link(out, *all);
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

namespace {

constexpr std::string_view kPlaceholders[] = {"{dir}", "{name}", "{area}"};

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<std::string> download_template_fault(std::string_view url_template) {
  std::size_t scheme = 0;
  for (const std::string_view start : {"http://", "https://", "ftp://"}) {
    if (host::same_dos_name(url_template.substr(0, start.size()), start)) scheme = start.size();
  }
  if (scheme == 0 || scheme == url_template.size() || url_template[scheme] == '/') {
    return "not an absolute http:, https: or ftp: URL";
  }
  bool has_name = false;
  for (std::size_t i = 0; i < url_template.size(); ++i) {
    const char c = url_template[i];
    if (c == '{') {
      const std::size_t end = url_template.find('}', i);
      const std::string_view placeholder = url_template.substr(i, end == std::string_view::npos ? 1 : end - i + 1);
      if (std::find(std::begin(kPlaceholders), std::end(kPlaceholders), placeholder) == std::end(kPlaceholders)) {
        return "a \"{\" that begins none of {dir}, {name} and {area}";
      }
      has_name = has_name || placeholder == "{name}";
      i += placeholder.size() - 1;
      continue;
    }
    if (c == '#') return "a URL with a fragment (\"#\")";
    if (c == '%' && !(i + 2 < url_template.size() && is_hex(url_template[i + 1]) && is_hex(url_template[i + 2]))) {
      return "a \"%\" that is not %XX";
    }
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || std::string_view("\"'<>\\`^|{}").find(c) != std::string_view::npos) {
      return "a character that a URL cannot hold as it is (a blank, a quote, \"<\", \">\", \"\\\", a brace...)";
    }
  }
  if (!has_name) return "no {name}: every file would have the same link";
  return std::nullopt;
}

DownloadLinks::DownloadLinks(const std::optional<std::string>& url_template) {
  if (!url_template) return;
  std::string_view rest = *url_template;
  std::string literal;
  while (!rest.empty()) {
    const auto placeholder = std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                                          [&](std::string_view p) { return rest.starts_with(p); });
    if (placeholder == std::end(kPlaceholders)) {
      // Checked on the command line: ASCII without quotes or "<", so "&" alone needs escaping.
      if (rest[0] == '&') {
        literal += "&amp;";
      } else {
        literal += rest[0];
      }
      rest.remove_prefix(1);
      continue;
    }
    pieces_.push_back(std::move(literal));
    literal.clear();
    pieces_.emplace_back(*placeholder);
    rest.remove_prefix(placeholder->size());
  }
  pieces_.push_back(std::move(literal));
}

void DownloadLinks::begin_area(const ListedArea& area) {
  area_pieces_.assign(1, {});
  std::string_view dir = area.dir_file;
  if (dir.size() >= 4 && host::same_dos_name(dir.substr(dir.size() - 4), ".DIR")) dir.remove_suffix(4);
  for (const std::string& piece : pieces_) {
    if (piece == "{name}") {
      area_pieces_.emplace_back();
    } else if (piece == "{dir}") {
      append_percent_encoded(area_pieces_.back(), dir);
    } else if (piece == "{area}") {
      append_number(area_pieces_.back(), area.number);
    } else {
      area_pieces_.back() += piece;
    }
  }
}

void DownloadLinks::append_url(std::string& out, std::string_view name) const {
  for (std::size_t i = 0; i < area_pieces_.size(); ++i) {
    if (i > 0) append_percent_encoded(out, name);
    out += area_pieces_[i];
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

// Moves next_ to the end of the plan, so a second call returns nothing.
std::vector<std::size_t> SectionNumbers::rest() {
  std::vector<std::size_t> left_out;
  for (; next_ < plan_.size(); ++next_) left_out.push_back(next_);
  return left_out;
}

}  // namespace publish
