// The BBS's texts as the exports write them: every code-page-437 byte as the glyph the PC
// shows for it, in UTF-8, escaped for the format at hand. Each function appends to `out`
// through a table of 256 entries, so a text costs one look-up a byte.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace publish {

/// A number in decimal, as JSON and the page write sizes, totals and counts.
template <class Number>
void append_number(std::string& out, Number value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

/// "YYYY-MM-DDTHH:MM:SSZ" for `seconds` since 1970 UTC (RFC 3339, as JSON and Atom read
/// it). Times before 1970 or after 9999 are written as those years' ends.
void append_utc_time(std::string& out, std::int64_t seconds);

/// "YYYY-MM-DD HH:MM UTC" for `seconds`, as people read it (the page, the bulletin).
void append_readable_utc_time(std::string& out, std::int64_t seconds);

/// The glyphs of the bytes, CR and LF excepted, which stay line ends: the listing read
/// on a UTF-8 terminal as on the PC's screen.
void append_utf8_listing(std::string& out, std::string_view cp437);

/// A JSON string, quotes included, of the glyphs of every byte. Control bytes are
/// pictures (0x1B is "←", 0x00 a blank), so only '"' and '\' need escaping.
void append_json_string(std::string& out, std::string_view cp437);

/// HTML text of the glyphs of every byte, with &, <, >, and " as character references, fit
/// for an element or a quoted attribute.
void append_html_text(std::string& out, std::string_view cp437);

/// HTML text of UTF-8 from the command line (the page's title), escaped as above. Control
/// characters and bytes that are no UTF-8 become U+FFFD, so the page stays valid UTF-8.
void append_html_utf8(std::string& out, std::string_view utf8);

/// True when `text` is well-formed UTF-8 throughout (no overlong forms, no surrogates).
bool is_utf8(std::string_view text);

/// A byte count as people read it, in SI units of 1000: "0 B", "999 B", "1.0 kB", "23 MB",
/// "1.2 GB". Below 10 of a unit one decimal is shown, from 10 on none; halves round up,
/// and a count that rounds to 1000 of a unit is shown in the next one.
void append_readable_size(std::string& out, std::uint64_t bytes);

/// The bytes as one segment of a URL's path: letters, digits and "-._~" as they are, every
/// other byte (a "/" too) as %XX.
void append_percent_encoded(std::string& out, std::string_view bytes);

}  // namespace publish
