// The lines of the listing, as bytes: code page 437, every line ended by CR LF. Each
// function appends to `out`, so a section is built in one buffer without a string per line.
//
// One area's section:
//   (empty line)
//   (empty line)
//   78 x 0xC4                                     rule
//   B blanks, 0xAE 0xAE, area name, 0xAF 0xAF     title, B = 34 - name length / 2
//   78 x 0xC4                                     rule
//   (empty line)
//   "Filename     \xB3Size    \xB3Description"    column header
//   13 x 0xC4, 0xC5, 8 x 0xC4, 0xC5, 55 x 0xC4    cross rule
//   file lines, each followed by its extended lines
//   78 x 0xC4                                     rule
//   "Totals: <bytes> bytes in <files> file(s)"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lister {

/// A BBS text as the lister shows it, in the listing and on the console alike: up to its
/// first zero byte, where the lister's texts have always ended.
inline std::string_view shown_text(std::string_view text) { return text.substr(0, text.find('\0')); }

/// Lines 1 to 8 of a section: the two empty lines, the framed title, the column header and
/// the cross rule under it.
void append_section_head(std::string& out, std::string_view area_name);

/// The title line with its line end: the name centred between two pairs of guillemets.
void append_title_line(std::string& out, std::string_view area_name);

/// A rule of 78 horizontal lines and its line end.
void append_rule_line(std::string& out);

/// "<name>  <size right-aligned in 8>  <description>" and its line end. The name is not
/// filled, so the columns line up only for 12-character names, as the BBS lists them.
void append_file_line(std::string& out, std::string_view file_name, std::uint32_t file_size,
                      std::string_view description);

/// 24 blanks, one line of a file's extended description, its line end: the text stands under
/// the description of a file with a 12-character name.
void append_extended_line(std::string& out, std::string_view text);

/// "Totals: <bytes> bytes in <files> file(s)" and its line end. Both numbers are unsigned:
/// an area of many large files must not show a wrapped or negative total.
void append_totals_line(std::string& out, std::uint64_t byte_total, std::uint32_t file_count);

}  // namespace lister
