#include "publish/text.h"

#include <gtest/gtest.h>

#include <string>

namespace publish {
namespace {

// Expected texts are the glyphs as Unicode names them, written out in UTF-8 here.
struct TextCase {
  std::string_view cp437, utf8_listing, json, html;
};
constexpr TextCase kCases[] = {
    {"DOOM.ZIP", "DOOM.ZIP", "\"DOOM.ZIP\"", "DOOM.ZIP"},
    {"", "", "\"\"", ""},
    // ESC, 0x01, 0x7F, 0x00: the PC's pictures (left arrow, smiley, house) and a blank.
    {std::string_view("\x1B[0m\x01\x7F\0!", 8), "\xE2\x86\x90[0m\xE2\x98\xBA\xE2\x8C\x82 !",
     "\"\xE2\x86\x90[0m\xE2\x98\xBA\xE2\x8C\x82 !\"", "\xE2\x86\x90[0m\xE2\x98\xBA\xE2\x8C\x82 !"},
    // Box bytes, a letter, the no-break space of 0xFF.
    {"\xC9\xCD\xBB f\x81r\xFF", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 f\xC3\xBCr\xC2\xA0",
     "\"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 f\xC3\xBCr\xC2\xA0\"", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 f\xC3\xBCr\xC2\xA0"},
    {"</script>&\"'\\", "</script>&\"'\\", "\"</script>&\\\"'\\\\\"", "&lt;/script&gt;&amp;&quot;'\\"},
    // CR and LF: line ends in the UTF-8 listing, pictures everywhere else.
    {"a\r\nb\t", "a\r\nb\xE2\x97\x8B", "\"a\xE2\x99\xAA\xE2\x97\x99" "b\xE2\x97\x8B\"",
     "a\xE2\x99\xAA\xE2\x97\x99" "b\xE2\x97\x8B"},
};

TEST(ExportText, EveryByteIsItsGlyphEscapedForTheFormat) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.cp437)));
    std::string utf8 = "x", json = "x", html = "x";  // appended to, never replaced
    append_utf8_listing(utf8, c.cp437);
    append_json_string(json, c.cp437);
    append_html_text(html, c.cp437);
    EXPECT_EQ(utf8.substr(0, 1) + "|" + utf8.substr(1), "x|" + std::string(c.utf8_listing));
    EXPECT_EQ(json.substr(0, 1) + "|" + json.substr(1), "x|" + std::string(c.json));
    EXPECT_EQ(html.substr(0, 1) + "|" + html.substr(1), "x|" + std::string(c.html));
  }
}

// Long texts are looked at eight bytes at once: a byte that must change is found at every
// place in such a word, and at the word's edges, among plain letters.
TEST(ExportText, AByteThatChangesIsFoundAnywhereInALongText) {
  struct Odd {
    char byte;
    std::string_view utf8_listing, json, html;
  };
  const Odd odds[] = {
      {'"', "\"", "\\\"", "&quot;"},
      {'\\', "\\", "\\\\", "\\"},
      {'&', "&", "&", "&amp;"},
      {'>', ">", ">", "&gt;"},
      {'\x1F', "\xE2\x96\xBC", "\xE2\x96\xBC", "\xE2\x96\xBC"},
      {'\x7F', "\xE2\x8C\x82", "\xE2\x8C\x82", "\xE2\x8C\x82"},
      {'\x80', "\xC3\x87", "\xC3\x87", "\xC3\x87"},
      {'\xFF', "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
      {'~', "~", "~", "~"},
  };
  for (const Odd& odd : odds) {
    for (std::size_t at = 0; at < 24; ++at) {
      SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(odd.byte)) << " at " << at);
      std::string text(24, 'a');
      text[at] = odd.byte;
      const std::string before(at, 'a'), after(23 - at, 'a');
      std::string utf8, json, html;
      append_utf8_listing(utf8, text);
      append_json_string(json, text);
      append_html_text(html, text);
      EXPECT_EQ(utf8, before + std::string(odd.utf8_listing) + after);
      EXPECT_EQ(json, "\"" + before + std::string(odd.json) + after + "\"");
      EXPECT_EQ(html, before + std::string(odd.html) + after);
    }
  }
}

TEST(ExportText, NoControlByteOfTheDataReachesJsonOrHtml) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string json, html;
  append_json_string(json, all);
  append_html_text(html, all);
  for (const std::string* out : {&json, &html}) {
    for (const char c : *out) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << static_cast<int>(byte);
    }
  }
}

struct TitleCase {
  std::string_view utf8, html;
};
constexpr TitleCase kTitles[] = {
    {"Files of the \xC3\x9C" "ber BBS", "Files of the \xC3\x9C" "ber BBS"},
    {"a <b> & \"c\"", "a &lt;b&gt; &amp; &quot;c&quot;"},
    {"\xF0\x9F\x92\xBE disk", "\xF0\x9F\x92\xBE disk"},
    // Control characters and bytes that are no UTF-8 (Latin-1, a cut sequence, an
    // overlong "<", a surrogate) each become one U+FFFD.
    {"a\x1B[2Jb\xC2\x9B", "a\xEF\xBF\xBD[2Jb\xEF\xBF\xBD"},
    {"f\xFCr \xE2\x82", "f\xEF\xBF\xBDr \xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xC0\xBC\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
};

TEST(ExportText, TheTitleStaysValidUtf8WithoutMarkupOrControls) {
  for (const TitleCase& c : kTitles) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
    std::string html;
    append_html_utf8(html, c.utf8);
    EXPECT_EQ(html, c.html);
  }
}

}  // namespace
}  // namespace publish
