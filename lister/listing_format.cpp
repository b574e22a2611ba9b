/*
 * Builds the listing's lines by appending bytes to the caller's string, so nothing already in it
 * is disturbed. The section head reuses the rule and title functions, and its column widths must
 * agree with the blanks counted out in the file and extended lines.
 */
#include "lister/listing_format.h"

#include <charconv>

namespace lister {
namespace {

constexpr char kHorizontal = '\xC4';
constexpr char kCross = '\xC5';
constexpr std::size_t kRuleWidth = 78;

// The literal is split because D is a hex digit and would otherwise be read as part of the \xB3
// escape.
constexpr std::string_view kColumnHeader = "Filename     \xB3Size    \xB3" "Description\r\n";

template <class Number>
void append_decimal(std::string& out, Number value) {
  // The longest 64-bit value has 20 digits, so the conversion cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void append_rule_line(std::string& out) {
  out.append(kRuleWidth, kHorizontal);
  out += "\r\n";
}

void append_title_line(std::string& out, std::string_view area_name) {
  // Centred on column 37 by half the name's length, rounded down; a name never holds more
  // than 40 characters, so at least 14 blanks stand before it.
  const std::size_t half = area_name.size() / 2;
  // The test keeps the unsigned subtraction from wrapping for names of 68 bytes or more. "Games"
  // gives 34 - 2 = 32 blanks.
  out.append(half < 34 ? 34 - half : 0, ' ');
  out += "\xAE\xAE";
  out += area_name;
  out += "\xAF\xAF\r\n";
}

void append_section_head(std::string& out, std::string_view area_name) {
  out += "\r\n\r\n";
  append_rule_line(out);
  append_title_line(out, area_name);
  append_rule_line(out);
  out += "\r\n";
  out += kColumnHeader;
  // 13 + 1 + 8 + 1 + 55 makes the 78 columns of the rule.
  out.append(13, kHorizontal);
  out += kCross;
  out.append(8, kHorizontal);
  out += kCross;
  out.append(55, kHorizontal);
  out += "\r\n";
}

void append_file_line(std::string& out, std::string_view file_name, std::uint32_t file_size,
                      std::string_view description) {
  out += file_name;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, file_size).ptr;
  const auto width = static_cast<std::size_t>(end - digits);
  // For 401 this is 2 + 5 = 7 blanks; a size of nine or ten digits keeps two blanks and pushes the
  // description right.
  out.append(2 + (width < 8 ? 8 - width : 0), ' ');
  out.append(digits, end);
  out += "  ";
  out += description;
  out += "\r\n";
}

void append_extended_line(std::string& out, std::string_view text) {
  out.append(24, ' ');
  out += text;
  out += "\r\n";
}

void append_totals_line(std::string& out, std::uint64_t byte_total, std::uint32_t file_count) {
  out += "Totals: ";
  append_decimal(out, byte_total);
  out += " bytes in ";
  append_decimal(out, file_count);
  out += " file(s)\r\n";
}

}  // namespace lister
