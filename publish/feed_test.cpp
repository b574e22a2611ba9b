// What the outputs tell of the run's state: the times in UTC, each file's first-seen time
// and whether it is new in the JSON, and the new files as an Atom feed.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "publish/atom.h"
#include "publish/json.h"
#include "publish/text.h"

namespace publish {
namespace {

// The cases sit on edges: a leap day, the last second of a day, the last second of the year 9999,
// and -5, which must be held at the start of 1970 and not run back into 1969.
TEST(UtcTime, IsWrittenAsRfc3339InUtc) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},          // a leap day of a year divisible by 400
      {1798243199, "2026-12-25T23:59:59Z"},
      {4102444800, "2100-01-01T00:00:00Z"},         // 2100 is no leap year
      {253402300799, "9999-12-31T23:59:59Z"},
      {-5, "1970-01-01T00:00:00Z"},                 // before 1970: its start
  };
  for (const auto& c : cases) {
    std::string out;
    append_utc_time(out, c.seconds);
    EXPECT_EQ(out, c.text) << c.seconds;
  }
}

// At namespace scope, so the views that told hands on stay valid. The tag in it lets the Atom test
// see that extended lines are escaped.
const std::array<std::string_view, 1> kExtended = {"more <b>"};

// A listing of one area: an old file, a file of the baseline, and two new ones.
template <class Output>
std::string told(Output& output) {
  output.begin_listing();
  // Byte 0x81 is a u with diaeresis in code page 437, so the feed must give it as the UTF-8 bytes
  // C3 BC. The area's number 0 still leads to "#area-1", since the feed counts the areas begun and
  // ignores their numbers.
  output.begin_area({.number = 0, .name = "G\x81mes", .dir_file = "GAMES.DIR"});
  output.add_file({.name = "OLD.ZIP", .size = 1, .description = "old", .extended = {},
                   .seen = {.known = true, .time = 1798000000, .is_new = false}});
  // Known but without a first-seen time: the JSON must say null, and the feed must pass it over.
  output.add_file({.name = "BASE.ZIP", .size = 2, .description = "", .extended = {},
                   .seen = {.known = true, .time = std::nullopt, .is_new = false}});
  output.add_file({.name = "NEW1.ZIP", .size = 3, .description = "first & \x1B", .extended = kExtended,
                   .seen = {.known = true, .time = 1798200000, .is_new = true}});
  output.end_area({.bytes = 6, .files = 3});
  output.begin_area({.number = 2, .name = "Utils", .dir_file = "utils.dir"});
  // Told last but 43200 seconds newer than NEW1.ZIP, so a feed left in listing order would fail.
  // The lower-case names show that ids are raised to upper case while titles keep the names as
  // given.
  output.add_file({.name = "new2.zip", .size = 4, .description = "second", .extended = {},
                   .seen = {.known = true, .time = 1798243200, .is_new = true}});
  output.end_area({.bytes = 4, .files = 1});
  output.end_listing();
  return {};
}

TEST(Json, TellsEveryFilesFirstSeenTimeAndWhetherItIsNew) {
  StringOut out;
  JsonExport json(out, {.generated = 1798243200, .new_days = 7});
  told(json);
  const std::string& text = out.text();
  // rfind from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(text.rfind("{\"format\": 1, \"generated\": \"2026-12-26T00:00:00Z\", \"new_days\": 7, \"areas\": [", 0),
            0u);
  // 1798000000 is 2 days 19:33:20 before 2026-12-26T00:00:00Z, hence 04:26:40 on the 23rd.
  EXPECT_NE(text.find("\"name\": \"OLD.ZIP\", \"size\": 1, \"description\": \"old\", \"extended\": [], "
                      "\"first_seen\": \"2026-12-23T04:26:40Z\", \"new\": false}"),
            std::string::npos);
  EXPECT_NE(text.find("\"name\": \"BASE.ZIP\", \"size\": 2, \"description\": \"\", \"extended\": [], "
                      "\"first_seen\": null, \"new\": false}"),
            std::string::npos);
  // Only new2.zip has this time; NEW1.ZIP was seen twelve hours earlier.
  EXPECT_NE(text.find("\"first_seen\": \"2026-12-26T00:00:00Z\", \"new\": true}"), std::string::npos);
}

TEST(Atom, TheNewFilesNewestFirstWithStableIdsAndLinksToTheirSections) {
  StringOut out;
  // The clock is 100 seconds past the newest entry, so an "updated" taken from it would show
  // 00:01:40 and fail. Entries come although new_days is empty, because the feed goes by each
  // file's own seen state. The ampersand in the site must come out escaped in the id and in the
  // links.
  AtomFeed feed(out, "Board <One>", "https://bbs.example/files.html?a=1&b=2", {.generated = 1798243300, .new_days = std::nullopt});
  told(feed);
  EXPECT_EQ(out.text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
            "<id>https://bbs.example/files.html?a=1&amp;b=2</id>\n"
            "<title>Board &lt;One&gt;: new files</title>\n"
            "<updated>2026-12-26T00:00:00Z</updated>\n"
            "<author><name>veldrin</name></author>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/files.html?a=1&amp;b=2\"/>\n"
            "<entry>\n"
            "<id>urn:veldrin:file:UTILS.DIR:NEW2.ZIP:2026-12-26T00:00:00Z</id>\n"
            "<title>new2.zip in Utils</title>\n"
            "<updated>2026-12-26T00:00:00Z</updated>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/files.html?a=1&amp;b=2#area-2\"/>\n"
            "<summary>second</summary>\n"
            "</entry>\n"
            "<entry>\n"
            "<id>urn:veldrin:file:GAMES.DIR:NEW1.ZIP:2026-12-25T12:00:00Z</id>\n"
            "<title>NEW1.ZIP in G\xC3\xBCmes</title>\n"
            "<updated>2026-12-25T12:00:00Z</updated>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/files.html?a=1&amp;b=2#area-1\"/>\n"
            "<summary>first &amp; \xE2\x86\x90\nmore &lt;b&gt;</summary>\n"
            "</entry>\n"
            "</feed>\n");
}

TEST(Atom, WithoutASiteAndWithoutNewFilesTheFeedIsStillWhole) {
  StringOut out;
  // Without a site the id is made from the title, its blank as %20, and no link is written. With
  // no entry to take a time from, "updated" falls back to the run's clock.
  AtomFeed feed(out, "File listing", std::nullopt, {.generated = 1798243300, .new_days = std::nullopt});
  feed.begin_listing();
  feed.end_listing();
  EXPECT_EQ(out.text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
            "<id>urn:veldrin:new-files:FILE%20LISTING</id>\n"
            "<title>File listing: new files</title>\n"
            "<updated>2026-12-26T00:01:40Z</updated>\n"
            "<author><name>veldrin</name></author>\n"
            "</feed>\n");
}

}  // namespace
}  // namespace publish
