// veldrin's web page as readers and checkers meet it: laid out by headless Chromium at a
// phone's and a desktop's width, read by the W3C checker (vnu) and by html5lib's strict
// parser; and what its command line may not give it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

// Taken from the source tree, so the tests run the layout_check.py that stands beside them and not
// a copy in the build folder.
const std::string kPageTools = std::string(SOURCE_DIR) + "/e2e/page";

// The first of `candidates` that is there and may be run, else "".
std::string first_there(const std::vector<std::string>& candidates) {
  // The order of the candidates is the order of preference. Empty strings are passed over because
  // on_path gives "" for a tool it did not find, which lets callers put its result straight into a
  // list.
  for (const std::string& c : candidates) {
    if (!c.empty() && ::access(c.c_str(), X_OK) == 0) return c;
  }
  return {};
}

// Builds one candidate for each entry of PATH and leaves the choice to first_there, so the first
// folder that has the program wins, as in a shell. The result is a full path, or "" when no folder
// has it.
std::string on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> candidates;
  const std::string dirs = path ? path : "/usr/bin:/bin";
  // Both ends of the loop are inclusive so that the last entry, which no colon follows, is taken
  // too. With "/a:/b" the first pass takes 0 to 2 and moves to 3. The second finds no colon, so
  // end is the length, 5, and start becomes 6, which ends the loop.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    candidates.push_back(dirs.substr(start, end - start) + "/" + name);
    start = end + 1;
  }
  return first_there(candidates);
}

// Debian's python3 first, which has Debian's python3-websocket and python3-html5lib.
std::string debian_python() { return first_there({"/usr/bin/python3", on_path("python3")}); }

bool python_has(const std::string& python, const char* module) {
  testkit::RunOptions options;
  return testkit::run_program(python, {"-c", std::string("import ") + module}, options).exit_code == 0;
}

// The test skips without a tool, unless CI asks that every tool be there.
#define REQUIRE(what, present)                                                          \
  if (!(present)) {                                                                     \
    if (std::getenv("TESTS_REQUIRE_TOOLS") != nullptr) FAIL() << "missing: " << (what); \
    GTEST_SKIP() << "not installed: " << (what);                                        \
  }

// Chromium in `chromium` and, in `python`, Debian's python3 with `modules` (as an import
// names them), which drive it; the test skips without them, `what` naming the modules.
#define REQUIRE_BROWSER(chromium, python, modules, what)                                               \
  const std::string chromium = first_there({on_path("chromium"), on_path("chromium-headless-shell")}); \
  const std::string python = debian_python();                                                          \
  REQUIRE("chromium", !chromium.empty());                                                              \
  REQUIRE(what, !python.empty() && python_has(python, modules))

// The same with python3-websocket alone, which most of the tests need.
#define REQUIRE_BROWSER_AND_WEBSOCKET(chromium, python) \
  REQUIRE_BROWSER(chromium, python, "websocket", "python3 with websocket (python3-websocket)")

// A file of an npm package installed (by tools/deps-vnu.sh) in the build folder or the source
// tree's tools/: its path, or "".
std::string npm_file(const std::string& path) {
  const std::string build = fs::canonical("/proc/self/exe").parent_path().parent_path().string();
  for (const std::string& root : {build, std::string(SOURCE_DIR) + "/tools"}) {
    if (fs::exists(root + "/node_modules/" + path)) return root + "/node_modules/" + path;
  }
  return {};
}

// The W3C checker: $VNU_JAR, a `vnu` command, or the jar of npm's vnu-jar package.
std::vector<std::string> vnu_command() {
  if (const std::string vnu = on_path("vnu"); !vnu.empty()) return {vnu};
  const std::string java = on_path("java");
  if (java.empty()) return {};
  if (const char* jar = std::getenv("VNU_JAR"); jar != nullptr && fs::exists(jar)) return {java, "-jar", jar};
  if (const std::string jar = npm_file("vnu-jar/build/dist/vnu.jar"); !jar.empty()) return {java, "-jar", jar};
  return {};
}

// Byte 0xCD is the double horizontal line of code page 437. One byte is one column, so n is both
// the length of the field and its width on the screen.
std::string cp437_rule(int n) { return std::string(static_cast<std::size_t>(n), '\xCD'); }

// A board made to break a narrow page: a 50-byte box-drawing rule, a URL and a run of
// digits as descriptions and extended lines, hostile markup, the largest sizes, an area
// name of one long word, and an empty area.
void make_board(const TempDir& dir) {
  // The order of these records gives the areas their numbers in LISTER.CFG, counted from 0: UTILS
  // is 0, EMPTY is 1 and GAMES is 2.
  testkit::write_file(dir / "DATA/FBASES.DAT",
                      testkit::area_record("Utilities " + cp437_rule(20), "UTILS") +
                          testkit::area_record("Leer", "EMPTY") +
                          testkit::area_record("Averyveryverylongareanamewithoutanybreak", "GAMES"));
  // The size comes to 8,388,480 bytes. The last argument picks the file's record in EXTENDED.DAT,
  // counted from 0, and 0xFFFFFFFF stands for a file without one.
  std::string big = testkit::file_record("PKZ204G.EXE", cp437_rule(50), 65535u * 128u, 0);
  big[78] = '\xFF';
  testkit::write_file(
      dir / "DATA/UTILS.DIR",
      testkit::file_record("", "", 0, 0xFFFFFFFF) + big +
          testkit::file_record("URL.TXT", "https://example.org/files/a/very/long/path/no/breaks", 1234567, 1) +
          testkit::file_record("DIGITS.TXT", "12345678901234567890123456789012345678901234567890", 999, 0xFFFFFFFF) +
          testkit::file_record("</td>&<b>", "</table><script>alert(1)</script>\"'", 1, 0xFFFFFFFF));
  // Each .DIR begins with a blank record that is not listed as a file. A .DIR with that record
  // alone is therefore an area with no files.
  testkit::write_file(dir / "DATA/EMPTY.DIR", testkit::file_record("", "", 0, 0xFFFFFFFF));
  testkit::write_file(dir / "DATA/GAMES.DIR", testkit::file_record("", "", 0, 0xFFFFFFFF) +
                                                  testkit::file_record("DOOM.ZIP", "Doom", 2345678, 2));
  // Three records, reached by the numbers 0, 1 and 2 in the file records. The box's top line is a
  // corner, 48 rule bytes and a corner, 50 bytes in all, with no blank where a line could break.
  testkit::write_file(dir / "DATA/EXTENDED.DAT",
                      testkit::extended_record({"\xC9" + cp437_rule(48) + "\xBB", "\xB3 boxed \xB3", "", ""}) +
                          testkit::extended_record({"see https://example.org/an/even/longer/address/go", "", "", ""}) +
                          testkit::extended_record({"99999999999999999999999999999999999999999999999999", "", "", ""}));
  // The first line is the data folder, the second the listing, and the rest are area numbers. The
  // page counts its areas from 1 in the order listed, so number 0 here becomes area-1 there.
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n0\r\n1\r\n2\r\n");
}

// The program runs inside the board's folder, so the relative names in the arguments and in
// LISTER.CFG all resolve there.
testkit::RunResult veldrin(const TempDir& dir, const std::vector<std::string>& args) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  return testkit::run_program(VELDRIN_PATH, args, options);
}

// A board of three areas: the first of `big` files F00001.ZIP, F00002.ZIP, ..., a third of
// them with an extended line; "Small" of three files; and an empty one.
void make_big_board(const TempDir& dir, int big) {
  testkit::write_file(dir / "DATA/FBASES.DAT", testkit::area_record("Big", "BIG") +
                                                   testkit::area_record("Small", "SMALL") +
                                                   testkit::area_record("Empty", "EMPTY"));
  std::string files = testkit::file_record("", "", 0, 0xFFFFFFFF);
  for (int i = 1; i <= big; ++i) {
    // Five padded digits make a name of 10 characters, which fits with its end mark. The padding
    // also keeps the names unique and of one length for any `big` up to 99999.
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    // The size is 100 times the number. F00003.ZIP has 300 bytes and points to extended record 0,
    // which every third file shares, while F00004.ZIP points to none.
    files += testkit::file_record(name, "file number " + std::to_string(i), static_cast<std::uint32_t>(i) * 100u,
                                  i % 3 == 0 ? 0 : 0xFFFFFFFF);
  }
  testkit::write_file(dir / "DATA/BIG.DIR", files);
  testkit::write_file(dir / "DATA/SMALL.DIR", testkit::file_record("", "", 0, 0xFFFFFFFF) +
                                                  testkit::file_record("S1.ZIP", "one", 1, 0xFFFFFFFF) +
                                                  testkit::file_record("S2.ZIP", "two", 2, 0xFFFFFFFF) +
                                                  testkit::file_record("S3.ZIP", "three", 3, 0xFFFFFFFF));
  testkit::write_file(dir / "DATA/EMPTY.DIR", testkit::file_record("", "", 0, 0xFFFFFFFF));
  testkit::write_file(dir / "DATA/EXTENDED.DAT", testkit::extended_record({"an extended line", "", "", ""}));
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n0\r\n1\r\n2\r\n");
}

// The names of the files in `folder`, in byte order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so without the sort the comparisons with fixed lists
  // could fail by chance.
  std::sort(names.begin(), names.end());
  return names;
}

std::string make_demo(const TempDir& dir);

TEST(Page, EveryCellFitsFromAPhoneToTheDesktop) {
  REQUIRE_BROWSER_AND_WEBSOCKET(chromium, python);
  TempDir dir;
  make_board(dir);
  ASSERT_EQ(veldrin(dir, {"--html=files.html", "LISTER.CFG"}).exit_code, 0);

  // The screenshots stay in the build folder beside this test, for a person or CI to look at.
  const fs::path shots = fs::canonical("/proc/self/exe").parent_path() / "page-screenshots";
  fs::create_directories(shots);
  testkit::RunOptions options;
  options.timeout_seconds = 180;
  const testkit::RunResult r = testkit::run_program(
      python, {kPageTools + "/layout_check.py", chromium, dir / "files.html", shots.string(), "320", "390", "1366"},
      options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "320 row: blocks\n390 row: blocks\n1366 row: table\n");
  // The demo's page too, its screenshots under the name demo-WIDTH.png.
  TempDir demo;
  const fs::path demo_page = fs::path(make_demo(demo)).replace_filename("demo.html");
  fs::copy_file(demo / "WWW/files.html", demo_page);
  const testkit::RunResult d = testkit::run_program(
      python, {kPageTools + "/layout_check.py", chromium, demo_page.string(), shots.string(), "320", "390", "1366"},
      options);
  ASSERT_EQ(d.exit_code, 0) << d.err;
  EXPECT_EQ(d.out, "320 row: blocks\n390 row: blocks\n1366 row: table\n");
  for (const char* width : {"320", "390", "1366"}) {
    EXPECT_GT(fs::file_size(shots / (std::string("files-") + width + ".png")), 1000u) << width;
    EXPECT_GT(fs::file_size(shots / (std::string("demo-") + width + ".png")), 1000u) << width;
  }
}

TEST(Page, TheCheckerAndAStrictParserFindNoError) {
  const std::vector<std::string> vnu = vnu_command();
  const std::string python = debian_python();
  REQUIRE("vnu (java and npm's vnu-jar, or VNU_JAR)", !vnu.empty());
  REQUIRE("python3 with html5lib (python3-html5lib)", !python.empty() && python_has(python, "html5lib"));
  TempDir dir;
  make_board(dir);
  // The title carries a two-byte UTF-8 letter, angle brackets, an ampersand and quotation marks,
  // each of which would upset a checker if it reached the page wrongly encoded or unescaped. The
  // JSON output is asked for so that the page also has a link to check.
  ASSERT_EQ(
      veldrin(dir, {"--html=files.html", "--json=F.JSON", "--title=<T\xC3\xBCtel> & \"x\"", "LISTER.CFG"}).exit_code,
      0);

  testkit::RunOptions options;
  options.timeout_seconds = 120;
  // Drops the program and keeps what must precede the options: "-jar" and the jar's path for java,
  // nothing for a plain vnu command.
  std::vector<std::string> args(vnu.begin() + 1, vnu.end());
  for (const char* a : {"--errors-only", "--also-check-css"}) args.push_back(a);
  args.push_back(dir / "files.html");
  const testkit::RunResult checked = testkit::run_program(vnu[0], args, options);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");

  // Strict mode raises an exception at the first parse error, which becomes the exit code. The
  // page is opened as bytes, so the parser has to work out the encoding from the page, as a
  // browser does.
  const testkit::RunResult parsed = testkit::run_program(
      python,
      {"-c", "import sys, html5lib; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb'))",
       dir / "files.html"},
      options);
  EXPECT_EQ(parsed.exit_code, 0) << parsed.err;
}

// Every href="#..." of `page` and every id="..." in it.
std::vector<std::string> all_between(const std::string& page, const std::string& start, const std::string& end) {
  std::vector<std::string> out;
  // Gives the text between each `start` and the next `end`: for `<a href="#area-1">`, with the
  // start `<a href="#` and the end `">`, that is area-1. The search goes on one byte after the
  // last start, and a start with no end after it gives the rest of the page.
  for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    const std::size_t from = at + start.size();
    out.push_back(page.substr(from, page.find(end, from) - from));
  }
  return out;
}

TEST(Page, TheIndexComesFirstAndEachOfItsLinksLeadsToItsArea) {
  TempDir dir;
  make_board(dir);
  // The second area is left out: its link still leads to a section that says so.
  fs::remove(dir / "DATA/EMPTY.DIR");
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n0\r\n-1\r\n1\r\n9\r\n2\r\n\r\n0\r\n");
  const testkit::RunResult r = veldrin(dir, {"--html=files.html", "--keep-going", "LISTER.CFG"});
  ASSERT_EQ(r.exit_code, 3) << r.err;
  const std::string page = *testkit::read_file(dir / "files.html");
  const std::size_t nav = page.find("<nav id=\"index\"");
  ASSERT_NE(nav, std::string::npos);
  EXPECT_LT(nav, page.find("<section"));
  EXPECT_LT(page.find("</header>"), nav);
  const std::string index = page.substr(nav, page.find("</nav>", nav) - nav);
  // Each section's anchor is its area's number, whichever areas are listed.
  EXPECT_EQ(all_between(index, "<a href=\"#", "\">"), (std::vector<std::string>{"area-0", "area-1", "area-2"}));
  EXPECT_EQ(all_between(page, "<section class=\"", "\">"),
            (std::vector<std::string>{"area\" id=\"area-0", "area left-out\" id=\"area-1", "area\" id=\"area-2"}));
  const std::size_t left_out = page.find("id=\"area-1\"");
  EXPECT_EQ(page.substr(left_out, page.find("</section>", left_out) - left_out),
            "id=\"area-1\">\n<h2>Leer</h2>\n<p>Not listed in this run: its files could not be read.</p>\n"
            "<a class=\"top\" href=\"#index\">Back to the index</a>\n");
  EXPECT_NE(page.find("<span class=\"areas\">2</span> area(s)"), std::string::npos);  // the two listed
}

TEST(PageSet, ABigAreaIsSplitAndTheNextRunLeavesNoStalePage) {
  TempDir dir;
  make_big_board(dir, 12000);
  const fs::path www = fs::path(dir.path()) / "www";
  fs::create_directories(www);
  // Files of the sysop's in the folder, one named like a page but not as the set names them.
  for (const char* name : {"keep.txt", "area-01.html"}) testkit::write_file((www / name).string(), "mine");
  const testkit::RunResult first = veldrin(dir, {"--html-pages=www", "LISTER.CFG"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(names_in(www), (std::vector<std::string>{".veldrin-pages", "area-0-2.html", "area-0-3.html", "area-0.html",
                                                     "area-01.html", "area-1.html", "area-2.html", "index.html",
                                                     "keep.txt"}));

  // Every file in exactly one page, no page of more than 5,000 rows, every link to a page there.
  std::map<std::string, int> seen;
  for (const std::string& name : names_in(www)) {
    if (!name.ends_with(".html") || name == "area-01.html") continue;
    const std::string page = *testkit::read_file((www / name).string());
    const std::vector<std::string> rows = all_between(page, "class=\"file\"><td class=\"name\">", "</td>");
    EXPECT_LE(rows.size(), 5000u) << name;
    for (const std::string& row : rows) ++seen[row];
    for (const std::string& href : all_between(page, "href=\"", "\"")) {
      EXPECT_TRUE(fs::exists(www / href)) << name << " links " << href;
    }
  }
  EXPECT_EQ(seen.size(), 12003u);
  EXPECT_EQ(seen["F00001.ZIP"] + seen["F05000.ZIP"] + seen["F05001.ZIP"] + seen["F12000.ZIP"] + seen["S3.ZIP"], 5);
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  // Each part says which of how many it is, the first too; an area of one page has no parts.
  const std::string second_part = *testkit::read_file(dir / "www/area-0-2.html");
  EXPECT_NE(second_part.find("<a rel=\"prev\" href=\"area-0.html\">"), std::string::npos);
  EXPECT_NE(second_part.find("<a rel=\"next\" href=\"area-0-3.html\">"), std::string::npos);
  const std::pair<const char*, std::vector<std::string>> parts[] = {
      {"area-0.html", {"Part 1 of 3"}}, {"area-0-2.html", {"Part 2 of 3"}}, {"area-0-3.html", {"Part 3 of 3"}}, {"area-1.html", {}}};
  for (const auto& [page, says] : parts) {
    EXPECT_EQ(all_between(*testkit::read_file(www / page), "<p class=\"part\">", "</p>"), says) << page;
  }
  // The index links every part of the big area.
  const std::string index = *testkit::read_file(dir / "www/index.html");
  EXPECT_EQ(all_between(index, "href=\"area-0", "\""), (std::vector<std::string>{".html", ".html", "-2.html", "-3.html"}));
  EXPECT_NE(index.find("</ul></td><td class=\"count\">12000</td>"), std::string::npos);
  EXPECT_NE(index.find("<span class=\"files\">12003</span> file(s), <span class=\"areas\">3</span> area(s)"),
            std::string::npos);

  // Fewer areas: the big area's pages and the third area's go; the sysop's files stay.
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n1\r\n");
  const testkit::RunResult second = veldrin(dir, {"--html-pages=www", "LISTER.CFG"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(names_in(www),
            (std::vector<std::string>{".veldrin-pages", "area-01.html", "area-1.html", "index.html", "keep.txt"}));
  EXPECT_NE(testkit::read_file(dir / "www/area-1.html")->find("<td class=\"name\">S3.ZIP</td>"), std::string::npos);
  EXPECT_EQ(testkit::read_file(dir / "www/index.html")->find("Big"), std::string::npos);
}

TEST(PageSet, AFolderMissingOrAPageThatIsAnInputReplacesNothing) {
  TempDir dir;
  make_big_board(dir, 3);
  const testkit::RunResult missing = veldrin(dir, {"--html-pages=nowhere", "LISTER.CFG"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "Error opening output file.");
  // The listing was to go to a folder that does exist, yet it is not written either: one output
  // that cannot be made holds back the others.
  EXPECT_FALSE(fs::exists(dir / "ALLFILES.TXT"));

  // A page that is a link to FBASES.DAT: the run ends before any output takes its place.
  fs::create_directories(dir / "www");
  testkit::write_file(dir / "ALLFILES.TXT", "old");
  // The board has three areas, so area-2.html is a page this run would write. Writing through the
  // link would destroy the list of areas being read.
  fs::create_symlink(dir / "DATA/FBASES.DAT", dir / "www/area-2.html");
  const auto before = e2e::snapshot(dir.path());
  const testkit::RunResult input = veldrin(dir, {"--html-pages=www", "LISTER.CFG"});
  EXPECT_EQ(input.exit_code, 1);
  EXPECT_EQ(input.out, "Error opening output file.");
  // The message on standard output is the same for any output, so standard error has to say which
  // page was refused.
  EXPECT_NE(input.err.find("area-2.html"), std::string::npos) << input.err;
  EXPECT_EQ(e2e::snapshot(dir.path()), before);
}

TEST(PageSet, EveryPageFitsAndPassesTheCheckerAndTheStrictParser) {
  REQUIRE_BROWSER(chromium, python, "websocket, html5lib", "python3 with websocket and html5lib");
  const std::vector<std::string> vnu = vnu_command();
  REQUIRE("vnu (java and npm's vnu-jar, or VNU_JAR)", !vnu.empty());
  TempDir dir;
  make_big_board(dir, 5001);
  ASSERT_EQ(veldrin(dir, {"--html-pages=.", "--json=F.JSON", "--title=<Files> & more", "LISTER.CFG"}).exit_code, 0);
  const std::vector<std::string> pages = {"index.html", "area-0.html", "area-0-2.html", "area-1.html", "area-2.html"};
  for (const std::string& name : pages) ASSERT_TRUE(fs::exists(dir / name)) << name;

  testkit::RunOptions options;
  options.timeout_seconds = 180;
  std::vector<std::string> args(vnu.begin() + 1, vnu.end());
  for (const char* a : {"--errors-only", "--also-check-css"}) args.push_back(a);
  for (const std::string& name : pages) args.push_back(dir / name);
  const testkit::RunResult checked = testkit::run_program(vnu[0], args, options);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");
  for (const std::string& name : pages) {
    const testkit::RunResult parsed = testkit::run_program(
        python,
        {"-c", "import sys, html5lib; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb'))", dir / name},
        options);
    EXPECT_EQ(parsed.exit_code, 0) << name << ": " << parsed.err;
  }

  const fs::path shots = fs::canonical("/proc/self/exe").parent_path() / "page-screenshots";
  fs::create_directories(shots);
  for (const auto& [name, want] : std::vector<std::pair<std::string, std::string>>{
           {"index.html", "320 row: none\n390 row: none\n1366 row: none\n"},
           {"area-0.html", "320 row: blocks\n390 row: blocks\n1366 row: table\n"},
           {"area-0-2.html", "320 row: blocks\n390 row: blocks\n1366 row: table\n"}}) {
    const testkit::RunResult r = testkit::run_program(
        python, {kPageTools + "/layout_check.py", chromium, dir / name, shots.string(), "320", "390", "1366"}, options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, want) << name;
  }
}

TEST(Page, ATitleOfBlanksIsTheDefaultAndOneNotUtf8IsRefused) {
  TempDir dir;
  make_board(dir);
  // Space, tab, space: a title that is given but has nothing to show counts as no title at all.
  ASSERT_EQ(veldrin(dir, {"--html=files.html", "--title= \t ", "LISTER.CFG"}).exit_code, 0);
  EXPECT_NE(testkit::read_file(dir / "files.html")->find("<title>File listing</title>"), std::string::npos);

  // Four ways to break UTF-8: a Latin-1 letter, which opens a three-byte sequence that never
  // comes; a lead byte with nothing after it; an encoded surrogate, U+D800; and the five-byte
  // form, which UTF-8 does not allow.
  for (const char* title : {"caf\xE9", "\xC3", "\xED\xA0\x80", "ok \xF8\x88\x80\x80\x80"}) {
    TempDir clean;
    make_board(clean);
    const auto before = e2e::snapshot(clean.path());
    const testkit::RunResult r = veldrin(clean, {"--html=files.html", std::string("--title=") + title, "LISTER.CFG"});
    EXPECT_EQ(r.exit_code, 1) << title;
    EXPECT_NE(r.err.find("not UTF-8"), std::string::npos) << r.err;
    EXPECT_EQ(e2e::snapshot(clean.path()), before) << title;  // nothing written, not the listing either
  }
}

TEST(Page, ItLinksTheRunsOtherOutputsThatABrowserShowsInItsFolder) {
  TempDir dir;
  make_board(dir);
  fs::create_directories(dir / "www/dl");
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nwww/dl/ALL FILES.TXT\r\n0\r\n");
  ASSERT_EQ(veldrin(dir, {"--html=www/files.html", "--json=www/F.JSON", "--utf8=www/dl/all files (utf8).txt",
                          "--state=www/S.TXT", "--new=www/NEWFILES.TXT", "--atom=www/new.atom", "LISTER.CFG"})
                .exit_code,
            0);
  const std::string page = *testkit::read_file(dir / "www/files.html");
  // The code page 437 listing and NEWFILES are the BBS's: a browser shows them garbled.
  EXPECT_NE(page.find("<ul class=\"outputs\">\n<li><a href=\"F.JSON\">JSON</a></li>\n"
                      "<li><a href=\"dl/all%20files%20%28utf8%29.txt\">The listing (UTF-8)</a></li>\n"
                      "<li><a href=\"new.atom\">New files (Atom feed)</a></li>\n</ul>"),
            std::string::npos)
      << page.substr(0, 2000);
  EXPECT_TRUE(fs::exists(dir / "www/dl/ALL FILES.TXT"));
  EXPECT_TRUE(fs::exists(dir / "www/NEWFILES.TXT"));

  ASSERT_EQ(veldrin(dir, {"--html=www/files.html", "--utf8=elsewhere.txt", "LISTER.CFG"}).exit_code, 0);
  EXPECT_EQ(testkit::read_file(dir / "www/files.html")->find("elsewhere"), std::string::npos);  // not under its folder
}

// The demo's board (make demo): the sample BBS, a baseline run, an upload, and a run an hour
// later with every output the demo writes beside the page, and download links. Its page.
std::string make_demo(const TempDir& dir) {
  for (const std::string_view name : testkit::kSampleDataFiles) {
    fs::create_directories(dir / "BBS/DATA");
    fs::copy_file(std::string(SOURCE_DIR) + "/examples/BBS/DATA/" + std::string(name), dir / ("BBS/DATA/" + std::string(name)));
  }
  fs::create_directories(dir / "WWW");
  fs::copy_file(std::string(SOURCE_DIR) + "/examples/LISTER.CFG", dir / "LISTER.CFG");
  const std::vector<std::string> args = {"LISTER.CFG", "--state=WWW/STATE.TXT", "--new=WWW/NEWFILES.TXT",
                                         "--atom=WWW/new.atom", "--json=WWW/files.json", "--html=WWW/files.html",
                                         "--utf8=WWW/allfiles.txt", "--download=https://bbs.example/files/{dir}/{name}"};
  for (const char* epoch : {"1798761600", "1798765200"}) {
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env = {"DOS_DRIVE_C=" + dir.path(), std::string("SOURCE_DATE_EPOCH=") + epoch};
    const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, args, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (std::string_view(epoch) == "1798761600") {
      testkit::RunOptions upload;
      const std::string tool = std::string(SOURCE_DIR) + "/tools/demo-upload.sh";
      EXPECT_EQ(testkit::run_program(tool, {dir / "BBS/DATA/GAMES.DIR"}, upload).exit_code, 0);
    }
  }
  return dir / "WWW/files.html";
}

// axe-core's script from npm, or "".
std::string axe_script() { return npm_file("axe-core/axe.min.js"); }

testkit::RunResult visitor_check(const std::string& python, const std::vector<std::string>& args) {
  testkit::RunOptions options;
  options.timeout_seconds = 300;
  std::vector<std::string> all = {kPageTools + "/visitor_check.py"};
  all.insert(all.end(), args.begin(), args.end());
  return testkit::run_program(python, all, options);
}

TEST(PageSet, AnAreaThatEndsEarlierThanItsRecordsPromisedStillHasEveryPartItAnnounced) {
  REQUIRE_TOOL(strace, "strace");
  TempDir dir;
  make_big_board(dir, 5001);  // two parts
  fs::create_directories(dir / "www");
  // The 11th read of the big area's .DIR file fails: with --keep-going its section ends at
  // the 10 files read.
  testkit::RunOptions options;
  options.cwd = dir.path();
  // LeakSanitizer cannot look at a program that strace traces; the rest of ASan can.
  options.env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
  const testkit::RunResult r = testkit::run_program(
      strace, {"-f", "-qq", "-o", "/dev/null", "-P", dir / "DATA/BIG.DIR", "-e", "trace=pread64", "-e",
               "inject=pread64:error=EIO:when=11", VELDRIN_PATH, "--html-pages=www", "--keep-going", "LISTER.CFG"},
      options);
  ASSERT_EQ(r.exit_code, 3) << r.err;
  const std::string first = *testkit::read_file(dir / "www/area-0.html");
  const std::string second = *testkit::read_file(dir / "www/area-0-2.html");
  EXPECT_EQ(all_between(first, "<td class=\"name\">", "</td>").size(), 10u);
  EXPECT_NE(first.find("<p class=\"part\">Part 1 of 2</p>"), std::string::npos);
  EXPECT_NE(first.find("<a rel=\"next\" href=\"area-0-2.html\">"), std::string::npos);
  EXPECT_EQ(first.find("<tfoot>"), std::string::npos);
  EXPECT_NE(second.find("<p class=\"part\">Part 2 of 2</p>"), std::string::npos);
  EXPECT_NE(second.find("<td colspan=\"3\">No more files in this area</td>"), std::string::npos);
  EXPECT_NE(second.find("<td class=\"files\">10 file(s)</td>"), std::string::npos);
  EXPECT_NE(testkit::read_file(dir / "www/index.html")->find("<a href=\"area-0-2.html\""), std::string::npos);
}

TEST(Page, AxeFindsNoViolationOnThePageTheIndexOrAPartAtAnyWidthOrScheme) {
  REQUIRE_BROWSER_AND_WEBSOCKET(chromium, python);
  const std::string axe = axe_script();
  REQUIRE("axe-core (tools/deps-vnu.sh)", !axe.empty());
  TempDir demo;
  const std::string page = make_demo(demo);
  TempDir set;
  make_big_board(set, 5001);
  const std::vector<std::string> args = {"--html-pages=.", "--state=S.TXT", "--download=ftp://bbs.example/{area}/{name}",
                                         "LISTER.CFG"};
  ASSERT_EQ(veldrin(set, args).exit_code, 0);
  testkit::write_file(set / "DATA/SMALL.DIR", *testkit::read_file(set / "DATA/SMALL.DIR") +
                                                  testkit::file_record("S4.ZIP", "four", 4, 0xFFFFFFFF));
  ASSERT_EQ(veldrin(set, args).exit_code, 0);  // S4.ZIP new on the index
  EXPECT_NE(testkit::read_file(set / "area-0-2.html")->find("<a href=\"ftp://bbs.example/0/F05001.ZIP\">"),
            std::string::npos);

  const testkit::RunResult r = visitor_check(python, {"axe", chromium, axe, page, set / "index.html", set / "area-0-2.html"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Page, WhatIsReadAndTabbedInOrderIsWhatIsShownInOrder) {
  REQUIRE_BROWSER_AND_WEBSOCKET(chromium, python);
  TempDir demo;
  const std::string page = make_demo(demo);
  for (const char* width : {"1366", "320"}) {
    const testkit::RunResult r = visitor_check(python, {"order", chromium, page, width});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The blocks, the new files and the totals last, where they are shown.
    EXPECT_EQ(r.out.substr(0, r.out.find("\na ") + 1),
              "header\nnav#index\nmain\nsection.area#area-0\nsection.area#area-1\nsection.area#area-2\n"
              "section.new-files#new-files\np.grand-total#totals\n")
        << width;
    EXPECT_EQ(r.out.find("out of order"), std::string::npos) << width << "\n" << r.out;
    // Tab meets the header's links, the search, the index, then each area's files.
    EXPECT_NE(r.out.find("a #new-files\na #totals\na files.json\na allfiles.txt\na new.atom\ninput find\n"
                         "a #area-0\na #area-1\na #area-2\na https://bbs.example/files/GAMES/DOOM1.ZIP\n"),
              std::string::npos)
        << width << "\n" << r.out;
  }
}

TEST(Page, PrintedTheGrandTotalStaysWithTheLastSectionAndNoLinkPrintsAsABareWord) {
  REQUIRE_BROWSER_AND_WEBSOCKET(chromium, python);
  REQUIRE("pdftotext (poppler-utils)", !on_path("pdftotext").empty());
  TempDir demo;
  TempDir big;
  make_big_board(big, 400);
  // The big area last, over many sheets, and nothing between its rows and the grand total.
  testkit::write_file(big / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n1\r\n2\r\n0\r\n");
  ASSERT_EQ(veldrin(big, {"--html=files.html", "LISTER.CFG"}).exit_code, 0);
  const struct {
    std::string page;
    std::string before_total;  // how the last section's last line begins
  } cases[] = {{make_demo(demo), "New in each area: "}, {big / "files.html", "Totals "}};
  for (const auto& c : cases) {
    const testkit::RunResult r = visitor_check(python, {"print", chromium, c.page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string paper : {"A4", "Letter"}) {
      SCOPED_TRACE(c.page + " on " + paper);
      const std::size_t from = r.out.find(paper + " sheet 1\n");
      ASSERT_NE(from, std::string::npos) << r.out;
      const std::size_t end = paper == "A4" ? r.out.find("Letter sheet 1\n") : r.out.size();
      const std::string sheets = r.out.substr(from, end - from);
      const std::size_t total = sheets.find("\nAll areas: ");
      ASSERT_NE(total, std::string::npos) << sheets;
      const std::size_t line_before = sheets.rfind('\n', total - 1) + 1;
      EXPECT_TRUE(sheets.compare(line_before, c.before_total.size(), c.before_total) == 0) << sheets.substr(line_before);
      // Each section's totals once, under its rows, not at the foot of every sheet.
      EXPECT_EQ(all_between(sheets, "\nTotals ", "\n").size(), 3u) << sheets;
      for (const char* link : {"Index of the areas", "Back to the index", "Totals of all areas", "New files (Atom feed)",
                               "The listing (UTF-8)", "JSON", "Find a file"}) {
        EXPECT_EQ(sheets.find(link), std::string::npos) << link;
      }
    }
  }
}

TEST(Page, TheSearchBoxShowsTheRowsThatMatchAndThePageIsWholeWithoutScripts) {
  REQUIRE_BROWSER_AND_WEBSOCKET(chromium, python);
  TempDir dir;
  make_big_board(dir, 10000);
  fs::create_directories(dir / "www");
  ASSERT_EQ(veldrin(dir, {"--html=files.html", "--html-pages=www", "LISTER.CFG"}).exit_code, 0);
  // The policy lets the page's script run by its hash alone: a search that works shows it.
  const std::string page = *testkit::read_file(dir / "files.html");
  EXPECT_EQ(page.find("unsafe-inline'; script-src 'sha256-"), page.find("unsafe-inline"));

  const struct {
    std::string page;
    std::string typed;
    std::string want;
  } cases[] = {
      {dir / "files.html", "f09990",
       "typed: box shown, 1 of 10003 rows shown (F09990.ZIP), sections area-0, says \"1 of 10003 match\"\n"
       "cleared: box shown, 10003 of 10003 rows shown (...), sections area-0,area-1,area-2, says \"\"\n"
       "no scripts: box hidden, 10003 of 10003 rows shown (...), sections area-0,area-1,area-2, says \"\"\n"},
      // Every word, in any case, in the name or the description; a page of a set searches itself.
      {dir / "www/area-0-2.html", "9998 NUMBER",
       "typed: box shown, 1 of 5000 rows shown (F09998.ZIP), sections area-0, says \"1 of 5000 match\"\n"
       "cleared: box shown, 5000 of 5000 rows shown (...), sections area-0, says \"\"\n"
       "no scripts: box hidden, 5000 of 5000 rows shown (...), sections area-0, says \"\"\n"},
  };
  for (const auto& c : cases) {
    const testkit::RunResult r = visitor_check(python, {"search", chromium, c.page, c.typed});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.want) << c.page;
  }
}

}  // namespace
