#include "publish/html.h"

#include "publish/text.h"

namespace publish {

void HtmlExport::send() {
  out_.sent();
}

void HtmlExport::plan_areas(std::span<const ListedArea> areas) {
  numbers_.plan(areas);
  for (const SectionNumbers::Planned& planned : numbers_.areas()) nav_.push_back({planned.anchor, planned.name_html, 0});
}

void HtmlExport::append_nav() {
  text_ += "<nav id=\"index\" aria-label=\"File areas\">\n<ul>\n";
  for (const NavItem& item : nav_) {
    text_ += "<li><a href=\"#" + item.anchor + "\">" + item.name_html + "</a>";
    if (item.new_files > 0) {
      text_ += " <span class=\"new-count\">";
      append_number(text_, item.new_files);
      text_ += " new</span>";
    }
    text_ += "</li>\n";
  }
  text_ += "</ul>\n</nav>\n";
}

std::string HtmlExport::new_counts() const {
  std::string out;
  for (const NavItem& item : nav_) {
    if (item.new_files == 0) continue;
    out += out.empty() ? "<p class=\"new-counts\">New in each area: " : ", ";
    out += "<a href=\"#" + item.anchor + "\">" + item.name_html + "</a> ";
    append_number(out, item.new_files);
  }
  if (!out.empty()) out += "</p>\n";
  return out;
}

void HtmlExport::add_left_out(std::size_t planned) {
  text_ += "<section class=\"area left-out\" id=\"" + numbers_.areas()[planned].anchor + "\">\n<h2>" + numbers_.areas()[planned].name_html +
           "</h2>\n<p>Not listed in this run: its files could not be read.</p>\n"
           "<a class=\"top\" href=\"#index\">Back to the index</a>\n</section>\n";
}

void HtmlExport::begin_listing() {
  std::string title;
  append_html_utf8(title, head_.title);
  markup::append_document_start(text_, title, head_.feed);
  text_ += "<header>\n<h1>" + title + "</h1>\n";
  markup::append_generated(text_, head_.generated);
  if (!numbers_.planned()) text_ += "<a class=\"skip\" href=\"#index\">Index of the areas</a>\n";
  // The new files and the totals are known only once every area is read: they come last,
  // where they are shown too, and these links lead there at once.
  if (head_.new_days) text_ += "<a class=\"skip\" href=\"#new-files\">New files</a>\n";
  text_ += "<a class=\"skip\" href=\"#totals\">Totals of all areas</a>\n";
  markup::append_output_links(text_, head_.outputs);
  markup::append_search(text_, "Find a file");
  text_ += "</header>\n";
  // The index leads the page where the areas are planned; each area's count of new files,
  // known only at the end, is told with the new files.
  if (numbers_.planned()) append_nav();
  text_ += "<main>\n";
  send();
}

void HtmlExport::begin_area(const ListedArea& area) {
  ++sections_;
  area_has_files_ = false;
  links_.begin_area(area);
  const std::uint64_t k = numbers_.begin(area, left_out_);
  for (const std::size_t planned : left_out_) add_left_out(planned);
  const std::string& id = numbers_.anchor();
  section_id_ = id;
  area_name_html_.clear();
  append_html_text(area_name_html_, area.name);
  // A section of the plan has its link; one the plan does not hold gets one at the end.
  if (!numbers_.planned() || k > numbers_.areas().size()) nav_.push_back({id, area_name_html_, 0});
  nav_item_ = numbers_.planned() && k <= numbers_.areas().size() ? static_cast<std::size_t>(k - 1) : nav_.size() - 1;
  text_ += "<section class=\"area\" id=\"" + id + "\">\n<h2>";
  text_ += area_name_html_;
  text_ += "</h2>\n";
  markup::append_table_start(text_);
  send();
}

void HtmlExport::add_file(const ListedFile& file) {
  area_has_files_ = true;
  row_id_.assign(1, '#');
  append_file_anchor(row_id_, section_id_, file.name);
  if (file.seen.is_new && head_.new_days) {
    new_files_.add(file, row_id_, area_name_html_);
    ++nav_[nav_item_].new_files;
  }
  markup::append_file_row(text_, file, std::string_view(row_id_).substr(1), links_);
  send();
}

void HtmlExport::end_area(const AreaTotals& totals) {
  // The row belongs inside the table, so it has to go in before the table is ended.
  if (!area_has_files_) markup::append_no_files_row(text_);
  markup::append_table_end(text_, &totals);
  text_ += "<a class=\"top\" href=\"#index\">Back to the index</a>\n</section>\n";
  send();
  total_bytes_ += totals.bytes;
  total_files_ += totals.files;
}

void HtmlExport::end_listing() {
  for (const std::size_t planned : numbers_.rest()) add_left_out(planned);
  if (head_.new_days) {
    std::string after = new_counts();
    after += "<a class=\"top\" href=\"#index\">Back to the index</a>\n";
    new_files_.append_section(text_, {}, *head_.new_days, head_.all_new_files, after);
  }
  markup::append_grand_total(text_, {}, "id=\"totals\"", total_bytes_, total_files_, sections_);
  text_ += "</main>\n";
  if (!numbers_.planned()) append_nav();
  markup::append_document_end(text_);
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
  // Each part one segment, the separators "/"; ".." leads out of the folder, a drive letter
  // names another root.
  std::string url;
  std::size_t part_start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !separator(rest[i])) continue;
    const std::string_view part = rest.substr(part_start, i - part_start);
    if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
    if (part_start > 0) url += '/';
    append_percent_encoded(url, part);
    part_start = i + 1;
  }
  return url;
}

}  // namespace publish
