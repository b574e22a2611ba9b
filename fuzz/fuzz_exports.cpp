// Tells the JSON and HTML exports a file list made of arbitrary bytes (names, descriptions,
// extended lines, sizes, the page's title) and checks each result with a reader of its own:
// the JSON must parse as JSON and hold every text as the glyphs of its bytes, the page must
// be well-formed markup of our elements whose texts and attributes hold no markup, both
// valid UTF-8 without a control character. Any failure traps.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "publish/html.h"
#include "publish/json.h"

namespace {

// Being noreturn, it can stand as the last statement of at() and value(), which then need no dummy
// result.
[[noreturn]] void fail() { __builtin_trap(); }
void check(bool ok) {
  if (!ok) fail();
}

// The input read as a list of commands, each taking the bytes it needs.
struct Input {
  // The unread tail of the fuzzer's buffer. It only shrinks from the front, and the views text()
  // gives out point into that buffer, so they stay valid for the whole call.
  std::string_view rest;
  // Gives 0 once the input is used up, so a command cut short still completes, with zeros for its
  // missing numbers.
  unsigned char byte() {
    if (rest.empty()) return 0;
    const auto b = static_cast<unsigned char>(rest[0]);
    rest.remove_prefix(1);
    return b;
  }
  // A length byte comes first and is reduced to 0..capacity: with capacity 12, a byte of 30 asks
  // for 30 % 13 = 4 bytes.
  std::string_view text(std::size_t capacity) {
    const std::size_t n = std::min<std::size_t>(byte() % (capacity + 1), rest.size());
    const std::string_view t = rest.substr(0, n);
    rest.remove_prefix(n);
    return t;
  }
};

// Builds the expected form of a text. Each byte is converted on its own, so the glyphs of two
// texts joined equal the glyphs of the joined text; the expected description cells rely on that.
std::string glyphs(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) out += host::cp437_glyph(static_cast<unsigned char>(c));
  return out;
}

// --- A JSON reader after RFC 8259, values kept as far as the checks need them. ---
struct Json {
  // The literals true, false and null all keep the default kind with an empty text; which word it
  // was is not recorded.
  enum Kind { object, array, string, number, literal } kind = literal;
  std::string text;                                   // string: decoded; number: as written
  // Runs parallel to items: keys[k] names items[k], so the two must grow together.
  std::vector<std::string> keys;  // object: its members' names, and their values in items
  std::vector<Json> items;        // array, or the values of an object
  // A missing key traps just as a value that is not an object does, so callers use the result
  // without a test. If a name occurs twice, the first member is returned.
  const Json& at(std::string_view key) const {
    check(kind == object);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] == key) return items[k];
    }
    fail();
  }
};

// A recursive descent over s. Each method starts at i and leaves it just past what it consumed,
// and a syntax error traps at once, so no error result is passed upwards.
struct JsonReader {
  std::string_view s;
  std::size_t i = 0;
  void space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  // The end of the input reads as a zero byte. No token of the grammar starts with one, so running
  // out fails in the same tests as a wrong character.
  char peek() { return i < s.size() ? s[i] : '\0'; }
  void expect(char c) {
    check(peek() == c);
    ++i;
  }
  // Encodes one code point in one to four bytes. U+2588, for example, takes the three-byte branch
  // and becomes E2 96 88.
  void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Takes exactly four digits in either case. The zero byte from peek() is no digit, so an escape
  // cut off by the end of the input traps.
  std::uint32_t hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = peek();
      ++i;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else fail();
    }
    return v;
  }
  // Returns the decoded text without its quotes. Bytes from 0x80 up are copied unchecked, which is
  // why the driver validates the UTF-8 of the whole document before parsing.
  std::string string_value() {
    expect('"');
    std::string out;
    while (true) {
      // The next line indexes s directly instead of going through peek(), so an unclosed string
      // has to be caught here.
      check(i < s.size());
      const auto c = static_cast<unsigned char>(s[i++]);
      if (c == '"') return out;
      check(c >= 0x20);  // a control character must be escaped
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      const char e = peek();
      ++i;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = hex4();
          // A high surrogate counts only together with an escaped low one right behind it. D83D
          // then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp < 0xDC00) {
            expect('\\');
            expect('u');
            const std::uint32_t low = hex4();
            check(low >= 0xDC00 && low < 0xE000);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          put_utf8(out, cp);
          break;
        }
        default: fail();
      }
    }
  }
  // Checks the form only and keeps the characters as written, so no number is too large for it.
  std::string number_value() {
    const std::size_t start = i;
    if (peek() == '-') ++i;
    // A leading zero must stand alone. In "01" the reading stops after the 0, and the 1 then traps
    // where the caller wants a comma, a bracket or the end.
    if (peek() == '0') {
      ++i;
    } else {
      check(peek() >= '1' && peek() <= '9');
      while (peek() >= '0' && peek() <= '9') ++i;
    }
    if (peek() == '.') {
      ++i;
      check(peek() >= '0' && peek() <= '9');
      while (peek() >= '0' && peek() <= '9') ++i;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i;
      if (peek() == '+' || peek() == '-') ++i;
      check(peek() >= '0' && peek() <= '9');
      while (peek() >= '0' && peek() <= '9') ++i;
    }
    return std::string(s.substr(start, i - start));
  }
  // Skips the blanks before a value but not those after it, which are left to the caller. The
  // depth limit keeps deeply nested brackets from exhausting the stack.
  Json value(int depth) {
    check(depth < 64);
    space();
    Json v;
    const char c = peek();
    if (c == '{') {
      v.kind = Json::object;
      ++i;
      space();
      // The empty object is settled before the loop because the loop demands a member on every
      // turn. That also makes {"a":1,} trap: after the comma a key must follow.
      if (peek() == '}') {
        ++i;
        return v;
      }
      while (true) {
        space();
        std::string key = string_value();
        space();
        expect(':');
        v.keys.push_back(std::move(key));
        v.items.push_back(value(depth + 1));
        space();
        if (peek() == ',') {
          ++i;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Json::array;
      ++i;
      space();
      // Handled apart for the same reason as the empty object; inside the loop a "]" after a comma
      // is no value and traps.
      if (peek() == ']') {
        ++i;
        return v;
      }
      while (true) {
        v.items.push_back(value(depth + 1));
        space();
        if (peek() == ',') {
          ++i;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::string;
      v.text = string_value();
      return v;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = Json::number;
      v.text = number_value();
      return v;
    }
    // Only the word itself is matched. Letters stuck to its end, as in "nullx", trap in the
    // caller, which finds no separator there.
    for (const std::string_view word : {"true", "false", "null"}) {
      if (s.substr(i, word.size()) == word) {
        i += word.size();
        return v;
      }
    }
    fail();
  }
};

// With allow_line_ends a line feed passes, but a tab, a carriage return and 0x7F are still
// refused. The controls U+0080 to U+009F are refused after decoding, since their bytes alone look
// like ordinary sequences.
bool valid_utf8_without_controls(std::string_view s, bool allow_line_ends) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((b < 0x20 || b == 0x7F) && !(allow_line_ends && b == '\n')) return false;
      ++i;
      continue;
    }
    // The lead byte gives the length of the sequence. Stray continuation bytes and the leads C0
    // and C1, which could only start overlong forms, get 0.
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || b > 0xF4 || i + n > s.size()) return false;
    // Strips the length bits from the lead byte: for n = 3 the mask is 0xFF >> 4 = 0x0F.
    std::uint32_t cp = b & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. E0 80 AF decodes to 0x2F, which is
    // below 0x800, and is refused as overlong.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000) || (cp >= 0x80 && cp < 0xA0)) return false;
    i += n;
  }
  return true;
}

// --- The page: a tag reader that knows the elements the page may hold. ---
struct Element {
  std::string name, cls;
};

// Decodes and checks in one pass: a raw angle bracket traps, and so does an ampersand that does
// not begin one of the four references below. Numeric references are therefore refused too.
std::string html_unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      check(text[i] != '<' && text[i] != '>');
      out += text[i];
      continue;
    }
    bool known = false;
    for (const auto& [ref, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
      const std::string_view r(ref);
      if (text.substr(i, r.size()) == r) {
        out += c;
        // One less than the reference's length, because the loop's own ++i takes the last step.
        i += r.size() - 1;
        known = true;
        break;
      }
    }
    check(known);
  }
  return out;
}

// The texts of every element of class `cls` in document order, and the check that the
// markup is balanced, made of known elements, and free of script.
std::vector<std::string> page_texts(std::string_view page, std::string_view cls) {
  // An element the page newly uses must be added here or every run traps; if it has no end tag, it
  // also belongs in the void test further down.
  static const std::string_view kKnown[] = {"html", "head", "meta", "link", "title", "style", "body", "header",
                                            "h1", "h2", "nav", "ul", "li", "a", "section", "table", "thead",
                                            "tbody", "tfoot", "tr", "th", "td", "div", "p", "span", "data",
                                            "time", "strong", "main", "search", "label", "input", "script"};
  constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
  check(page.substr(0, kDoctype.size()) == kDoctype);
  std::vector<Element> open;
  std::vector<std::string> texts;
  // While this is not empty, text is gathered. A match nested in another match adds a depth but no
  // text of its own, as only closing the outermost one yields an entry.
  std::vector<std::size_t> collecting;  // depths of open elements of class `cls`
  std::string current;
  for (std::size_t i = kDoctype.size(); i < page.size();) {
    // A script's text may hold "<" (a comparison): it runs to its end tag, and holds no other.
    if (!open.empty() && open.back().name == "script") {
      const std::size_t end = page.find("</script>", i);
      check(end != std::string_view::npos && page.substr(i, end - i).find("</") == std::string_view::npos);
      // Leaves i on the end tag, which the code below then handles like any other closing tag.
      i = end;
    }
    if (page[i] != '<') {
      const std::size_t end = std::min(page.find('<', i), page.size());
      const std::string_view text = page.substr(i, end - i);
      if (!open.empty() && (open.back().name == "style" || open.back().name == "script")) {
        check(text.find("</") == std::string_view::npos);
      } else if (!collecting.empty()) {
        // Appended rather than stored, so a cell whose text is split up by child elements still
        // comes out as one string.
        current += html_unescaped(text);
      } else {
        // Called only for its checks; text outside the wanted elements must be escaped as well.
        html_unescaped(text);
      }
      i = end;
      continue;
    }
    const std::size_t end = page.find('>', i);
    // The first ">" ends the tag. A raw one inside an attribute value would cut the tag there, and
    // the missing closing quote traps in the attribute loop.
    check(end != std::string_view::npos);
    std::string_view tag = page.substr(i + 1, end - i - 1);
    i = end + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    const std::string name(tag.substr(0, tag.find(' ')));
    bool known = false;
    for (const std::string_view k : kKnown) known = known || k == name;
    check(known);
    if (closing) {
      check(!open.empty() && open.back().name == name);
      // Compared before the pop, while open.size() still counts the element being closed, to match
      // the depth stored when it was opened.
      if (!collecting.empty() && collecting.back() == open.size()) {
        collecting.pop_back();
        if (collecting.empty()) {
          texts.push_back(current);
          current.clear();
        }
      }
      open.pop_back();
      continue;
    }
    // Attributes: name="value" pairs whose values hold no markup and no quote, or a name
    // alone (hidden).
    std::string element_class;
    std::string_view attrs = tag.substr(name.size());
    while (!attrs.empty()) {
      check(attrs[0] == ' ');
      const std::size_t eq = attrs.find("=\"");
      const std::size_t next = attrs.find(' ', 1);
      // A space ahead of the next =" means a name without a value. In ` hidden class="x"` the
      // space is at 7 and the =" at 13, so "hidden" is taken alone.
      if (eq == std::string_view::npos || (next != std::string_view::npos && next < eq)) {
        const std::string_view bare = attrs.substr(1, next == std::string_view::npos ? attrs.size() - 1 : next - 1);
        check(!bare.empty() && bare.find_first_of("\"'<>=") == std::string_view::npos);
        attrs.remove_prefix(1 + bare.size());
        continue;
      }
      const std::string_view attr_name = attrs.substr(1, eq - 1);
      const std::size_t close = attrs.find('"', eq + 2);
      check(close != std::string_view::npos);
      const std::string value = html_unescaped(attrs.substr(eq + 2, close - eq - 2));
      // Kept whole, so an element with two class names matches neither of them by itself.
      if (attr_name == "class") element_class = value;
      attrs.remove_prefix(close + 1);
    }
    // These have no end tag; pushed onto the stack, they would make the next closing tag look
    // unbalanced.
    if (name == "meta" || name == "link" || name == "input") continue;  // void
    open.push_back({name, element_class});
    // The cells of a class (not the column heads of that class), or the sections.
    if (element_class == cls && (name == "td" || name == "section")) collecting.push_back(open.size());
  }
  check(open.empty());
  return texts;
}

}  // namespace

// Tells both exports the same random listing while noting the glyphs expected of it, then reads
// each result back and compares. The output is examined only after end_listing().
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const std::string title(in.text(200));  // any bytes, as a command line may give them

  // Declared before the exports that are built on them, so they are destroyed after them.
  publish::StringOut json_text, html_text;
  publish::Outputs both;
  both.add(std::make_unique<publish::JsonExport>(json_text));
  both.add(std::make_unique<publish::HtmlExport>(html_text, publish::PageHead{title, {}}));

  // What was told, to compare with what the readers find.
  std::vector<std::string> area_names, file_names, descriptions;
  // Says how the flat lists of file names and descriptions divide among the areas.
  std::vector<std::size_t> files_per_area;
  bool in_area = false;
  publish::AreaTotals totals;
  both.begin_listing();
  while (!in.rest.empty()) {
    const unsigned char op = in.byte() % 3;
    // The calls are kept properly nested whatever the bytes say: a begin inside an open area drops
    // to the last branch and ends that area, and a file or an end outside an area does nothing.
    if (op == 0 && !in_area) {
      const std::string_view name = in.text(40);
      const std::string dir = std::string(in.text(8)) + ".DIR";
      // The cast makes negative area numbers possible: two bytes of 0xFF give -1.
      const auto number = static_cast<std::int16_t>(in.byte() << 8 | in.byte());
      both.begin_area({.number = number, .name = name, .dir_file = dir});
      area_names.push_back(glyphs(name));
      files_per_area.push_back(0);
      totals = {};
      in_area = true;
    } else if (op == 1 && in_area) {
      const std::string_view name = in.text(12);
      const std::string_view description = in.text(64);
      const std::uint32_t file_size = static_cast<std::uint32_t>(in.byte() << 24 | in.byte() << 16 | in.byte());
      std::string_view lines[4];
      const std::size_t count = in.byte() % 5;
      for (std::size_t k = 0; k < count; ++k) lines[k] = in.text(50);
      both.add_file({.name = name, .size = file_size, .description = description,
                     .extended = std::span<const std::string_view>(lines, count)});
      file_names.push_back(glyphs(name));
      // The extended lines follow the description with no separator, and both the JSON and the
      // page texts are compared in this joined form.
      std::string cell = glyphs(description);
      for (std::size_t k = 0; k < count; ++k) cell += glyphs(lines[k]);
      descriptions.push_back(cell);
      ++files_per_area.back();
      totals.bytes += file_size;
      ++totals.files;
    } else if (in_area) {
      both.end_area(totals);
      in_area = false;
    }
  }
  // The input may run out inside an area, which must be ended before the listing is.
  if (in_area) both.end_area(totals);
  both.end_listing();

  // The JSON: one document, nothing after it, every text as told.
  const std::string& j = json_text.text();
  // Line feeds are allowed here for the layout between tokens; one inside a string still traps in
  // string_value().
  check(valid_utf8_without_controls(j, true));
  JsonReader reader{j};
  const Json doc = reader.value(0);
  reader.space();
  check(reader.i == j.size());
  const Json& areas = doc.at("areas");
  check(areas.kind == Json::array && areas.items.size() == area_names.size());
  // Runs on across the areas without a reset. The count check on each area keeps it within the
  // expected lists.
  std::size_t file = 0;
  for (std::size_t a = 0; a < areas.items.size(); ++a) {
    const Json& area = areas.items[a];
    check(area.at("name").text == area_names[a]);
    const Json& files = area.at("files");
    check(files.kind == Json::array && files.items.size() == files_per_area[a]);
    for (const Json& f : files.items) {
      // The kind is tested as well because a number also keeps its characters in text.
      check(f.at("name").kind == Json::string && f.at("name").text == file_names[file]);
      check(f.at("size").kind == Json::number);
      std::string cell = f.at("description").text;
      for (const Json& line : f.at("extended").items) cell += line.text;
      check(cell == descriptions[file]);
      ++file;
    }
  }

  // The page: well-formed, and its cells hold exactly the texts told.
  const std::string& h = html_text.text();
  check(valid_utf8_without_controls(h, true));
  // Comparing whole vectors checks number, order and content at once, and each call walks the
  // entire page again with all its markup checks.
  check(page_texts(h, "name") == file_names);
  check(page_texts(h, "description") == descriptions);
  // Only the number of sections is compared, since a section's gathered text includes everything
  // inside it.
  check(page_texts(h, "area").size() == area_names.size());
  return 0;
}
