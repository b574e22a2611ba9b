/*
 * Collects the new files while a listing runs and writes the whole feed at its end. begin_area
 * sets the anchor, area name and row count that add_file copies into each entry, so an area has to
 * be begun before its files are added. keep_the_newest cuts the entries down whenever enough have
 * gathered and once more in end_listing, which then writes them out in that order. The key it
 * gives an entry to find repeats is also what the entry's id is made from.
 */
#include "publish/atom.h"

#include <algorithm>
#include <set>

#include "host/paths.h"
#include "publish/text.h"

namespace publish {
namespace {

// The text goes out as it stands, so the caller must have escaped it; append_link below escapes
// its address itself.
void append_element(std::string& out, std::string_view element, std::string_view text_utf8_escaped) {
  out += '<';
  out += element;
  out += '>';
  out += text_utf8_escaped;
  out += "</";
  out += element;
  out += ">\n";
}

void append_link(std::string& out, std::string_view rel, std::string_view type, std::string_view href) {
  out += "<link rel=\"";
  out += rel;
  out += "\" type=\"";
  out += type;
  out += "\" href=\"";
  append_html_utf8(out, href);
  out += "\"/>\n";
}

// What tells one file from another in every run: its name as DOS compares it, its size and
// when it was first seen (a file uploaded again is another entry).
std::string file_key(const std::string& name, std::uint32_t size, std::int64_t first_seen) {
  // Entry ids are derived from these bytes, so a change to the order, the tabs or the time's form
  // would make readers see every file as a new entry.
  std::string key;
  for (const char c : name) key.push_back(host::dos_upper(c));
  key += '\t';
  append_number(key, size);
  key += '\t';
  append_utc_time(key, first_seen);
  return key;
}

}  // namespace

std::string url_beside(std::string_view site, std::string_view relative) {
  // The query goes first, since a slash inside it, as in "files.html?x=/y", would otherwise be
  // taken for the last one of the path.
  site = site.substr(0, site.find_first_of("?#"));
  const std::size_t scheme = site.find("://");
  const std::size_t path = scheme == std::string_view::npos ? 0 : site.find('/', scheme + 3);
  std::string url(site.substr(0, path == std::string_view::npos ? site.size() : site.rfind('/') + 1));
  if (path == std::string_view::npos) url += '/';
  url += relative;
  return url;
}

void AtomFeed::begin_area(const ListedArea& area) {
  numbers_.begin(area, left_out_);
  anchor_ = numbers_.anchor();
  area_name_ = area.name;
  row_ = 0;
}

void AtomFeed::add_file(const ListedFile& file) {
  // Old files are counted too, before any is passed over, because the row must match the file's
  // place in its area for the page link.
  const std::uint32_t row = row_++;
  if (!file.seen.is_new || !file.seen.time) return;
  // Once the newest are known, a file seen no later than the oldest of them, and listed
  // after it, is never told: passed over before its text is escaped.
  if (full_ && *file.seen.time <= oldest_kept_) return;
  std::string content;
  append_html_text(content, file.description);
  for (const std::string_view line : file.extended) {
    content += '\n';
    append_html_text(content, line);
  }
  entries_.push_back(
      {*file.seen.time, file.size, row, std::string(file.name), anchor_, area_name_, std::move(content), {}});
  // Waiting for 200 entries bounds the memory without sorting at each file.
  if (entries_.size() >= 2 * kMostEntries) keep_the_newest();
}

void AtomFeed::keep_the_newest() {
  // Newest first, and in the listing's order when first seen together: those kept before
  // stand in it ahead of those added since.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.first_seen > b.first_seen; });
  std::set<std::string> told;
  std::size_t kept = 0;
  for (Entry& entry : entries_) {
    if (told.size() == kMostEntries) break;
    entry.key = file_key(entry.name, entry.size, entry.first_seen);
    if (!told.insert(entry.key).second) continue;
    // Until the first repeat an entry already stands in its place, and moving a string onto itself
    // could lose its text.
    if (&entries_[kept] != &entry) entries_[kept] = std::move(entry);
    ++kept;
  }
  entries_.resize(kept);
  // With fewer than a hundred different files nothing may be passed over yet, however old it is.
  full_ = kept == kMostEntries;
  if (full_) oldest_kept_ = entries_.back().first_seen;
}

void AtomFeed::end_listing() {
  // Needed even for a short listing: this pass sorts the entries and fills the keys used for their
  // ids.
  keep_the_newest();
  const Uuid feed_id = feed_id_.value_or(Uuid{});
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  std::string escaped;
  // This and glyphs share one buffer, so a result holds only until the next call of either. The
  // title is UTF-8 already, while file and area names are in code page 437 and need glyphs.
  const auto utf8 = [&escaped](std::string_view s) -> const std::string& {
    escaped.clear();
    append_html_utf8(escaped, s);
    return escaped;
  };
  const auto glyphs = [&escaped](std::string_view s) -> const std::string& {
    escaped.clear();
    append_html_text(escaped, s);
    return escaped;
  };
  const auto time = [](std::int64_t t) {
    std::string out;
    append_utc_time(out, t);
    return out;
  };
  append_element(text, "id", "urn:uuid:" + uuid_text(feed_id));
  append_element(text, "title", utf8(title_ + ": new files"));
  append_element(text, "updated", time(entries_.empty() ? facts_.generated : entries_.front().first_seen));
  text += "<author><name>veldrin</name></author>\n";
  if (links_.site) {
    append_link(text, "alternate", "text/html", *links_.site);
    append_link(text, "self", "application/atom+xml", url_beside(*links_.site, links_.self));
  }
  out_.write(text);
  for (const Entry& entry : entries_) {
    text = "<entry>\n";
    append_element(text, "id", "urn:uuid:" + uuid_text(name_based_uuid(feed_id, entry.key)));
    append_element(text, "title", glyphs(entry.name + " in " + entry.area_name));
    append_element(text, "updated", time(entry.first_seen));
    if (links_.site) {
      std::string href;
      if (links_.page_set) {
        // Rows count from 0 and pages from 1: with 100 rows a page, row 99 is on page 1 and row
        // 149 on 149 / 100 + 1 = 2.
        href = url_beside(*links_.site, area_page_name(entry.anchor, entry.row / links_.rows_per_page + 1));
      } else {
        href = *links_.site;
      }
      href += '#';
      append_file_anchor(href, entry.anchor, entry.name);
      append_link(text, "alternate", "text/html", href);
    }
    // The content was escaped in add_file; escaping it again would turn "&amp;" into "&amp;amp;".
    text += "<content type=\"text\">" + entry.content + "</content>\n";
    text += "</entry>\n";
    out_.write(text);
  }
  out_.write("</feed>\n");
}

}  // namespace publish
