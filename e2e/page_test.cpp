// veldrin's web page as readers and checkers meet it: laid out by headless Chromium at a
// phone's and a desktop's width, read by the W3C checker (vnu) and by html5lib's strict
// parser; and what its command line may not give it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

const std::string kPageTools = std::string(SOURCE_DIR) + "/e2e/page";

// The first of `candidates` that is there and may be run, else "".
std::string first_there(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    if (!c.empty() && ::access(c.c_str(), X_OK) == 0) return c;
  }
  return {};
}

std::string on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> candidates;
  const std::string dirs = path ? path : "/usr/bin:/bin";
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
#define REQUIRE(what, present)                                                                  \
  if (!(present)) {                                                                             \
    if (std::getenv("TESTS_REQUIRE_TOOLS") != nullptr) FAIL() << "missing: " << (what);         \
    GTEST_SKIP() << "not installed: " << (what);                                                \
  }

// The W3C checker: $VNU_JAR, a `vnu` command, or the jar of npm's vnu-jar package installed
// in the build folder or the source tree's tools/.
std::vector<std::string> vnu_command() {
  if (const std::string vnu = on_path("vnu"); !vnu.empty()) return {vnu};
  const std::string java = on_path("java");
  if (java.empty()) return {};
  std::vector<std::string> jars;
  if (const char* jar = std::getenv("VNU_JAR")) jars.push_back(jar);
  const std::string build = fs::canonical("/proc/self/exe").parent_path().parent_path().string();
  for (const std::string& root : {build, std::string(SOURCE_DIR) + "/tools"}) {
    jars.push_back(root + "/node_modules/vnu-jar/build/dist/vnu.jar");
  }
  for (const std::string& jar : jars) {
    if (fs::exists(jar)) return {java, "-jar", jar};
  }
  return {};
}

std::string cp437_rule(int n) { return std::string(static_cast<std::size_t>(n), '\xCD'); }

// A board made to break a narrow page: a 50-byte box-drawing rule, a URL and a run of
// digits as descriptions and extended lines, hostile markup, the largest sizes, an area
// name of one long word, and an empty area.
void make_board(const TempDir& dir) {
  testkit::write_file(dir / "DATA/FBASES.DAT",
                      testkit::area_record("Utilities " + cp437_rule(20), "UTILS") +
                          testkit::area_record("Leer", "EMPTY") +
                          testkit::area_record("Averyveryverylongareanamewithoutanybreak", "GAMES"));
  std::string big = testkit::file_record("PKZ204G.EXE", cp437_rule(50), 65535u * 128u, 0);
  big[78] = '\xFF';
  testkit::write_file(
      dir / "DATA/UTILS.DIR",
      testkit::file_record("", "", 0, 0xFFFFFFFF) + big +
          testkit::file_record("URL.TXT", "https://example.org/files/a/very/long/path/no/breaks", 1234567, 1) +
          testkit::file_record("DIGITS.TXT", "12345678901234567890123456789012345678901234567890", 999, 0xFFFFFFFF) +
          testkit::file_record("</td>&<b>", "</table><script>alert(1)</script>\"'", 1, 0xFFFFFFFF));
  testkit::write_file(dir / "DATA/EMPTY.DIR", testkit::file_record("", "", 0, 0xFFFFFFFF));
  testkit::write_file(dir / "DATA/GAMES.DIR",
                      testkit::file_record("", "", 0, 0xFFFFFFFF) + testkit::file_record("DOOM.ZIP", "Doom", 2345678, 2));
  testkit::write_file(
      dir / "DATA/EXTENDED.DAT",
      testkit::extended_record({"\xC9" + cp437_rule(48) + "\xBB", "\xB3 boxed \xB3", "", ""}) +
          testkit::extended_record({"see https://example.org/an/even/longer/address/go", "", "", ""}) +
          testkit::extended_record({"99999999999999999999999999999999999999999999999999", "", "", ""}));
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n0\r\n1\r\n2\r\n");
}

testkit::RunResult veldrin(const TempDir& dir, const std::vector<std::string>& args) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  return testkit::run_program(VELDRIN_PATH, args, options);
}

TEST(Page, EveryCellFitsFromAPhoneToTheDesktop) {
  const std::string chromium = first_there({on_path("chromium"), on_path("chromium-headless-shell")});
  const std::string python = debian_python();
  REQUIRE("chromium", !chromium.empty());
  REQUIRE("python3 with websocket (python3-websocket)", !python.empty() && python_has(python, "websocket"));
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
  for (const char* width : {"320", "390", "1366"}) {
    EXPECT_GT(fs::file_size(shots / (std::string("page-") + width + ".png")), 1000u) << width;
  }
}

TEST(Page, TheCheckerAndAStrictParserFindNoError) {
  const std::vector<std::string> vnu = vnu_command();
  const std::string python = debian_python();
  REQUIRE("vnu (java and npm's vnu-jar, or VNU_JAR)", !vnu.empty());
  REQUIRE("python3 with html5lib (python3-html5lib)", !python.empty() && python_has(python, "html5lib"));
  TempDir dir;
  make_board(dir);
  ASSERT_EQ(veldrin(dir, {"--html=files.html", "--json=F.JSON", "--title=<T\xC3\xBCtel> & \"x\"", "LISTER.CFG"})
                .exit_code,
            0);

  testkit::RunOptions options;
  options.timeout_seconds = 120;
  std::vector<std::string> args(vnu.begin() + 1, vnu.end());
  for (const char* a : {"--errors-only", "--also-check-css"}) args.push_back(a);
  args.push_back(dir / "files.html");
  const testkit::RunResult checked = testkit::run_program(vnu[0], args, options);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");

  const testkit::RunResult parsed = testkit::run_program(
      python,
      {"-c", "import sys, html5lib; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb'))", dir / "files.html"},
      options);
  EXPECT_EQ(parsed.exit_code, 0) << parsed.err;
}

// Every href="#..." of `page` and every id="..." in it.
std::vector<std::string> all_between(const std::string& page, const std::string& start, const std::string& end) {
  std::vector<std::string> out;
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
  EXPECT_EQ(all_between(index, "<a href=\"#", "\">"), (std::vector<std::string>{"area-1", "area-2", "area-3"}));
  EXPECT_EQ(all_between(page, "<section class=\"", "\">"),
            (std::vector<std::string>{"area\" id=\"area-1", "area left-out\" id=\"area-2", "area\" id=\"area-3"}));
  const std::size_t left_out = page.find("id=\"area-2\"");
  EXPECT_EQ(page.substr(left_out, page.find("</section>", left_out) - left_out),
            "id=\"area-2\">\n<h2>Leer</h2>\n<p>Not listed in this run: its files could not be read.</p>\n"
            "<a class=\"top\" href=\"#index\">Back to the index</a>\n");
  EXPECT_NE(page.find("<span class=\"areas\">2</span> area(s)"), std::string::npos);  // the two listed
}

TEST(Page, ATitleOfBlanksIsTheDefaultAndOneNotUtf8IsRefused) {
  TempDir dir;
  make_board(dir);
  ASSERT_EQ(veldrin(dir, {"--html=files.html", "--title= \t ", "LISTER.CFG"}).exit_code, 0);
  EXPECT_NE(testkit::read_file(dir / "files.html")->find("<title>File listing</title>"), std::string::npos);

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

TEST(Page, ItLinksTheRunsOtherOutputsInItsFolder) {
  TempDir dir;
  make_board(dir);
  fs::create_directories(dir / "www/dl");
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nwww/dl/ALL FILES.TXT\r\n0\r\n");
  ASSERT_EQ(veldrin(dir, {"--html=www/files.html", "--json=www/F.JSON", "--utf8=elsewhere.txt", "LISTER.CFG"}).exit_code,
            0);
  const std::string page = *testkit::read_file(dir / "www/files.html");
  EXPECT_NE(page.find("<ul class=\"outputs\">\n<li><a href=\"dl/ALL%20FILES.TXT\">The listing (code page 437)</a></li>\n"
                      "<li><a href=\"F.JSON\">JSON</a></li>\n</ul>"),
            std::string::npos)
      << page.substr(0, 2000);
  EXPECT_EQ(page.find("elsewhere"), std::string::npos);  // not under the page's folder
  EXPECT_TRUE(fs::exists(dir / "www/dl/ALL FILES.TXT"));
}

}  // namespace
