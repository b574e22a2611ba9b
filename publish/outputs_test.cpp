/*
 * Drives the JSON and HTML exports by hand through an in-memory StringOut and checks the text they
 * leave there. The JSON is compared whole, the page by fragments. One helper tells a fixed
 * two-section listing to whichever export a test builds, so both formats are checked against the
 * same records. The other tests run tables of inputs through the functions the page relies on:
 * digests, download links, readable sizes, relative links and page names.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "publish/html.h"
#include "publish/json.h"
#include "publish/page_set.h"
#include "publish/sha256.h"
#include "publish/text.h"

namespace publish {
namespace {

// Two sections, the second empty, told to one export; the file it wrote.
template <class MakeExport>
std::string exported(MakeExport make) {
  // Declared outside the block because the export keeps a reference to it: the export is gone
  // before the text is returned.
  StringOut out;
  {
    // The lambda returns a temporary, so the export is built in place here, neither copied nor
    // moved.
    auto export_ = make(out);
    // The outer blanks are deliberate: both expected texts keep them. The array must outlive
    // `add_file`, which gets only a span of it.
    const std::array<std::string_view, 2> extended = {"  first ", "second"};
    // No `plan_areas` comes first, so the page gathers its index links in `begin_area` and writes
    // the index after the sections.
    export_.begin_listing();
    // Byte 81 is u-umlaut in code page 437, and both outputs must show it as the UTF-8 pair C3 BC.
    export_.begin_area({.number = 3, .name = "G\x81mes", .dir_file = "GAMES.DIR"});
    // The escape byte 1B must come out as its glyph, a left arrow (E2 86 90), and the tag must be
    // escaped in the page but left as it is in JSON.
    export_.add_file({.name = "A.ZIP", .size = 8388735, .description = "\x1B[31m<b>", .extended = extended});
    // Zero size, no description and no extended lines: the fields and cells must still be there,
    // only empty.
    export_.add_file({.name = "B.ZIP", .size = 0, .description = "", .extended = {}});
    export_.end_area({.bytes = 8388735, .files = 2});
    // A negative number and an empty name must still give a section, and no `add_file` follows, so
    // `end_area` has to write the "no files" row.
    export_.begin_area({.number = -1, .name = "", .dir_file = ".DIR"});
    export_.end_area({.bytes = 0, .files = 0});
    export_.end_listing();
  }
  return out.text();
}

TEST(Outputs, JsonHoldsEverySectionAndFileWithNumbersAsNumbers) {
  // The default RunFacts put the clock at 0, hence 1970, and leave `new_days` unset, so none of
  // the keys that need a state appear.
  const std::string json = exported([](TextOut& w) { return JsonExport(w); });
  EXPECT_EQ(json,
            "{\"format\": 1, \"generated\": \"1970-01-01T00:00:00Z\", \"areas\": [\n"
            "{\"area\": 3, \"name\": \"G\xC3\xBCmes\", \"dir_file\": \"GAMES.DIR\", \"files\": [\n"
            "{\"name\": \"A.ZIP\", \"size\": 8388735, \"description\": \"\xE2\x86\x90[31m<b>\", "
            "\"extended\": [\"  first \", \"second\"]},\n"
            "{\"name\": \"B.ZIP\", \"size\": 0, \"description\": \"\", \"extended\": []}\n"
            "], \"total_bytes\": 8388735, \"total_files\": 2},\n"
            "{\"area\": -1, \"name\": \"\", \"dir_file\": \".DIR\", \"files\": ["
            "], \"total_bytes\": 0, \"total_files\": 0}\n"
            "], \"total_bytes\": 8388735, \"total_files\": 2}\n");
}

// With no area between the two calls, the array must close on its own line without a stray comma.
TEST(Outputs, AListingOfNoSectionIsStillValidJson) {
  StringOut out;
  JsonExport json(out);
  json.begin_listing();
  json.end_listing();
  EXPECT_EQ(out.text(),
            "{\"format\": 1, \"generated\": \"1970-01-01T00:00:00Z\", \"areas\": [], \"total_bytes\": 0, "
            "\"total_files\": 0}\n");
}

TEST(Outputs, HtmlCellsHoldTheTextEscapedWithNothingAdded) {
  const std::string html = exported([](TextOut& w) {
    // The title comes first, then the outputs as address and label. The address is already encoded
    // and must not be encoded again (%20 stays), while the label is still plain text to escape.
    return HtmlExport(w, {"Files & <more>", {{"F.JSON", "JSON"}, {"a%20b.txt", "The <listing>"}}});
  });
  // Searching backwards from position 0 can match only there, so this tests the very start of the
  // page.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  for (const char* part : {
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
           "script-src 'sha256-",
           "<title>Files &amp; &lt;more&gt;</title>",
           "<h1>Files &amp; &lt;more&gt;</h1>",
           "<li><a href=\"F.JSON\">JSON</a></li>\n<li><a href=\"a%20b.txt\">The &lt;listing&gt;</a></li>",
           "<section class=\"area\" id=\"area-3\">\n<h2>G\xC3\xBCmes</h2>",
           "<th scope=\"col\" class=\"name\">File</th><th scope=\"col\" class=\"size\">Size</th>",
           "<tr id=\"file-3-A.ZIP\" class=\"file\"><td class=\"name\">A.ZIP</td><td class=\"size\"><data value=\"8388735\">8.4 "
           "MB</data></td>"
           "<td class=\"description\">\xE2\x86\x90[31m&lt;b&gt;<div class=\"extended\">  first </div>"
           "<div class=\"extended\">second</div></td></tr>",
           "<td class=\"size\"><data value=\"0\">0 B</data></td><td class=\"description\"></td></tr>",
           "\">\n<h2></h2>",
           // The empty area: one row across the columns, then its totals.
           "<tbody>\n<tr class=\"none\"><td colspan=\"3\">No files in this area</td></tr>\n</tbody>",
           "<a class=\"top\" href=\"#index\">",
           "<nav id=\"index\" aria-label=\"File areas\">",
           "<li><a href=\"#area-3\">G\xC3\xBCmes</a></li>\n<li><a href=\"#area-",
           "<data class=\"bytes\" value=\"8388735\">8.4 MB</data> in <span class=\"files\">2</span> file(s), "
           "<span class=\"areas\">2</span> area(s)",
       }) {
    // Each fragment may stand anywhere; their order is not checked.
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  // First and last match agree only when there is a single one; the fragment list has already
  // shown that it exists.
  EXPECT_EQ(html.find("<tr class=\"none\">"), html.rfind("<tr class=\"none\">"));  // the first area has files
  // One script, the search, after everything it searches.
  EXPECT_EQ(html.find("<script"), html.rfind("<script"));
  EXPECT_LT(html.find("</main>"), html.find("<script>"));
  // This holds because the page has no download template; with one, its links would carry the
  // template's scheme.
  EXPECT_EQ(html.find("http:"), std::string::npos);  // nothing loaded from elsewhere
  EXPECT_EQ(html.find("https:"), std::string::npos);
}

// A digest of 32 bytes makes 44 base64 characters, the last one "=". The length is passed along,
// so no terminating zero is relied on.
TEST(Outputs, TheScriptsHashIsSha256InBase64) {
  // FIPS 180-4's examples, and two whose padding takes a block of its own (hashes by
  // Python's hashlib).
  EXPECT_EQ(std::string(base64_digest(sha256("")).data(), 44), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(std::string(base64_digest(sha256("abc")).data(), 44), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  // 56 bytes, the marker byte and the 8-byte length make 65, one more than a 64-byte block holds.
  EXPECT_EQ(std::string(base64_digest(sha256(std::string(56, 'a'))).data(), 44),
            "s1Q5pKxvCUi21vnjxq8PX1kM4g8b3nCQ73lwaG7Gc4o=");
  EXPECT_EQ(std::string(base64_digest(sha256(std::string(64, 'a'))).data(), 44),
            "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs=");
}

TEST(Outputs, WithADownloadTemplateEachNameLinksItsFile) {
  const struct {
    const char* url_template;
    const char* name;
    // As it stands in the attribute, after both the percent encoding and the HTML escaping.
    const char* href;
  } cases[] = {
      {"https://bbs.example/files/{dir}/{name}", "A.ZIP", "https://bbs.example/files/GAMES/A.ZIP"},
      // Bytes that would end the segment, the query or the attribute are %XX, the
      // template's own "&" an attribute's "&amp;".
      {"http://b/get?area={area}&f={name}", "A B&#?.ZIP", "http://b/get?area=3&amp;f=A%20B%26%23%3F.ZIP"},
      {"ftp://b/{name}/{name}", "\x81/..", "ftp://b/%81%2F../%81%2F.."},
  };
  for (const auto& c : cases) {
    StringOut out;
    HtmlExport page(out, {.title = "T", .outputs = {}, .download = c.url_template});
    page.begin_listing();
    // {area} is filled from the number and {dir} from the file name without its extension: GAMES.
    page.begin_area({.number = 3, .name = "Games", .dir_file = "GAMES.DIR"});
    page.add_file({.name = c.name, .size = 1, .description = "", .extended = {}});
    page.end_area({.bytes = 1, .files = 1});
    page.end_listing();
    // The closing quote is part of the search, so a longer address that merely starts alike does
    // not pass.
    EXPECT_NE(out.text().find(std::string("<td class=\"name\"><a href=\"") + c.href + "\">"), std::string::npos)
        << c.url_template << "\n" << out.text();
  }
}

// One decimal is shown below 10 and none from there on, chosen after rounding: 9949 gives 9.9 kB
// but 9950 gives 10 kB. Likewise 999500 moves up to 1.0 MB instead of reading 1000 kB.
TEST(Outputs, SizesReadAsPeopleReadThem) {
  const struct {
    std::uint64_t bytes;
    const char* shown;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {9949, "9.9 kB"},
      {9950, "10 kB"},
      {10499, "10 kB"},
      {999499, "999 kB"},
      {999500, "1.0 MB"},
      {2345678, "2.3 MB"},
      {4294967295, "4.3 GB"},
      {395904050000, "396 GB"},
      {18446744073709551615u, "18 EB"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_readable_size(out, c.bytes);
    EXPECT_EQ(out, c.shown) << c.bytes;
  }
}

// The folder is compared with its separator, so "www/" does not match "www2/". A drive letter is
// harmless within the shared folder, which is cut off first, but refused in what remains, as is
// "..".
TEST(Outputs, ThePageLinksOnlyWhatLiesInItsFolderOrUnderIt) {
  const struct {
    const char* page;
    const char* target;
    std::optional<std::string> link;
  } cases[] = {
      {"files.html", "F.JSON", "F.JSON"},
      {"files.html", "./out/all files.txt", "out/all%20files.txt"},
      {"www/files.html", "www/F.JSON", "F.JSON"},
      {"./www/files.html", "www/sub/F.JSON", "sub/F.JSON"},
      {"/srv/www/files.html", "/srv/www/ALL#1?.TXT", "ALL%231%3F.TXT"},
      {"C:\\WWW\\FILES.HTM", "C:\\WWW\\DL\\ALLFILES.TXT", "DL/ALLFILES.TXT"},
      {"www/files.html", "F.JSON", std::nullopt},
      {"www/files.html", "www2/F.JSON", std::nullopt},
      {"www/files.html", "www/../F.JSON", std::nullopt},
      {"files.html", "/srv/F.JSON", std::nullopt},
      {"/srv/www/files.html", "www/F.JSON", std::nullopt},
      {"files.html", "C:\\F.JSON", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(relative_link(c.page, c.target), c.link) << c.page << " " << c.target;
}

// Numbers carry no leading zero, and a further page or a repeated area counts from 2, so
// "area-1-1.html" is refused. The whole name must match, in lower case.
TEST(Outputs, OnlyThePageSetsOwnNamesAreItsPages) {
  for (const char* name : {"index.html", "area-0.html", "area-1.html", "area-27.html", "area-1-2.html", "area-3-10.html",
                           "area-3-again-2.html", "area-3-again-2-4.html"}) {
    EXPECT_TRUE(is_page_set_name(name)) << name;
  }
  for (const char* name : {"Index.html", "index.htm", "area-00.html", "area-01.html", "area-3-again-1.html",
                           "area-3-again-.html", "area-3-again.html", "area-3-again-2-1.html", "area-1-1.html", "area-1-02.html",
                           "area-.html", "area-1-.html", "area-1-2-3.html", "area-1x.html", "AREA-1.HTML",
                           "area-1234567890.html", "area-1.html.bak", ".area-1.html", "keep.txt"}) {
    EXPECT_FALSE(is_page_set_name(name)) << name;
  }
  // What a case-blind host or server takes for a page: the same names in any case.
  for (const char* name : {"index.html", "INDEX.HTML", "Index.html", "AREA-1.HTML", "area-2.HTML", "Area-3-10.Html"}) {
    // "Index.html" and "AREA-1.HTML", refused above, pass here.
    EXPECT_TRUE(names_a_page(name)) << name;
  }
  // Only case is relaxed; the rules on numbers and extension still hold.
  for (const char* name : {"AREA-01.HTML", "INDEX.HTM", "AREA-1-1.HTML", "area-1x.html", ".INDEX.HTML", "keep.txt"}) {
    EXPECT_FALSE(names_a_page(name)) << name;
  }
}

}  // namespace
}  // namespace publish
