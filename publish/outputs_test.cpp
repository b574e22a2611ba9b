#include <gtest/gtest.h>

#include <array>
#include <string>

#include "publish/html.h"
#include "publish/json.h"

namespace publish {
namespace {

// Two sections, the second empty, told to one export; the file it wrote.
template <class MakeExport>
std::string exported(MakeExport make) {
  StringOut out;
  {
    auto export_ = make(out);
    const std::array<std::string_view, 2> extended = {"  first ", "second"};
    export_.begin_listing();
    export_.begin_area({.number = 3, .name = "G\x81mes", .dir_file = "GAMES.DIR"});
    export_.add_file({.name = "A.ZIP", .size = 8388735, .description = "\x1B[31m<b>", .extended = extended});
    export_.add_file({.name = "B.ZIP", .size = 0, .description = "", .extended = {}});
    export_.end_area({.bytes = 8388735, .files = 2});
    export_.begin_area({.number = -1, .name = "", .dir_file = ".DIR"});
    export_.end_area({.bytes = 0, .files = 0});
    export_.end_listing();
  }
  return out.text();
}

TEST(Outputs, JsonHoldsEverySectionAndFileWithNumbersAsNumbers) {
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
  const std::string html = exported([](TextOut& w) { return HtmlExport(w, "Files & <more>"); });
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  for (const char* part : {
           "<title>Files &amp; &lt;more&gt;</title>",
           "<h1>Files &amp; &lt;more&gt;</h1>",
           "<section class=\"area\" id=\"area-1\">\n<h2>G\xC3\xBCmes</h2>",
           "<tr class=\"file\"><td class=\"name\">A.ZIP</td><td class=\"size\">8388735</td><td class=\"description\">"
           "\xE2\x86\x90[31m&lt;b&gt;<div class=\"extended\">  first </div><div class=\"extended\">second</div></td></tr>",
           "<td class=\"description\"></td></tr>",
           "<section class=\"area\" id=\"area-2\">\n<h2></h2>",
           "<li><a href=\"#area-1\">G\xC3\xBCmes</a></li>\n<li><a href=\"#area-2\"></a></li>",
           "<span class=\"bytes\">8388735</span> bytes in <span class=\"files\">2</span> file(s), "
           "<span class=\"areas\">2</span> area(s)",
       }) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);  // nothing loaded from elsewhere
}

}  // namespace
}  // namespace publish
