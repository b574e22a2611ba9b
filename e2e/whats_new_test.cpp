// What is new since earlier runs, as the sysop and a caller see it over three nights: the
// state, NEWFILES, the JSON's fields (through jq) and the feed (through a real Atom parser
// and xmllint), with the run's clock moved on by SOURCE_DATE_EPOCH between the runs.
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/pty_screen.h"
#include "testkit/testkit.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

constexpr long long kNight1 = 1796083200;  // 2026-12-01T00:00:00Z
constexpr long long kDay = 86400;

const std::string kRule = std::string(78, '\xC4') + "\r\n";

// A section of NEWFILES as the listing's layout has it, written out here by hand.
std::string section(const std::string& area, const std::vector<std::string>& file_lines, unsigned long bytes,
                    unsigned files) {
  std::string out = "\r\n\r\n" + kRule + std::string(34 - area.size() / 2, ' ') + "\xAE\xAE" + area + "\xAF\xAF\r\n" +
                    kRule + "\r\nFilename     \xB3Size    \xB3" "Description\r\n" + std::string(13, '\xC4') + "\xC5" +
                    std::string(8, '\xC4') + "\xC5" + std::string(55, '\xC4') + "\r\n";
  for (const std::string& line : file_lines) out += line + "\r\n";
  return out + kRule + "Totals: " + std::to_string(bytes) + " bytes in " + std::to_string(files) + " file(s)\r\n";
}

struct Board {
  TempDir dir;
  void write(const std::string& description, const std::string& areas) {
    testkit::write_bbs(dir / "DATA", description);
    testkit::write_file(dir / "RUN.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n" + areas);
  }
  testkit::RunResult run(long long clock, std::vector<std::string> extra = {}) const {
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env = {"SOURCE_DATE_EPOCH=" + std::to_string(clock)};
    std::vector<std::string> args = {"RUN.CFG", "--state=STATE.TXT", "--new=NEWFILES.TXT", "--atom=NEW.ATOM",
                                     "--json=FILES.JSON", "--html=FILES.HTML", "--site=https://bbs.example/files.html"};
    args.insert(args.end(), extra.begin(), extra.end());
    return testkit::run_program(VELDRIN_PATH, args, options);
  }
  std::string file(const std::string& name) const { return testkit::read_file(dir / name).value_or("(none)"); }
  // The state with its feed id, the same every night, as "{id}".
  std::string state() {
    std::string text = file("STATE.TXT");
    const std::string start = "veldrin-state 2\nfeed\turn:uuid:";
    if (!text.starts_with(start) || text.size() < start.size() + 37 || text[start.size() + 36] != '\n') return text;
    const std::string id = text.substr(start.size(), 36);
    if (feed_id.empty()) feed_id = id;
    EXPECT_EQ(id, feed_id) << "the feed id changed";
    return text.replace(start.size(), 36, "{id}");
  }
  std::string feed_id;
};

// What jq makes of the JSON: each file's name, first-seen time and whether it is new.
std::string seen_in_json(const std::string& jq, const Board& board) {
  testkit::RunOptions options;
  const testkit::RunResult r = testkit::run_program(
      jq, {"-r", "\"\\(.generated) \\(.new_days)\", (.areas[] | .dir_file as $d | .files[] | "
                 "\"\\($d) \\(.name) \\(.first_seen) \\(.new)\")",
           board.dir / "FILES.JSON"},
      options);
  return r.out;
}

// Debian's own python3, which python3-feedparser is installed for (a python3 of one's own
// may stand before it on PATH), or "" when feedparser is not there.
std::string python_with_feedparser() {
  const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : e2e::find_tool({"python3"});
  testkit::RunOptions options;
  if (python.empty() || testkit::run_program(python, {"-c", "import feedparser"}, options).exit_code != 0) return {};
  return python;
}

#define REQUIRE_FEEDPARSER(var)                                                                 \
  const std::string var = python_with_feedparser();                                             \
  if (var.empty()) {                                                                            \
    if (std::getenv("TESTS_REQUIRE_TOOLS") != nullptr) FAIL() << "missing: python3-feedparser"; \
    GTEST_SKIP() << "not installed: python3-feedparser";                                        \
  }

// What Debian's Atom parser makes of the feed: whether it found fault, then each entry.
std::string seen_in_feed(const std::string& python, const Board& board) {
  testkit::RunOptions options;
  const testkit::RunResult r = testkit::run_program(
      python,
      {"-c",
       "import sys, uuid, feedparser\n"
       "f = feedparser.parse(sys.argv[1])\n"
       "print(int(f.bozo), f.feed.title, f.feed.link)\n"
       "ns = uuid.UUID(open(sys.argv[2]).read().split('\\n')[1].split(':')[2])\n"
       "for e in f.entries:\n"
       "  name, size = e.title.split(' ')[0], dict(a.split('=') for a in sys.argv[3:])[e.title.split(' ')[0]]\n"
       "  want = 'urn:uuid:' + str(uuid.uuid5(ns, name.upper() + '\\t' + size + '\\t' + e.updated))\n"
       "  print('uuid5' if e.id == want else e.id, '|', e.title, '|', e.updated, '|', e.link, '|', "
       "e.content[0].value.replace('\\n', '/'))\n",
       board.dir / "NEW.ATOM", board.dir / "STATE.TXT", "B.ZIP=201", "C.ZIP=400", "D.ZIP=500", "c.zip=400"},
      options);
  return r.out + r.err;
}

TEST(WhatsNew, ThreeNightsOfUploadsReUploadsRemovalsAndAnAreaLeftOut) {
  REQUIRE_TOOL(jq, "jq");
  REQUIRE_TOOL(xmllint, "xmllint");
  REQUIRE_FEEDPARSER(python);
  Board board;
  // Night 1: no state yet, so this run makes the baseline and nothing is new.
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\nfile B.ZIP 200 Beta\next Beta's own line\n"
              "area UTILS Utilities\nfile U.ZIP 300 Util\n",
              "0\r\n1\r\n");
  testkit::RunResult r = board.run(kNight1);
  e2e::expect_clean_end(r);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(board.state(),
            "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tGAMES.DIR\n-\tGAMES.DIR\tA.ZIP\t100\n-\tGAMES.DIR\tB.ZIP\t200\n"
            "area\tUTILS.DIR\n-\tUTILS.DIR\tU.ZIP\t300\nend 3\n");
  EXPECT_EQ(board.file("NEWFILES.TXT"), "No file is new in the last 7 days.\r\n");
  EXPECT_EQ(seen_in_json(jq, board),
            "2026-12-01T00:00:00Z 7\nGAMES.DIR A.ZIP null false\nGAMES.DIR B.ZIP null false\n"
            "UTILS.DIR U.ZIP null false\n");
  EXPECT_EQ(seen_in_feed(python, board), "0 File listing: new files https://bbs.example/files.html\n");
  EXPECT_NE(board.file("FILES.HTML").find("<p>No file is new in the last 7 days.</p>"), std::string::npos);
  EXPECT_EQ(board.file("FILES.HTML").find("class=\"file new\""), std::string::npos);

  // Night 2: A.ZIP gone, B.ZIP uploaded again with another size, C.ZIP new; the Utilities
  // area left out of the configuration, and so kept in the state as it was.
  board.write("area GAMES Games\nfile B.ZIP 201 Beta 2\nfile C.ZIP 400 Gamma & <more>\next second line\n"
              "area UTILS Utilities\nfile U.ZIP 300 Util\n",
              "0\r\n");
  r = board.run(kNight1 + kDay);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(board.state(),
            "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tGAMES.DIR\n2026-12-02T00:00:00Z\tGAMES.DIR\tB.ZIP\t201\n"
            "2026-12-02T00:00:00Z\tGAMES.DIR\tC.ZIP\t400\narea\tUTILS.DIR\n-\tUTILS.DIR\tU.ZIP\t300\nend 3\n");
  EXPECT_EQ(board.file("NEWFILES.TXT"),
            section("Games",
                    {"B.ZIP       201  Beta 2", "C.ZIP       400  Gamma & <more>",
                     std::string(24, ' ') + "second line"},
                    601, 2));
  EXPECT_EQ(seen_in_json(jq, board),
            "2026-12-02T00:00:00Z 7\nGAMES.DIR B.ZIP 2026-12-02T00:00:00Z true\n"
            "GAMES.DIR C.ZIP 2026-12-02T00:00:00Z true\n");
  EXPECT_EQ(seen_in_feed(python, board),
            "0 File listing: new files https://bbs.example/files.html\n"
            "uuid5 | B.ZIP in Games | 2026-12-02T00:00:00Z | "
            "https://bbs.example/files.html#file-0-B.ZIP | Beta 2\n"
            "uuid5 | C.ZIP in Games | 2026-12-02T00:00:00Z | "
            "https://bbs.example/files.html#file-0-C.ZIP | Gamma & <more>/second line\n");
  testkit::RunOptions options;
  EXPECT_EQ(testkit::run_program(xmllint, {"--noout", board.dir / "NEW.ATOM"}, options).exit_code, 0);
  // The page: when it was made, the feed named for feed readers, every new row marked in
  // words, and the new files each with a link to its area's section.
  const std::string page = board.file("FILES.HTML");
  for (const char* part :
       {"<time datetime=\"2026-12-02T00:00:00Z\">2026-12-02 00:00 UTC</time>",
        "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New files\" href=\"NEW.ATOM\">",
        "<tr id=\"file-0-B.ZIP\" class=\"file new\"><td class=\"name\">B.ZIP <strong class=\"new-mark\">new</strong></td>",
        "<tr id=\"file-0-C.ZIP\" class=\"file new\"><td class=\"name\">C.ZIP <strong class=\"new-mark\">new</strong></td>",
        "<li><span class=\"name\">C.ZIP</span> <data value=\"400\">400 B</data> in <a href=\"#file-0-C.ZIP\">Games</a>, "
        "first seen <time datetime=\"2026-12-02T00:00:00Z\">2026-12-02 00:00 UTC</time>: "
        "Gamma &amp; &lt;more&gt;</li>",
        "<a class=\"skip\" href=\"#new-files\">New files</a>",
        "<p class=\"new-counts\">New in each area: <a href=\"#area-0\">Games</a> 2</p>"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }

  // Night 10: Utilities back, with a new D.ZIP; C.ZIP renamed in case only. Eight days on,
  // night 2's files are no longer new; the case-only rename keeps its first-seen time.
  board.write("area GAMES Games\nfile B.ZIP 201 Beta 2\nfile c.zip 400 Gamma & <more>\next second line\n"
              "area UTILS Utilities\nfile U.ZIP 300 Util\nfile D.ZIP 500 Delta\n",
              "1\r\n0\r\n");
  r = board.run(kNight1 + 9 * kDay);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(board.state(),
            "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tUTILS.DIR\n-\tUTILS.DIR\tU.ZIP\t300\n"
            "2026-12-10T00:00:00Z\tUTILS.DIR\tD.ZIP\t500\narea\tGAMES.DIR\n2026-12-02T00:00:00Z\tGAMES.DIR\tB.ZIP\t201\n"
            "2026-12-02T00:00:00Z\tGAMES.DIR\tc.zip\t400\nend 4\n");
  EXPECT_EQ(board.file("NEWFILES.TXT"), section("Utilities", {"D.ZIP       500  Delta"}, 500, 1));
  EXPECT_EQ(seen_in_json(jq, board),
            "2026-12-10T00:00:00Z 7\nUTILS.DIR U.ZIP null false\nUTILS.DIR D.ZIP 2026-12-10T00:00:00Z true\n"
            "GAMES.DIR B.ZIP 2026-12-02T00:00:00Z false\nGAMES.DIR c.zip 2026-12-02T00:00:00Z false\n");
  EXPECT_EQ(seen_in_feed(python, board),
            "0 File listing: new files https://bbs.example/files.html\n"
            "uuid5 | D.ZIP in Utilities | 2026-12-10T00:00:00Z | "
            "https://bbs.example/files.html#file-1-D.ZIP | Delta\n");

  // --new-days widens "new": with 10 days, night 2's files are new again.
  r = board.run(kNight1 + 9 * kDay, {"--new-days=10"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(board.file("NEWFILES.TXT").find("c.zip"), std::string::npos);
}

// A strict reading of RFC 4287 (sections 4.1.1 and 4.1.2): the feed and each entry have one
// id (an IRI; an entry's a name-based urn:uuid:), title and updated (RFC 3339); every entry
// has content or an alternate link; no two entries share an id; given a site, the feed
// links itself with an absolute URL. Then feedparser must read it without fault. Prints
// "OK" or each fault, then one line per entry: its title, id and alternate link.
constexpr const char* kStrictAtom = R"(
import re, sys, uuid, feedparser, xml.etree.ElementTree as ET
A = '{http://www.w3.org/2005/Atom}'
path, site = sys.argv[1], sys.argv[2]
root = ET.parse(path).getroot()
faults = []
iri = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:[^\s<>"{}|\\^`]+$')
rfc3339 = re.compile(r'^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$')
def one(element, name, what):
    found = element.findall(A + name)
    if len(found) != 1:
        faults.append('%s has %d %s' % (what, len(found), name))
        return ''
    return found[0].text or ''
if root.tag != A + 'feed':
    faults.append('no atom:feed')
feed_id = one(root, 'id', 'the feed')
one(root, 'title', 'the feed')
if not iri.match(feed_id) or not feed_id.startswith('urn:uuid:'):
    faults.append('feed id ' + feed_id)
if not rfc3339.match(one(root, 'updated', 'the feed')):
    faults.append('feed updated')
if not root.findall(A + 'author'):
    faults.append('no author')
rels = {l.get('rel', 'alternate'): l.get('href', '') for l in root.findall(A + 'link')}
if site and not re.match(r'^https?://[^/#]+/[^#]*$', rels.get('self', '')):
    faults.append('no rel=self: ' + repr(rels))
if not site and rels:
    faults.append('links without a site: ' + repr(rels))
ids, lines = [], []
for entry in root.findall(A + 'entry'):
    title = one(entry, 'title', 'an entry')
    entry_id = one(entry, 'id', title)
    ids.append(entry_id)
    if not iri.match(entry_id) or not entry_id.startswith('urn:uuid:') or uuid.UUID(entry_id[9:]).version != 5:
        faults.append('entry id ' + entry_id)
    if not rfc3339.match(one(entry, 'updated', title)):
        faults.append(title + ' updated')
    links = [l.get('href', '') for l in entry.findall(A + 'link') if l.get('rel', 'alternate') == 'alternate']
    contents = entry.findall(A + 'content')
    if not contents and not links:
        faults.append(title + ' has neither content nor an alternate link')
    if contents and contents[0].get('type') != 'text':
        faults.append(title + ' content type ' + str(contents[0].get('type')))
    if site and not links:
        faults.append(title + ' has no link')
    lines.append('%s|%s|%s' % (title, entry_id, links[0] if links else '-'))
if len(set(ids)) != len(ids):
    faults.append('ids twice')
parsed = feedparser.parse(path)
if parsed.bozo or len(parsed.entries) != len(ids) or any(not e.get('content') for e in parsed.entries):
    faults.append('feedparser: %s' % parsed.get('bozo_exception'))
print('\n'.join(faults) if faults else 'OK')
print('\n'.join(lines))
)";

// What the strict reading says of a feed, its first line taken off into `verdict`.
std::vector<std::string> feed_entries(const std::string& python, const std::string& feed, const std::string& site,
                                      std::string& verdict) {
  testkit::RunOptions options;
  const testkit::RunResult r = testkit::run_program(python, {"-c", kStrictAtom, feed, site}, options);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    if (end != at) lines.push_back(r.out.substr(at, end - at));
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  verdict = lines.empty() ? r.err : lines.front();
  if (!lines.empty()) lines.erase(lines.begin());
  if (r.exit_code != 0) verdict += r.err;
  return lines;
}

TEST(WhatsNew, TheFeedIsValidAndItsIdsAndLinksHoldWhileAnAreaIsLeftOutAndPutBack) {
  REQUIRE_TOOL(xmllint, "xmllint");
  REQUIRE_FEEDPARSER(python);
  // Utilities stands before Games, and is left out on the second night: a link by position
  // would then name another area.
  const std::string description_1 = "area GAMES Games\nfile A.ZIP 100 Alpha\narea UTILS Utilities\nfile U.ZIP 300 Util\n";
  const std::string description_2 =
      "area GAMES Games\nfile A.ZIP 100 Alpha\nfile G1.ZIP 10 One\next its second line\n"
      "area UTILS Utilities\nfile U.ZIP 300 Util\nfile U1.ZIP 30 You one\n";
  const std::string description_3 =
      "area GAMES Games\nfile A.ZIP 100 Alpha\nfile G1.ZIP 10 One\next its second line\nfile G2.ZIP 20\n"
      "area UTILS Utilities\nfile U.ZIP 300 Util\nfile U1.ZIP 30 You one\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string site;
    std::string page_of_area_0, page_of_area_1;  // where the rows stand, below the test's folder
  } cases[] = {
      {"the page", {"--html=FILES.HTML", "--site=https://bbs.example/files.html"}, "https://bbs.example/files.html",
       "FILES.HTML", "FILES.HTML"},
      {"the page set", {"--html-pages=www", "--site=https://bbs.example/www/"}, "https://bbs.example/www/",
       "www/area-0.html", "www/area-1.html"},
      {"no site", {"--html=FILES.HTML"}, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    std::filesystem::create_directories(board.dir / "www");
    std::map<std::string, std::string> seen;  // each title's id and link, as first met
    const struct {
      const std::string& description;
      const char* areas;
      std::vector<std::string> titles;
    } nights[] = {
        {description_1, "1\r\n0\r\n", {}},
        {description_2, "0\r\n", {"G1.ZIP in Games"}},
        // Newest first, and in the listing's order when first seen together.
        {description_3, "1\r\n0\r\n", {"U1.ZIP in Utilities", "G2.ZIP in Games", "G1.ZIP in Games"}},
    };
    for (int night = 0; night < 3; ++night) {
      SCOPED_TRACE(night + 1);
      board.write(nights[night].description, nights[night].areas);
      testkit::RunOptions options;
      options.cwd = board.dir.path();
      options.env = {"SOURCE_DATE_EPOCH=" + std::to_string(kNight1 + night * kDay)};
      std::vector<std::string> args = {"RUN.CFG", "--state=STATE.TXT", "--atom=NEW.ATOM"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, args, options);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(testkit::run_program(xmllint, {"--noout", board.dir / "NEW.ATOM"}, options).exit_code, 0);
      std::string verdict;
      const std::vector<std::string> entries = feed_entries(python, board.dir / "NEW.ATOM", c.site, verdict);
      EXPECT_EQ(verdict, "OK");
      std::vector<std::string> titles;
      for (const std::string& line : entries) {
        const std::string title = line.substr(0, line.find('|'));
        titles.push_back(title);
        const auto [first, added] = seen.try_emplace(title, line);
        EXPECT_EQ(line, first->second) << "the id or the link changed";
        if (c.site.empty()) continue;
        // The link leads to the file's own row.
        const std::string link = line.substr(line.rfind('|') + 1);
        const std::string want_page = title.find("Games") != std::string::npos ? c.page_of_area_0 : c.page_of_area_1;
        const std::string want_row = "file-" + std::string(title.find("Games") != std::string::npos ? "0-" : "1-") +
                                     title.substr(0, title.find(' '));
        EXPECT_EQ(link, (c.page_of_area_0 == "FILES.HTML" ? c.site : "https://bbs.example/" + want_page) + "#" + want_row);
        EXPECT_NE(board.file(want_page).find("<tr id=\"" + want_row + "\""), std::string::npos) << want_page;
      }
      EXPECT_EQ(titles, nights[night].titles);
    }
  }
}

TEST(WhatsNew, AnAreaListedForTheFirstTimeIsItsOwnBaselineAndAMovedFileKeepsItsFirstSeenTime) {
  REQUIRE_TOOL(jq, "jq");
  REQUIRE_FEEDPARSER(python);
  Board board;
  // Night 1 reads a state of the version before, as a board that upgrades has one:
  // UPLOAD.ZIP first seen the day before.
  testkit::write_file(board.dir / "STATE.TXT",
                      "veldrin-state 1\n-\tGAMES.DIR\tA.ZIP\t100\n2026-11-30T00:00:00Z\tUPLOADS.DIR\tUPLOAD.ZIP\t700\n"
                      "end 2\n");
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\narea UPLOADS New Uploads\nfile UPLOAD.ZIP 700 Up\n"
              "file NEW1.ZIP 1 First\narea DEMOS Demos\nfile D1.ZIP 50 Old demo\n",
              "0\r\n1\r\n");
  testkit::RunResult r = board.run(kNight1);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(board.state(),
            "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tGAMES.DIR\n-\tGAMES.DIR\tA.ZIP\t100\narea\tUPLOADS.DIR\n"
            "2026-11-30T00:00:00Z\tUPLOADS.DIR\tUPLOAD.ZIP\t700\n2026-12-01T00:00:00Z\tUPLOADS.DIR\tNEW1.ZIP\t1\nend 3\n");
  std::string verdict;
  std::vector<std::string> entries = feed_entries(python, board.dir / "NEW.ATOM", "https://bbs.example/files.html", verdict);
  EXPECT_EQ(verdict, "OK");
  ASSERT_EQ(entries.size(), 2u);
  const std::string upload_id = entries[1].substr(entries[1].find('|') + 1, 45);
  EXPECT_EQ(entries[1], "UPLOAD.ZIP in New Uploads|" + upload_id + "|https://bbs.example/files.html#file-1-UPLOAD.ZIP");

  // Night 2: the demos, an old area never listed before, are listed: their files are known
  // from now on, none new.
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\narea UPLOADS New Uploads\nfile UPLOAD.ZIP 700 Up\n"
              "file NEW1.ZIP 1 First\narea DEMOS Demos\nfile D1.ZIP 50 Old demo\n",
              "0\r\n1\r\n2\r\n");
  r = board.run(kNight1 + kDay);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(seen_in_json(jq, board),
            "2026-12-02T00:00:00Z 7\nGAMES.DIR A.ZIP null false\nUPLOADS.DIR UPLOAD.ZIP 2026-11-30T00:00:00Z true\n"
            "UPLOADS.DIR NEW1.ZIP 2026-12-01T00:00:00Z true\nDEMOS.DIR D1.ZIP null false\n");
  EXPECT_EQ(board.file("NEWFILES.TXT").find("D1.ZIP"), std::string::npos);

  // Night 3: UPLOAD.ZIP moved into the games; the demos' first upload is new.
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\nfile UPLOAD.ZIP 700 Up\narea UPLOADS New Uploads\n"
              "file NEW1.ZIP 1 First\narea DEMOS Demos\nfile D1.ZIP 50 Old demo\nfile D2.ZIP 60 New demo\n",
              "0\r\n1\r\n2\r\n");
  r = board.run(kNight1 + 2 * kDay);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(seen_in_json(jq, board),
            "2026-12-03T00:00:00Z 7\nGAMES.DIR A.ZIP null false\nGAMES.DIR UPLOAD.ZIP 2026-11-30T00:00:00Z true\n"
            "UPLOADS.DIR NEW1.ZIP 2026-12-01T00:00:00Z true\nDEMOS.DIR D1.ZIP null false\n"
            "DEMOS.DIR D2.ZIP 2026-12-03T00:00:00Z true\n");
  EXPECT_EQ(board.state(),
            "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tGAMES.DIR\n-\tGAMES.DIR\tA.ZIP\t100\n"
            "2026-11-30T00:00:00Z\tGAMES.DIR\tUPLOAD.ZIP\t700\narea\tUPLOADS.DIR\n"
            "2026-12-01T00:00:00Z\tUPLOADS.DIR\tNEW1.ZIP\t1\narea\tDEMOS.DIR\n-\tDEMOS.DIR\tD1.ZIP\t50\n"
            "2026-12-03T00:00:00Z\tDEMOS.DIR\tD2.ZIP\t60\nend 5\n");
  entries = feed_entries(python, board.dir / "NEW.ATOM", "https://bbs.example/files.html", verdict);
  EXPECT_EQ(verdict, "OK");
  ASSERT_EQ(entries.size(), 3u);
  // Announced once, under the id it had: only its link follows it.
  EXPECT_EQ(entries[2], "UPLOAD.ZIP in Games|" + upload_id + "|https://bbs.example/files.html#file-0-UPLOAD.ZIP");
}

// How often `part` stands in `text`.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The board's lines of the files N<from>.ZIP to N<to - 1>.ZIP, one byte each.
std::string uploads(int from, int to) {
  std::string files;
  for (int i = from; i < to; ++i) files += "file N" + std::to_string(i) + ".ZIP 1 upload " + std::to_string(i) + "\n";
  return files;
}

TEST(WhatsNew, ThePageAndTheIndexListTheNewestThousandNewFilesAndCountTheRest) {
  Board board;
  // An empty area and a small one at the baseline; then 3,000 uploads one night and 2,000
  // the next: 5,000 new files, the newest 2,000 of the second night.
  const std::string small = "area SMALL Small\nfile S.ZIP 5 Small one\n";
  board.write("area UPLOADS Uploads\n" + small, "0\r\n1\r\n");
  std::filesystem::create_directories(board.dir / "www");
  ASSERT_EQ(board.run(kNight1, {"--html-pages=www"}).exit_code, 0);
  board.write("area UPLOADS Uploads\n" + uploads(0, 3000) + small, "0\r\n1\r\n");
  ASSERT_EQ(board.run(kNight1 + kDay, {"--html-pages=www"}).exit_code, 0);
  board.write("area UPLOADS Uploads\n" + uploads(0, 5000) + small, "0\r\n1\r\n");
  const testkit::RunResult r = board.run(kNight1 + 2 * kDay, {"--html-pages=www"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string page = board.file("FILES.HTML"), index = board.file("www/index.html");
  for (const std::string* list : {&page, &index}) {
    SCOPED_TRACE(list == &page ? "the page" : "the index");
    const std::size_t start = list->find("<section class=\"new-files");
    ASSERT_NE(start, std::string::npos);
    const std::string section = list->substr(start, list->find("</section>", start) - start);
    EXPECT_EQ(count_of(section, "<li>"), 1000u);
    EXPECT_EQ(count_of(section, "first seen <time datetime=\"2026-12-03T00:00:00Z\">2026-12-03 00:00 UTC</time>"),
              1000u);
    // The newest, and of those first seen together the first listed.
    EXPECT_NE(section.find("<span class=\"name\">N3000.ZIP</span>"), std::string::npos);
    EXPECT_NE(section.find("<span class=\"name\">N3999.ZIP</span>"), std::string::npos);
    EXPECT_EQ(section.find("<span class=\"name\">N4000.ZIP</span>"), std::string::npos);
    EXPECT_EQ(section.find("<span class=\"name\">N0.ZIP</span>"), std::string::npos);
    // The page links the feed beside it (NEWFILES is the BBS's, in code page 437); the index,
    // in its folder, reaches no output above it.
    EXPECT_NE(section.find(list == &page ? "<p class=\"more\">The newest 1000 are shown, and 4000 more files are new: "
                                           "<a href=\"NEW.ATOM\">New files (Atom feed)</a>.</p>"
                                         : "<p class=\"more\">The newest 1000 are shown, and 4000 more files are new.</p>"),
              std::string::npos);
  }
  // Each area's count of new files: with the page's new files, and in the index's table.
  EXPECT_NE(page.find("<p class=\"new-counts\">New in each area: <a href=\"#area-0\">Uploads</a> 5000</p>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"area-0.html\">Uploads</a></td><td class=\"count\">5000</td>"
                       "<td class=\"count new-count\">5000</td>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"area-1.html\">Small</a></td><td class=\"count\">1</td>"
                       "<td class=\"count new-count\">0</td>"),
            std::string::npos);
  EXPECT_LT(index.size(), 600u * 1024);
}

// The bulletin on a caller's terminal: its code page 437 turned into the glyphs by iconv, fed
// to a terminal emulator 1,100 rows tall so that every row stays to be read.
struct CallersScreen {
  explicit CallersScreen(const std::string& iconv, const std::string& path) : terminal(80, 1100) {
    testkit::RunOptions options;
    const testkit::RunResult r = testkit::run_program(iconv, {"-f", "CP437", "-t", "UTF-8", path}, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    terminal.feed(r.out);
  }
  std::string row(int r) const {
    std::string text = terminal.row_text(r);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  testkit::VirtualTerminal terminal;
};

std::string repeated(const std::string& glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

TEST(WhatsNew, TheBulletinShowsCallersTheNewestThousandNewFilesInTheConsolesColours) {
  REQUIRE_TOOL(iconv, "iconv");
  Board board;
  const std::string small = "area SMALL Small\nfile S.ZIP 5 Small one\n";
  board.write("area UPLOADS Uploads\n" + small, "0\r\n1\r\n");
  ASSERT_EQ(board.run(kNight1, {"--bulletin=BULLETIN.ANS"}).exit_code, 0);
  {
    // The baseline: nothing is new.
    const CallersScreen screen(iconv, board.dir / "BULLETIN.ANS");
    EXPECT_EQ(screen.row(2), "║" + std::string(32, ' ') + "File listing" + std::string(32, ' ') + "║");
    EXPECT_EQ(screen.row(3), "║" + std::string(11, ' ') + "New files since 2026-11-24 00:00 UTC (the last 7 days)" +
                                 std::string(11, ' ') + "║");
    EXPECT_EQ(screen.row(6), "No file is new in the last 7 days.");
    EXPECT_EQ(screen.terminal.cursor_row(), 7);
  }
  board.write("area UPLOADS Uploads\n" + uploads(0, 3000) + small, "0\r\n1\r\n");
  ASSERT_EQ(board.run(kNight1 + kDay, {"--bulletin=BULLETIN.ANS"}).exit_code, 0);
  board.write("area UPLOADS Uploads\n" + uploads(0, 5000) + small, "0\r\n1\r\n");
  const testkit::RunResult r = board.run(kNight1 + 2 * kDay, {"--bulletin=BULLETIN.ANS", "--title=Dragon's Lair"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = board.file("BULLETIN.ANS");
  EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[2J\x1b[H")) << "a caller's screen is cleared first";
  EXPECT_EQ(count_of(bytes, "\n"), count_of(bytes, "\r\n"));
  EXPECT_EQ(count_of(bytes, "\r"), count_of(bytes, "\r\n"));
  EXPECT_LT(bytes.size(), 100u * 1024);

  const CallersScreen screen(iconv, board.dir / "BULLETIN.ANS");
  EXPECT_EQ(screen.row(1), "╔" + repeated("═", 76) + "╗");
  EXPECT_EQ(screen.row(2), "║" + std::string(31, ' ') + "Dragon's Lair" + std::string(32, ' ') + "║");
  EXPECT_EQ(screen.row(3), "║" + std::string(11, ' ') + "New files since 2026-11-26 00:00 UTC (the last 7 days)" +
                               std::string(11, ' ') + "║");
  EXPECT_EQ(screen.row(4), "╚" + repeated("═", 76) + "╝");
  EXPECT_EQ(screen.row(6), "── Uploads " + repeated("─", 47) + " 1000 of 5000 new ──");
  // The newest, and of those first seen together the first listed; the small area has none.
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(3000 + i);
    ASSERT_EQ(screen.row(7 + i), "N" + number + ".ZIP        1 B  upload " + number) << "row " << 7 + i;
  }
  EXPECT_EQ(screen.row(1007), "");
  EXPECT_EQ(screen.row(1008), repeated("─", 78));
  EXPECT_EQ(screen.row(1009), "5000 new files, 5.0 kB in all.");
  EXPECT_EQ(screen.row(1010), "The newest 1000 are shown, and 4000 more files are new: see NEWFILES.TXT.");
  EXPECT_EQ(screen.row(1011), "");
  EXPECT_EQ(screen.terminal.cursor_row(), 1011);
  // The console's colours (ANSI numbers; high intensity as bold): the frame cyan, the title
  // light green, the date and the area yellow, a name light green, its size light red, its
  // description light grey.
  const struct {
    const char* what;
    int column, row, foreground;
    bool bold;
  } cells[] = {
      {"the frame", 1, 1, 6, false},  {"the title", 33, 2, 2, true},       {"the date", 29, 3, 3, true},
      {"the area", 4, 6, 3, true},    {"the area's rule", 20, 6, 6, false}, {"a name", 1, 7, 2, true},
      {"a size", 18, 7, 1, true},     {"a description", 23, 7, 7, false},  {"the totals", 1, 1009, 7, false},
  };
  for (const auto& c : cells) {
    const testkit::ScreenCell cell = screen.terminal.cell(c.column, c.row);
    EXPECT_EQ(cell.foreground, c.foreground) << c.what;
    EXPECT_EQ(cell.bold, c.bold) << c.what;
  }
}

TEST(WhatsNew, ASiteThatIsNoWebAddressIsRefusedBeforeAnythingIsRead) {
  Board board;
  for (const char* site : {"not a url", "javascript:alert(1)", "https://bbs.example/files.html#top",
                           "https://bbs.example/\"><script>"}) {
    SCOPED_TRACE(site);
    testkit::RunOptions options;
    options.cwd = board.dir.path();
    // No configuration file there: a run that read anything would say so.
    const testkit::RunResult r = testkit::run_program(
        VELDRIN_PATH, {"RUN.CFG", "--state=STATE.TXT", "--atom=NEW.ATOM", std::string("--site=") + site}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("veldrin: '--site=", 0), 0u) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(board.dir.path()));
  }
}

TEST(WhatsNew, ADamagedStateIsRefusedWithItsLineAndChangesNothing) {
  Board board;
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\n", "0\r\n");
  const struct {
    const char* what;
    std::string state;
    std::string err;
    std::string to_do = {};  // after "it is left as it is"
  } cases[] = {
      {"an unknown format line", "veldrin-state 9\nend 0\n",
       "STATE.TXT line 1: not a veldrin state of a version this one reads (\"veldrin-state 2\" expected)"},
      {"cut short", "veldrin-state 1\n-\tGAMES.DIR\tA.ZIP\t100\n",
       "STATE.TXT line 3: the file ends before its \"end\" line: it was cut short"},
      {"a line that does not parse", "veldrin-state 1\n-\tGAMES.DIR\tA.ZIP\n", "STATE.TXT line 2: not four fields apart by tabs"},
      {"a time in the future",
       "veldrin-state 1\n2026-12-03T00:00:01Z\tGAMES.DIR\tA.ZIP\t100\n2026-12-09T06:00:00Z\tGAMES.DIR\tB.ZIP\t1\nend 2\n",
       "STATE.TXT line 2: a time more than a day after the run's clock: the state's latest time is "
       "2026-12-09T06:00:00Z, the run's clock 2026-12-02T00:00:00Z",
       ": check the machine's clock and SOURCE_DATE_EPOCH; if they are right, remove STATE.TXT: the next run begins "
       "it anew, with nothing new that night"},
      {"empty", "", "STATE.TXT line 1: the file is empty, with no \"veldrin-state 2\" line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"OUT.TXT", "NEWFILES.TXT", "NEW.ATOM", "FILES.JSON"}) {
      testkit::write_file(board.dir / name, std::string("old ") + name);
    }
    testkit::write_file(board.dir / "STATE.TXT", c.state);
    auto before = e2e::snapshot(board.dir.path());
    before.erase("STATE.TXT.lock");
    for (const bool check : {false, true}) {
      const testkit::RunResult r = board.run(kNight1 + kDay, check ? std::vector<std::string>{"--check"}
                                                                   : std::vector<std::string>{});
      e2e::expect_clean_end(r);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, check ? "" : "Error reading state file.");
      EXPECT_EQ(r.err, "veldrin: " + c.err + "; it is left as it is" + c.to_do + "\n");
      auto after = e2e::snapshot(board.dir.path());
      after.erase("STATE.TXT.lock");
      EXPECT_EQ(after, before);
    }
  }
}

TEST(WhatsNew, AFailedRunLeavesTheStateByteForByte) {
  Board board;
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\narea UTILS Utilities\n", "0\r\n");
  ASSERT_EQ(board.run(kNight1).exit_code, 0);
  const std::string state = board.file("STATE.TXT");
  board.write("area GAMES Games\nfile A.ZIP 100 Alpha\nfile B.ZIP 1 Beta\narea UTILS Utilities\n", "0\r\n1\r\n");
  fs::remove(board.dir / "DATA/UTILS.DIR");
  const testkit::RunResult r = board.run(kNight1 + kDay);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(board.file("STATE.TXT"), state);
  EXPECT_EQ(board.file("NEWFILES.TXT"), "No file is new in the last 7 days.\r\n");  // night 1's
}

TEST(WhatsNew, TheNewOutputsNeedAState) {
  Board board;
  board.write("area GAMES Games\n", "0\r\n");
  const struct {
    std::string arg;
    std::string err;
  } cases[] = {
      {"--new=N.TXT", "veldrin: --new needs --state=PATH, where the first-seen times are kept; see 'veldrin --help'\n"},
      {"--atom=N.ATOM", "veldrin: --atom needs --state=PATH, where the first-seen times are kept; see 'veldrin --help'\n"},
      {"--bulletin=B.ANS",
       "veldrin: --bulletin needs --state=PATH, where the first-seen times are kept; see 'veldrin --help'\n"},
      {"--new-days=3", "veldrin: --new-days needs --state=PATH, where the first-seen times are kept; see 'veldrin --help'\n"},
  };
  for (const auto& c : cases) {
    testkit::RunOptions options;
    options.cwd = board.dir.path();
    const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"RUN.CFG", c.arg}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  testkit::RunOptions options;
  options.cwd = board.dir.path();
  for (const char* days : {"0", "3651", "7x", ""}) {
    const testkit::RunResult r =
        testkit::run_program(VELDRIN_PATH, {"RUN.CFG", "--state=S", std::string("--new-days=") + days}, options);
    EXPECT_EQ(r.exit_code, 1) << days;
  }
  EXPECT_EQ(e2e::snapshot(board.dir.path()).count("OUT.TXT"), 0u);
}


TEST(WhatsNew, TwoRunsOnOneStateTakeTurnsAndLoseNoUpdate) {
  Board board;
  board.write("area GAMES Games\nfile A.ZIP 1 A\narea UTILS Utilities\nfile U.ZIP 2 U\n", "0\r\n1\r\n");
  ASSERT_EQ(board.run(kNight1).exit_code, 0);
  // One run lists the games and one the utilities, each with a new file, at once: each must
  // read the state the other wrote, or one night's new file would be lost.
  board.write("area GAMES Games\nfile A.ZIP 1 A\nfile G.ZIP 3 G\narea UTILS Utilities\nfile U.ZIP 2 U\nfile V.ZIP 4 V\n",
              "0\r\n1\r\n");
  testkit::write_file(board.dir / "GAMES.CFG", board.dir.path() + "/DATA/\r\n" + board.dir.path() + "/G.TXT\r\n0\r\n");
  testkit::write_file(board.dir / "UTILS.CFG", board.dir.path() + "/DATA/\r\n" + board.dir.path() + "/U.TXT\r\n1\r\n");
  // While the state's lock is held elsewhere, a run waits for it.
  const int lock = ::open((board.dir / "STATE.TXT.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  testkit::Started games = testkit::start_program(
      "/usr/bin/env", {"SOURCE_DATE_EPOCH=" + std::to_string(kNight1 + kDay), VELDRIN_PATH, "GAMES.CFG", "--state=STATE.TXT"},
      board.dir.path());
  testkit::Started utils = testkit::start_program(
      "/usr/bin/env", {"SOURCE_DATE_EPOCH=" + std::to_string(kNight1 + kDay), VELDRIN_PATH, "UTILS.CFG", "--state=STATE.TXT"},
      board.dir.path());
  // Both are started and wait at the lock, as the kernel tells: not merely not done yet.
  const int waiting = testkit::wait_for_lock_waiters(board.dir / "STATE.TXT.lock", 2, 10000);
  ASSERT_EQ(waiting, 2);
  EXPECT_FALSE(fs::exists(board.dir / "G.TXT"));
  EXPECT_FALSE(fs::exists(board.dir / "U.TXT"));
  ::close(lock);
  EXPECT_EQ(testkit::wait_program(games), 0);
  EXPECT_EQ(testkit::wait_program(utils), 0);
  const std::string state = board.file("STATE.TXT");
  EXPECT_NE(state.find("2026-12-02T00:00:00Z\tGAMES.DIR\tG.ZIP\t3\n"), std::string::npos) << state;
  EXPECT_NE(state.find("2026-12-02T00:00:00Z\tUTILS.DIR\tV.ZIP\t4\n"), std::string::npos) << state;
  EXPECT_NE(state.find("end 4\n"), std::string::npos) << state;
}

}  // namespace
