/*
 * Collects the new files while a listing is told and writes them as one Atom document at its end.
 * begin_area must come before the files of its area, since add_file copies the section number and
 * names it leaves behind into each entry. Descriptions are escaped to UTF-8 on the way in, names
 * and titles only on the way out. Nothing reaches out_ before end_listing, which sorts the
 * entries, then writes the head, the entries and the closing tag.
 */
#include "publish/atom.h"

#include <algorithm>

#include "host/paths.h"
#include "publish/text.h"

namespace publish {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// A name in an entry's id: upper case as DOS compares names, so a file renamed only in
// case keeps its id; every byte but letters, digits, '.', '-' and '_' as %XX.
void append_id_part(std::string& out, std::string_view name) {
  for (const char c : name) {
    const char u = host::dos_upper(c);
    // A name such as "my file.zip" becomes "MY%20FILE.ZIP". A ':' is escaped too, so the colons
    // that join the parts of an id cannot be taken for part of a name.
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_';
    if (plain) {
      out.push_back(u);
    } else {
      // Unsigned first: a char of 0x80 or above may be negative, and its shift would index before
      // kHex.
      const auto byte = static_cast<unsigned char>(u);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
}

void append_element(std::string& out, std::string_view element, std::string_view text_utf8_escaped) {
  out += '<';
  out += element;
  out += '>';
  out += text_utf8_escaped;
  out += "</";
  out += element;
  out += ">\n";
}

}  // namespace

void AtomFeed::begin_area(const ListedArea& area) {
  ++section_;
  dir_file_ = area.dir_file;
  area_name_ = area.name;
}

void AtomFeed::add_file(const ListedFile& file) {
  // An entry needs a time to sort by and to put in its id.
  if (!file.seen.is_new || !file.seen.time) return;
  std::string summary;
  append_html_text(summary, file.description);
  for (const std::string_view line : file.extended) {
    summary += '\n';
    append_html_text(summary, line);
  }
  entries_.push_back({*file.seen.time, section_, std::string(file.name), dir_file_, area_name_, std::move(summary)});
}

void AtomFeed::end_listing() {
  // Stable, so files first seen in the same second stay in listing order.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.first_seen > b.first_seen; });
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  std::string escaped;
  // utf8 and glyphs fill the same string and return a reference to it, so a result must be used
  // before the next call of either.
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
  if (site_) {
    append_element(text, "id", utf8(*site_));
  } else {
    std::string id = "urn:veldrin:new-files:";
    append_id_part(id, title_);
    append_element(text, "id", id);
  }
  append_element(text, "title", utf8(title_ + ": new files"));
  append_element(text, "updated", time(entries_.empty() ? facts_.generated : entries_.front().first_seen));
  text += "<author><name>veldrin</name></author>\n";
  if (site_) text += "<link rel=\"alternate\" type=\"text/html\" href=\"" + utf8(*site_) + "\"/>\n";
  out_.write(text);
  for (const Entry& entry : entries_) {
    text = "<entry>\n";
    std::string id = "urn:veldrin:file:";
    append_id_part(id, entry.dir_file);
    id += ':';
    append_id_part(id, entry.name);
    id += ':';
    id += time(entry.first_seen);
    append_element(text, "id", id);
    append_element(text, "title", glyphs(entry.name + " in " + entry.area_name));
    append_element(text, "updated", time(entry.first_seen));
    if (site_) {
      text += "<link rel=\"alternate\" type=\"text/html\" href=\"" + utf8(*site_) + "#area-" +
              std::to_string(entry.section) + "\"/>\n";
    }
    // Already escaped by add_file; another pass would escape its ampersands again.
    append_element(text, "summary", entry.summary);
    text += "</entry>\n";
    out_.write(text);
  }
  out_.write("</feed>\n");
}

}  // namespace publish
