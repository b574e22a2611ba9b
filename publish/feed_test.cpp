// What the outputs tell of the run's state: the times in UTC, each file's first-seen time
// and whether it is new in the JSON, and the new files as an Atom feed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "publish/atom.h"
#include "publish/json.h"
#include "publish/text.h"

namespace publish {
namespace {

// Covers the places where calendar arithmetic slips: leap days, the last second of a day and of a
// four-digit year, and times before 1970, which are held at its start. 1798243199 is one second
// short of the midnight that new2.zip carries below.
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
    // The function appends, so each case starts from an empty string.
    append_utc_time(out, c.seconds);
    EXPECT_EQ(out, c.text) << c.seconds;
  }
}

// The markup in this line shows that extended lines are escaped as well; in the feed it follows
// the description after a line feed.
const std::array<std::string_view, 1> kExtended = {"more <b>"};

// A listing of one area: an old file, a file of the baseline, and two new ones.
template <class Output>
std::string told(Output& output) {
  // Makes the calls in the order a run does, for any output that has these methods. The result is
  // an empty string: the tests read what was written from their own StringOut.
  output.begin_listing();
  // Byte 0x81 is a u with umlaut in code page 437, which the feed must give as the UTF-8 bytes C3
  // BC.
  output.begin_area({.number = 0, .name = "G\x81mes", .dir_file = "GAMES.DIR"});
  output.add_file({.name = "OLD.ZIP", .size = 1, .description = "old", .extended = {},
                   .seen = {.known = true, .time = 1798000000, .is_new = false}});
  // Known but without a time, as a file of the baseline is: the JSON must say null for it, and the
  // feed must leave it out.
  output.add_file({.name = "BASE.ZIP", .size = 2, .description = "", .extended = {},
                   .seen = {.known = true, .time = std::nullopt, .is_new = false}});
  // The ampersand has to be escaped, and the control byte 0x1B has to come out as its code page
  // 437 glyph, a left arrow.
  output.add_file({.name = "NEW1.ZIP", .size = 3, .description = "first & \x1B", .extended = kExtended,
                   .seen = {.known = true, .time = 1798200000, .is_new = true}});
  output.end_area({.bytes = 6, .files = 3});
  // Number 2 follows 0, so an anchor made from the area's position instead of its number would
  // show as "file-1-".
  output.begin_area({.number = 2, .name = "Utils", .dir_file = "utils.dir"});
  // The newest file is told last, so the feed has to sort to put it first. Its lower-case name
  // stays so in the title but is upper case in the id's key and in the link's anchor.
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
  // A find from the end limited to position 0 matches only at the very start, so this checks that
  // the text begins with the header.
  EXPECT_EQ(text.rfind("{\"format\": 1, \"generated\": \"2026-12-26T00:00:00Z\", \"new_days\": 7, \"areas\": [", 0),
            0u);
  EXPECT_NE(text.find("\"name\": \"OLD.ZIP\", \"size\": 1, \"description\": \"old\", \"extended\": [], "
                      "\"first_seen\": \"2026-12-23T04:26:40Z\", \"new\": false}"),
            std::string::npos);
  EXPECT_NE(text.find("\"name\": \"BASE.ZIP\", \"size\": 2, \"description\": \"\", \"extended\": [], "
                      "\"first_seen\": null, \"new\": false}"),
            std::string::npos);
  EXPECT_NE(text.find("\"first_seen\": \"2026-12-26T00:00:00Z\", \"new\": true}"), std::string::npos);
}

// AtomFeed keeps a reference to the optional and reads it only at end_listing, so it must outlive
// the feed; a bare Uuid passed instead would make a temporary that is gone by then.
constexpr std::optional<Uuid> kFeedId =
    Uuid{0x1b, 0x4e, 0x28, 0xba, 0x2f, 0xa1, 0x4d, 0x2e, 0x88, 0x3f, 0x00, 0x16, 0xd3, 0xcc, 0xa4, 0x27};

// The site has a query with an ampersand: it stays, escaped, in the links to the page, and is cut
// from the feed's own address. The clock is 100 seconds past the newest file, so the feed's
// updated time shows that it comes from the entry and not from the run.
TEST(Atom, TheNewFilesNewestFirstWithStableIdsContentAndLinksToTheirRows) {
  StringOut out;
  AtomFeed feed(out, "Board <One>", kFeedId,
                {.site = "https://bbs.example/files.html?a=1&b=2", .self = "feeds/NEW.ATOM"},
                {.generated = 1798243300, .new_days = std::nullopt});
  told(feed);
  // The entries' ids are those of Python's uuid.uuid5 over the feed id and
  // "NEW2.ZIP\t4\t2026-12-26T00:00:00Z", "NEW1.ZIP\t3\t2026-12-25T12:00:00Z".
  EXPECT_EQ(out.text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
            "<id>urn:uuid:1b4e28ba-2fa1-4d2e-883f-0016d3cca427</id>\n"
            "<title>Board &lt;One&gt;: new files</title>\n"
            "<updated>2026-12-26T00:00:00Z</updated>\n"
            "<author><name>veldrin</name></author>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/files.html?a=1&amp;b=2\"/>\n"
            "<link rel=\"self\" type=\"application/atom+xml\" href=\"https://bbs.example/feeds/NEW.ATOM\"/>\n"
            "<entry>\n"
            "<id>urn:uuid:45516dbf-49d2-5dc3-9df4-0c7dedc16480</id>\n"
            "<title>new2.zip in Utils</title>\n"
            "<updated>2026-12-26T00:00:00Z</updated>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/files.html?a=1&amp;b=2#file-2-NEW2.ZIP\"/>\n"
            "<content type=\"text\">second</content>\n"
            "</entry>\n"
            "<entry>\n"
            "<id>urn:uuid:af0015b8-1f51-5e76-a0e7-692dc3f08864</id>\n"
            "<title>NEW1.ZIP in G\xC3\xBCmes</title>\n"
            "<updated>2026-12-25T12:00:00Z</updated>\n"
            "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/files.html?a=1&amp;b=2#file-0-NEW1.ZIP\"/>\n"
            "<content type=\"text\">first &amp; \xE2\x86\x90\nmore &lt;b&gt;</content>\n"
            "</entry>\n"
            "</feed>\n");
}

// With no entry to date it, the feed takes the run's clock, 1798243300, which is 00:01:40; with no
// site it has no link elements at all.
TEST(Atom, WithoutASiteAndWithoutNewFilesTheFeedIsStillWhole) {
  StringOut out;
  AtomFeed feed(out, "File listing", kFeedId, {}, {.generated = 1798243300, .new_days = std::nullopt});
  feed.begin_listing();
  feed.end_listing();
  EXPECT_EQ(out.text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
            "<id>urn:uuid:1b4e28ba-2fa1-4d2e-883f-0016d3cca427</id>\n"
            "<title>File listing: new files</title>\n"
            "<updated>2026-12-26T00:01:40Z</updated>\n"
            "<author><name>veldrin</name></author>\n"
            "</feed>\n");
}

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // Going on one past each match, not past its end, counts overlapping matches as well.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Exercises the cut in the middle of a listing. The first area leaves 150 entries; the second's F0
// to F49 bring them to 200, and the cut keeps F149 down to F50 of the first. The second F50 is no
// newer than the oldest kept and is passed over, F51 to F149 are added again, and the last cut at
// end_listing drops them as repeats.
TEST(Atom, HoldsTheNewestHundredFilesOnceEachLinkedToTheirPagesOfThePageSet) {
  StringOut out;
  AtomFeed feed(out, "F", kFeedId, {.site = "https://bbs.example/files/", .page_set = true, .rows_per_page = 100, .self = {}},
                {.generated = 1798243300, .new_days = std::nullopt});
  const std::vector<ListedArea> areas = {{.number = 4, .name = "Uploads", .dir_file = "UP.DIR"},
                                         {.number = 4, .name = "Uploads", .dir_file = "UP.DIR"}};
  feed.plan_areas(areas);
  feed.begin_listing();
  // Area 4 twice, each time with 150 new files, the newest last: the feed holds the newest
  // hundred once each.
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back(std::string(1, 'F').append(std::to_string(i)).append(".ZIP"));
  for (const ListedArea& area : areas) {
    feed.begin_area(area);
    for (int i = 0; i < 150; ++i) {
      // The times are one second apart, so the order is certain and the limit falls exactly
      // between F50 and F49.
      feed.add_file({.name = names[static_cast<std::size_t>(i)], .size = 1, .description = "d", .extended = {},
                     .seen = {.known = true, .time = 1798000000 + i, .is_new = true}});
    }
    feed.end_area({});
  }
  feed.end_listing();
  const std::string& text = out.text();
  EXPECT_EQ(count(text, "<entry>"), 100u);
  // Listed twice with the same name, size and time, it has one key and so one entry.
  EXPECT_EQ(count(text, "<title>F149.ZIP in Uploads</title>"), 1u);
  EXPECT_EQ(count(text, "<title>F50.ZIP in Uploads</title>"), 1u);
  EXPECT_EQ(count(text, "<title>F49.ZIP in Uploads</title>"), 0u);
  // Rows 101 to 150 of the area stand on its second page; the first listing's rows count.
  EXPECT_NE(text.find("href=\"https://bbs.example/files/area-4-2.html#file-4-F149.ZIP\""), std::string::npos);
  // Row 50 is on the first page, 50 / 100 + 1 = 1, whose name has no page number.
  EXPECT_NE(text.find("href=\"https://bbs.example/files/area-4.html#file-4-F50.ZIP\""), std::string::npos);
  EXPECT_EQ(text.find("again"), std::string::npos);
}

// The cases cover a page in the root, a slash inside the query, a site that is itself a folder,
// and a host without a path, alone and with a query straight after it; the last two must gain the
// slash they lack.
TEST(Atom, AFileBesideThePageIsAddressedFromTheSitesFolder) {
  const struct {
    const char* site;
    const char* relative;
    const char* want;
  } cases[] = {
      {"https://bbs.example/files.html", "NEW.ATOM", "https://bbs.example/NEW.ATOM"},
      {"https://bbs.example/www/files.html?x=/y", "area-3.html", "https://bbs.example/www/area-3.html"},
      {"https://bbs.example/files/", "NEW.ATOM", "https://bbs.example/files/NEW.ATOM"},
      {"http://bbs.example", "NEW.ATOM", "http://bbs.example/NEW.ATOM"},
      {"http://bbs.example?q=1", "NEW.ATOM", "http://bbs.example/NEW.ATOM"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_beside(c.site, c.relative), c.want) << c.site;
}

}  // namespace
}  // namespace publish
