#include "publish/page_set.h"

#include <algorithm>

#include "host/paths.h"
#include "publish/text.h"

namespace publish {

namespace {

// The rule of both: `name` after `fold`, which is the identity for the exact names.
template <class Fold>
bool is_page_name(std::string_view name, Fold fold) {
  const auto is = [&](std::string_view part, std::string_view lower) {
    if (part.size() != lower.size()) return false;
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (fold(part[i]) != fold(lower[i])) return false;
    }
    return true;
  };
  if (is(name, "index.html")) return true;
  constexpr std::string_view kStart = "area-", kAgain = "-again-", kEnd = ".html";
  if (name.size() < kStart.size() + kEnd.size() || !is(name.substr(0, kStart.size()), kStart) ||
      !is(name.substr(name.size() - kEnd.size()), kEnd)) {
    return false;
  }
  name = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  // A number without leading zeros, from `least`.
  const auto take_number = [&](std::string_view& rest, int least) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0 || n > 9 || (rest[0] == '0' && n > 1)) return false;
    const int value = std::stoi(std::string(rest.substr(0, n)));
    rest.remove_prefix(n);
    return value >= least;
  };
  // The area's number; then "-again-R" for its R-th section; then nothing or "-P".
  if (!take_number(name, 0)) return false;
  if (name.size() >= kAgain.size() && is(name.substr(0, kAgain.size()), kAgain)) {
    name.remove_prefix(kAgain.size());
    if (!take_number(name, 2)) return false;
  }
  if (name.empty()) return true;
  if (name[0] != '-') return false;
  name.remove_prefix(1);
  return take_number(name, 2) && name.empty();
}

// <li> links to each of the `parts` parts of the section of `anchor`, each named for a
// screen reader by `label_start` and its number, and part `current` (0: none) marked as
// the page at hand.
void append_part_links(std::string& out, std::string_view anchor, std::uint32_t parts, std::uint32_t current,
                       std::string_view label_start) {
  for (std::uint32_t part = 1; part <= parts; ++part) {
    out += "<li><a href=\"" + area_page_name(anchor, part) + "\"";
    if (part == current) out += " aria-current=\"page\"";
    out += " aria-label=\"";
    out += label_start;
    append_number(out, part);
    out += "\">";
    append_number(out, part);
    out += "</a></li>";
  }
}

}  // namespace

bool is_page_set_name(std::string_view name) {
  return is_page_name(name, [](char c) { return c; });
}

bool names_a_page(std::string_view name) { return is_page_name(name, host::dos_upper); }

void PageSet::send() {
  out_->write(text_);
  text_.clear();
}

void PageSet::plan_areas(std::span<const ListedArea> areas) {
  numbers_.plan(areas);
  for (std::size_t i = 0; i < numbers_.areas().size(); ++i) {
    entries_.push_back({.anchor = numbers_.areas()[i].anchor, .name_html = numbers_.areas()[i].name_html});
  }
}

std::size_t PageSet::entry_for(std::uint64_t k, const std::string& name_html) {
  if (numbers_.planned() && k <= numbers_.areas().size()) return static_cast<std::size_t>(k - 1);
  entries_.push_back({.anchor = anchor_, .name_html = name_html});
  return entries_.size() - 1;
}

std::string PageSet::part_name(std::uint32_t part) const { return area_page_name(anchor_, part); }

void PageSet::start_part() {
  ++part_;
  // Only a caller that tells more files than the section's most_files makes one more.
  parts_ = std::max(parts_, part_);
  rows_in_part_ = 0;
  pages_.push_back(part_name(part_));
  out_ = &folder_.start_page(pages_.back());
  std::string part_of;  // "2 of 3"
  if (parts_ > 1) {
    append_number(part_of, part_);
    part_of += " of ";
    append_number(part_of, parts_);
  }
  std::string title = area_name_html_;
  if (parts_ > 1) title += " (part " + part_of + ')';
  title += " - ";
  append_html_utf8(title, head_.title);
  markup::append_document_start(text_, title);
  text_ += "<header>\n<a class=\"top\" href=\"index.html\">Index of the areas</a>\n";
  markup::append_search(text_, "Find a file on this page");
  text_ += "</header>\n<main>\n<section class=\"area\" id=\"" + anchor_ + "\">\n<h1>" + area_name_html_ + "</h1>\n";
  if (parts_ > 1) {
    text_ += "<p class=\"part\">Part " + part_of + "</p>\n<nav class=\"parts\" aria-label=\"Parts of this area\"><ul>";
    if (part_ > 1) text_ += "<li><a rel=\"prev\" href=\"" + part_name(part_ - 1) + "\">Previous part</a></li>";
    append_part_links(text_, anchor_, parts_, part_, "Part ");
    if (part_ < parts_) text_ += "<li><a rel=\"next\" href=\"" + part_name(part_ + 1) + "\">Next part</a></li>";
    text_ += "</ul></nav>\n";
  }
  markup::append_table_start(text_);
  send();
}

void PageSet::end_part(const AreaTotals* totals) {
  if (rows_in_part_ == 0) markup::append_no_files_row(text_, part_ > 1);
  markup::append_table_end(text_, totals);
  text_ += "</section>\n";
  // Where the rows end, the way on: a link, not a landmark of its own.
  if (part_ < parts_) {
    text_ += "<p class=\"next-part\"><a rel=\"next\" href=\"" + part_name(part_ + 1) + "\">Next part (";
    append_number(text_, part_ + 1);
    text_ += " of ";
    append_number(text_, parts_);
    text_ += ")</a></p>\n";
  }
  text_ += "<a class=\"top\" href=\"index.html\">Back to the index</a>\n</main>\n";
  markup::append_document_end(text_);
  send();
}

void PageSet::begin_area(const ListedArea& area) {
  ++sections_;
  const std::uint64_t k = numbers_.begin(area, left_out_);
  anchor_ = numbers_.anchor();
  area_name_html_.clear();
  append_html_text(area_name_html_, area.name);
  entry_ = entry_for(k, area_name_html_);
  entries_[entry_].listed = true;
  links_.begin_area(area);
  // Every part says how many there are from its first on: the most files the section can
  // hold tell it, and end_area makes the parts that fewer files left empty.
  parts_ = area.most_files == 0 ? 1 : (area.most_files - 1) / rows_per_page_ + 1;
  part_ = 0;
  start_part();
}

void PageSet::add_file(const ListedFile& file) {
  if (rows_in_part_ == rows_per_page_) {
    end_part(nullptr);
    start_part();
  }
  ++rows_in_part_;
  row_link_ = pages_.back() + "#";
  const std::size_t id_at = row_link_.size();
  append_file_anchor(row_link_, anchor_, file.name);
  markup::append_file_row(text_, file, std::string_view(row_link_).substr(id_at), links_);
  // For the index, which is written last: the file with a link to its row.
  if (file.seen.is_new && head_.new_days) {
    new_files_.add(file, row_link_, area_name_html_);
    ++entries_[entry_].new_files;
  }
  send();
}

void PageSet::end_area(const AreaTotals& totals) {
  // A .DIR file that read short, or failed with --keep-going, ends the section before the
  // parts its records promised: those parts are there all the same, so that every "of N"
  // and every link holds, and the totals stand on the last.
  while (part_ < parts_) {
    end_part(nullptr);
    start_part();
  }
  end_part(&totals);
  Entry& entry = entries_[entry_];
  entry.bytes = totals.bytes;
  entry.files = totals.files;
  entry.parts = parts_;
  total_bytes_ += totals.bytes;
  total_files_ += totals.files;
}

void PageSet::end_listing() {
  pages_.push_back("index.html");
  out_ = &folder_.start_page(pages_.back());
  std::string title;
  append_html_utf8(title, head_.title);
  markup::append_document_start(text_, title, head_.feed);
  text_ += "<header>\n<h1>" + title + "</h1>\n";
  markup::append_generated(text_, head_.generated);
  markup::append_output_links(text_, head_.outputs);
  markup::append_search(text_, "Find an area");
  text_ += "</header>\n<main>\n";
  markup::append_grand_total(text_, {}, {}, total_bytes_, total_files_, sections_);
  if (head_.new_days) new_files_.append_section(text_, {}, *head_.new_days, head_.all_new_files);
  text_ +=
      "<nav id=\"index\" class=\"areas\" aria-label=\"File areas\">\n<table>\n<thead><tr>"
      "<th scope=\"col\">Area</th><th scope=\"col\" class=\"count\">Files</th>";
  if (head_.new_days) text_ += "<th scope=\"col\" class=\"count\">New</th>";
  text_ += "<th scope=\"col\" class=\"size\">Size</th></tr></thead>\n<tbody>\n";
  for (const Entry& entry : entries_) {
    if (!entry.listed) {
      text_ += "<tr class=\"left-out\"><td class=\"name\">" + entry.name_html + "</td><td colspan=\"" +
               (head_.new_days ? "3" : "2") + "\">not listed in this run</td></tr>\n";
      continue;
    }
    text_ += "<tr><td class=\"name\"><a href=\"" + area_page_name(entry.anchor, 1) + "\">" + entry.name_html + "</a>";
    if (entry.parts > 1) {
      text_ += "<ul class=\"parts\">";
      append_part_links(text_, entry.anchor, entry.parts, 0, entry.name_html + ", part ");
      text_ += "</ul>";
    }
    text_ += "</td><td class=\"count\">";
    append_number(text_, entry.files);
    if (head_.new_days) {
      text_ += "</td><td class=\"count new-count\">";
      append_number(text_, entry.new_files);
    }
    text_ += "</td><td class=\"size\">";
    markup::append_size(text_, entry.bytes);
    text_ += "</td></tr>\n";
  }
  text_ += "</tbody>\n</table>\n</nav>\n</main>\n";
  markup::append_document_end(text_);
  send();
}

}  // namespace publish
