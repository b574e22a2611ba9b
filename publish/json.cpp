/*
 * Writes the areas and files of a run as one JSON document, appending each piece straight to the
 * TextOut's string and then reporting it as whole. The nesting rests on the order of the calls:
 * each begin leaves an object and an array open, and the matching end closes them. Two flags
 * choose the separators, and two sums gather the section totals for the closing line.
 */
#include "publish/json.h"

#include "publish/text.h"

namespace publish {
void JsonExport::send() {
  out_.sent();
}

void JsonExport::begin_listing() {
  text_ += "{\"format\": 1, \"generated\": \"";
  append_utc_time(text_, facts_.generated);
  text_ += "\", ";
  if (facts_.new_days) {
    text_ += "\"new_days\": ";
    append_number(text_, *facts_.new_days);
    text_ += ", ";
  }
  text_ += "\"areas\": [";
  send();
}

void JsonExport::begin_area(const ListedArea& area) {
  // The comma goes before an element, not after it, since no call knows whether another one
  // follows.
  text_ += first_area_ ? "\n" : ",\n";
  first_area_ = false;
  first_file_ = true;
  text_ += "{\"area\": ";
  append_number(text_, area.number);
  text_ += ", \"name\": ";
  append_json_string(text_, area.name);
  text_ += ", \"dir_file\": ";
  append_json_string(text_, area.dir_file);
  text_ += ", \"files\": [";
  send();
}

void JsonExport::add_file(const ListedFile& file) {
  text_ += first_file_ ? "\n" : ",\n";
  first_file_ = false;
  text_ += "{\"name\": ";
  append_json_string(text_, file.name);
  text_ += ", \"size\": ";
  append_number(text_, file.size);
  text_ += ", \"description\": ";
  append_json_string(text_, file.description);
  text_ += ", \"extended\": [";
  for (std::size_t i = 0; i < file.extended.size(); ++i) {
    if (i > 0) text_ += ", ";
    append_json_string(text_, file.extended[i]);
  }
  text_ += "]";
  if (file.seen.known) {
    text_ += ", \"first_seen\": ";
    if (file.seen.time) {
      text_ += '"';
      append_utc_time(text_, *file.seen.time);
      text_ += '"';
    } else {
      text_ += "null";
    }
    text_ += file.seen.is_new ? ", \"new\": true" : ", \"new\": false";
  }
  text_ += "}";
  send();
}

void JsonExport::end_area(const AreaTotals& totals) {
  // first_file_ is still true when the area had no file, so the array closes on its own line as
  // "files": [].
  text_ += first_file_ ? "], \"total_bytes\": " : "\n], \"total_bytes\": ";
  append_number(text_, totals.bytes);
  text_ += ", \"total_files\": ";
  append_number(text_, totals.files);
  text_ += "}";
  send();
  total_bytes_ += totals.bytes;
  total_files_ += totals.files;
}

void JsonExport::end_listing() {
  text_ += first_area_ ? "], \"total_bytes\": " : "\n], \"total_bytes\": ";
  append_number(text_, total_bytes_);
  text_ += ", \"total_files\": ";
  append_number(text_, total_files_);
  text_ += "}\n";
  send();
}

}  // namespace publish
