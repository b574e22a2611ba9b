#include "publish/text.h"
#include "publish/output.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/cp437.h"

namespace publish {
namespace {

// A byte's text in the output. Most bytes of a BBS's texts are ASCII letters that stay as
// they are: `same` marks those, so a run of them is copied in one piece.
struct Entry {
  char bytes[7];
  unsigned char length;
};
struct Table {
  std::array<Entry, 256> entries;
  std::array<bool, 256> same;
  // The printable ASCII bytes that do not stay, each in every byte of a word, for looking
  // at eight bytes at once; none in `words` past `word_count`. Most texts are all plain.
  std::array<std::uint64_t, 4> words;
  std::size_t word_count;
  bool fast = true;
};

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// True when none of the eight bytes at `p` is a control byte, DEL or above, or one of the
// table's `words`: all stay as they are.
bool all_plain(const char* p, const Table& table) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  std::uint64_t found = ((x - kOnes * 0x20) & ~x) | ((x + kOnes) | x);  // < 0x20, or >= 0x7F
  for (std::size_t i = 0; i < table.word_count; ++i) {
    const std::uint64_t v = x ^ table.words[i];
    found |= (v - kOnes) & ~v;  // a byte equal to it
  }
  return (found & kHighs) == 0;
}

Entry entry(std::string_view text) {
  Entry e{};
  std::memcpy(e.bytes, text.data(), text.size());
  e.length = static_cast<unsigned char>(text.size());
  return e;
}

template <class Special>
Table make_table(Special special) {
  Table table{};
  for (int i = 0; i < 256; ++i) {
    const auto byte = static_cast<unsigned char>(i);
    const std::string_view replaced = special(byte);
    const Entry e = entry(replaced.empty() ? host::cp437_glyph(byte) : replaced);
    table.entries[byte] = e;
    table.same[byte] = e.length == 1 && static_cast<unsigned char>(e.bytes[0]) == byte;
  }
  for (int b = 0x20; b < 0x7F; ++b) {
    if (table.same[static_cast<unsigned char>(b)]) continue;
    // A table of more such bytes than words is looked at a byte at a time.
    if (table.word_count == table.words.size()) {
      table.fast = false;
      break;
    }
    table.words[table.word_count++] = kOnes * static_cast<unsigned>(b);
  }
  return table;
}

const Table kUtf8Listing = make_table([](unsigned char b) -> std::string_view {
  if (b == '\r') return "\r";
  if (b == '\n') return "\n";
  return {};
});

const Table kJson = make_table([](unsigned char b) -> std::string_view {
  if (b == '"') return "\\\"";
  if (b == '\\') return "\\\\";
  return {};
});

std::string_view html_reference(unsigned char b) {
  switch (b) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
  }
}

const Table kHtml = make_table(html_reference);

void append_mapped(std::string& out, std::string_view text, const Table& table) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* const run = p;
    if (table.fast) {
      while (end - p >= 8 && all_plain(p, table)) p += 8;
    }
    while (p < end && table.same[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const Entry& e = table.entries[static_cast<unsigned char>(*p++)];
    out.append(e.bytes, e.length);
  }
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0: no overlong
// forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_sequence(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = at(0);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

void append_utf8_listing(std::string& out, std::string_view cp437) { append_mapped(out, cp437, kUtf8Listing); }

void append_json_string(std::string& out, std::string_view cp437) {
  out += '"';
  append_mapped(out, cp437, kJson);
  out += '"';
}

void append_html_text(std::string& out, std::string_view cp437) { append_mapped(out, cp437, kHtml); }

void append_html_utf8(std::string& out, std::string_view utf8) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (!utf8.empty()) {
    const std::size_t n = utf8_sequence(utf8);
    const auto b = static_cast<unsigned char>(utf8[0]);
    // C1 controls (U+0080-U+009F) are two bytes, C2 80 to C2 9F.
    const bool control =
        (n == 1 && (b < 0x20 || b == 0x7F)) || (n == 2 && b == 0xC2 && static_cast<unsigned char>(utf8[1]) < 0xA0);
    if (n == 0 || control) {
      out += kReplacement;
      utf8.remove_prefix(n == 0 ? 1 : n);
      continue;
    }
    if (const std::string_view reference = html_reference(b); n == 1 && !reference.empty()) {
      out += reference;
    } else {
      out.append(utf8.substr(0, n));
    }
    utf8.remove_prefix(n);
  }
}

bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = utf8_sequence(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

void append_readable_size(std::string& out, std::uint64_t bytes) {
  constexpr std::string_view kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1000) {
    append_number(out, bytes);
    out += " B";
    return;
  }
  // `unit` is 1000 to the power of `u`; a count of it rounds to tenths below 10, to
  // wholes from 10 on, and moves up a unit when it would show 1000.
  std::uint64_t unit = 1000;
  for (std::size_t u = 1;; ++u, unit *= 1000) {
    const std::uint64_t tenths = bytes / (unit / 10) + (bytes % (unit / 10) >= unit / 20 ? 1 : 0);
    if (tenths < 100) {
      append_number(out, tenths / 10);
      out += '.';
      append_number(out, tenths % 10);
    } else {
      const std::uint64_t wholes = bytes / unit + (bytes % unit >= unit / 2 ? 1 : 0);
      if (wholes >= 1000 && u + 1 < std::size(kUnits)) continue;
      append_number(out, wholes);
    }
    out += ' ';
    out += kUnits[u];
    return;
  }
}

}  // namespace publish

namespace publish {

void append_utc_time(std::string& out, std::int64_t seconds) {
  constexpr std::int64_t kLast = 253402300799;  // 9999-12-31T23:59:59Z
  seconds = std::clamp<std::int64_t>(seconds, 0, kLast);
  const std::int64_t days = seconds / 86400;
  const std::int64_t in_day = seconds % 86400;
  // The civil date of a day count (Howard Hinnant's days_from_civil, reversed).
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const auto two = [&out](std::int64_t n) {
    out.push_back(static_cast<char>('0' + n / 10));
    out.push_back(static_cast<char>('0' + n % 10));
  };
  two(year / 100);
  two(year % 100);
  out.push_back('-');
  two(month);
  out.push_back('-');
  two(day);
  out.push_back('T');
  two(in_day / 3600);
  out.push_back(':');
  two(in_day / 60 % 60);
  out.push_back(':');
  two(in_day % 60);
  out.push_back('Z');
}

void append_readable_utc_time(std::string& out, std::int64_t seconds) {
  std::string time;
  append_utc_time(time, seconds);
  out += time.substr(0, 10) + " " + time.substr(11, 5) + " UTC";
}

void append_percent_encoded(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

void Utf8Out::sent() {
  append_utf8_listing(out_.text(), cp437_);
  cp437_.clear();
  out_.sent();
}

}  // namespace publish
