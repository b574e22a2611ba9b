#include "publish/html.h"

#include "publish/text.h"

namespace publish {

void HtmlExport::send() {
  out_.sent();
}

void HtmlExport::plan_areas(std::span<const ListedArea> areas) {
  numbers_.plan(areas);
  for (std::size_t i = 0; i < numbers_.areas().size(); ++i) {
    nav_ += "<li><a href=\"#area-";
    append_number(nav_, i + 1);
    nav_ += "\">" + numbers_.areas()[i].name_html + "</a></li>\n";
  }
}

void HtmlExport::add_left_out(std::size_t planned) {
  text_ += "<section class=\"area left-out\" id=\"area-";
  append_number(text_, planned + 1);
  text_ += "\">\n<h2>" + numbers_.areas()[planned].name_html +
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
  if (numbers_.planned()) text_ += "<nav id=\"index\" aria-label=\"File areas\">\n<ul>\n" + nav_ + "</ul>\n</nav>\n";
  text_ += "<main>\n";
  send();
}

void HtmlExport::begin_area(const ListedArea& area) {
  ++sections_;
  area_has_files_ = false;
  links_.begin_area(area);
  const std::uint64_t k = numbers_.begin(area, left_out_);
  for (const std::size_t planned : left_out_) add_left_out(planned);
  std::string id = "area-";
  append_number(id, k);
  if (!numbers_.planned()) {
    nav_ += "<li><a href=\"#" + id + "\">";
    append_html_text(nav_, area.name);
    nav_ += "</a></li>\n";
  }
  section_id_ = id;
  area_name_html_.clear();
  append_html_text(area_name_html_, area.name);
  text_ += "<section class=\"area\" id=\"" + id + "\">\n<h2>";
  append_html_text(text_, area.name);
  text_ += "</h2>\n";
  markup::append_table_start(text_);
  send();
}

void HtmlExport::add_file(const ListedFile& file) {
  area_has_files_ = true;
  if (file.seen.is_new && head_.new_days) markup::append_new_file_item(new_files_, file, "#" + section_id_, area_name_html_);
  markup::append_file_row(text_, file, links_);
  send();
}

void HtmlExport::end_area(const AreaTotals& totals) {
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
    markup::append_new_files_section(text_, {}, new_files_, *head_.new_days,
                                     "<a class=\"top\" href=\"#index\">Back to the index</a>\n");
  }
  markup::append_grand_total(text_, {}, "id=\"totals\"", total_bytes_, total_files_, sections_);
  text_ += "</main>\n";
  if (!numbers_.planned()) text_ += "<nav id=\"index\" aria-label=\"File areas\">\n<ul>\n" + nav_ + "</ul>\n</nav>\n";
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
