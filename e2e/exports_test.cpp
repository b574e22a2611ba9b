// veldrin's exports as a script and a browser read them: the JSON through jq, the page in
// headless Chromium, the UTF-8 copy against iconv's reading of the listing; and the
// command lines and paths that must change nothing.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

const std::string kExpected = std::string(SOURCE_DIR) + "/e2e/exports";

std::string file_line(std::string_view name, std::string_view description, std::uint32_t size, std::uint32_t index) {
  return testkit::file_record(name, description, size, index);
}

// The fixture: names and descriptions with CP437 letters and box bytes, ESC, 0x01, 0x7F and
// 0xFF, HTML's special characters and "</script>", the largest size a record holds, blanks
// at both ends, extended descriptions (one with an empty third line), and an empty area.
// LISTER.CFG lists area 0, the empty area 1, and area 0 again.
void make_fixture(const TempDir& dir) {
  std::string largest = file_line("D\x81NE.ZIP", "\x1B[31mRot\x1B[0m </script><script>alert(1)</script>", 65535u * 128u, 0);
  largest[78] = '\xFF';  // last_block_bytes 255: 65535 * 128 + 255 = 8388735 bytes
  testkit::write_file(dir / "DATA/FBASES.DAT", testkit::area_record("Spiele f\x81r <alle> & \"mehr\"", "GAMES") +
                                                   testkit::area_record("Leer \xC9\xCD\xBB", "EMPTY"));
  testkit::write_file(dir / "DATA/GAMES.DIR", file_line("", "", 0, 0xFFFFFFFF) + largest +
                                                  file_line("A&B<C>.TXT", "", 0, 0xFFFFFFFF) +
                                                  file_line("Q\"\\\x01\x7F\xFF.Z", "  blanks both ends  ", 1, 1));
  testkit::write_file(dir / "DATA/EMPTY.DIR", file_line("", "", 0, 0xFFFFFFFF));
  testkit::write_file(dir / "DATA/EXTENDED.DAT",
                      testkit::extended_record({"  leading and trailing  ", "box \xC9\xCD\xBB \xB3\xC4 end", "", "not shown"}) +
                          testkit::extended_record({"one", "two & <three>", "\"four\"", "tab\there"}));
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nALLFILES.TXT\r\n0\r\n1\r\n0\r\n");
}

testkit::RunResult veldrin(const TempDir& dir, const std::vector<std::string>& args, bool unprivileged = false) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.unprivileged = unprivileged;
  options.env = {"SOURCE_DATE_EPOCH=1798243200"};  // 2026-12-26T00:00:00Z, as fixture.json has it
  return testkit::run_program(VELDRIN_PATH, args, options);
}

// What `jq -S` makes of a file or of text: the one canonical form of a JSON document.
std::string jq_sorted(const std::string& jq, const std::string& file, const std::string& filter = ".") {
  testkit::RunOptions options;
  const testkit::RunResult r = testkit::run_program(jq, {"-S", filter, file}, options);
  EXPECT_EQ(r.exit_code, 0) << file << ": " << r.err;
  return r.out;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Every file under `folder` with its bytes and permission bits.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) continue;
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    out[fs::relative(entry.path(), folder).string()] =
        std::to_string(st.st_mode & 07777) + ":" + testkit::read_file(entry.path().string()).value_or("?");
  }
  return out;
}

TEST(Exports, TheJsonIsWhatAScriptExpects) {
  REQUIRE_TOOL(jq, "jq");
  TempDir dir;
  make_fixture(dir);
  const testkit::RunResult r = veldrin(dir, {"--json=FILES.JSON", "LISTER.CFG"});
  e2e::expect_clean_end(r);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string json = *testkit::read_file(dir / "FILES.JSON");
  EXPECT_NE(json.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
  EXPECT_EQ(jq_sorted(jq, dir / "FILES.JSON"), jq_sorted(jq, kExpected + "/fixture.json"));
  // A script's question, answered: the files of every section, once each area.
  testkit::RunOptions options;
  const testkit::RunResult names =
      testkit::run_program(jq, {"-r", "[.areas[] | .dir_file] | join(\" \")", dir / "FILES.JSON"}, options);
  EXPECT_EQ(names.out, "GAMES.DIR EMPTY.DIR GAMES.DIR\n");
}

TEST(Exports, TheUtf8CopyIsTheListingAsTheScreenShowsIt) {
  REQUIRE_TOOL(iconv, "iconv");
  TempDir dir;
  make_fixture(dir);
  const testkit::RunResult plain = veldrin(dir, {"LISTER.CFG"});
  ASSERT_EQ(plain.exit_code, 0);
  const std::string listing_alone = *testkit::read_file(dir / "ALLFILES.TXT");
  const testkit::RunResult r = veldrin(dir, {"LISTER.CFG", "--utf8=ALLFILES.UTF8", "--json=F.JSON", "--html=F.HTML"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(*testkit::read_file(dir / "ALLFILES.TXT"), listing_alone);  // the listing as without exports

  // iconv reads CP437 as the standard has it, control bytes as controls; the PC's screen
  // shows them as pictures. The fixture holds these four.
  testkit::RunOptions options;
  const testkit::RunResult converted =
      testkit::run_program(iconv, {"-f", "CP437", "-t", "UTF-8", dir / "ALLFILES.TXT"}, options);
  ASSERT_EQ(converted.exit_code, 0) << converted.err;
  std::string want = converted.out;
  want = replaced(want, "\x1B", "\xE2\x86\x90");  // U+2190, left arrow
  want = replaced(want, "\x01", "\xE2\x98\xBA");  // U+263A, smiley
  want = replaced(want, "\x7F", "\xE2\x8C\x82");  // U+2302, house
  want = replaced(want, "\t", "\xE2\x97\x8B");    // U+25CB, circle
  EXPECT_EQ(*testkit::read_file(dir / "ALLFILES.UTF8"), want);
}

TEST(Exports, TheBrowserFindsEverySectionRowCellAndTotal) {
  REQUIRE_TOOL(jq, "jq");
  REQUIRE_TOOL(chromium, "chromium-headless-shell", "chromium");
  TempDir dir;
  make_fixture(dir);
  const std::string title = "Dateien f\xC3\xBCr <alle> & \"euch\"";
  const testkit::RunResult r = veldrin(dir, {"--html=files.html", "--title=" + title, "LISTER.CFG"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  TempDir profile;
  std::vector<std::string> args = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync", "--allow-file-access-from-files",
                                   "--user-data-dir=" + profile.path()};
  if (testkit::running_as_root()) args.push_back("--no-sandbox");  // Chromium's sandbox refuses root
  args.push_back("--dump-dom");
  args.push_back("file://" + kExpected + "/page_check.html?page=file://" + dir.path() + "/files.html");
  testkit::RunOptions options;
  options.timeout_seconds = 120;
  const testkit::RunResult page = testkit::run_program(chromium, args, options);
  ASSERT_EQ(page.exit_code, 0) << page.err;
  const std::size_t begin = page.out.find("SUMMARY-BEGIN"), end = page.out.find("SUMMARY-END");
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << page.out << page.err;
  testkit::write_file(dir / "page.json", page.out.substr(begin + 13, end - begin - 13));

  // What the page must show, made by jq from the JSON that the fixture's records give.
  // A section's anchor is its area's number; an area listed again gets "-again-" and the
  // time it is listed.
  const std::string model =
      "def anchor($a; $k): \"area-\\($a[$k].area)\" + ([$a[:$k][] | select(.area == $a[$k].area)] | length |"
      "   if . > 0 then \"-again-\\(. + 1)\" else \"\" end);"
      " .areas as $all |"
      "{title: $t, h1: $t, charset: \"UTF-8\", viewport: true, scripts: 1, loads: 0,"
      " nav: [.areas | to_entries[] | {href: \"#\\(anchor($all; .key))\", text: .value.name}],"
      " areas: [.areas | to_entries[] | {id: anchor($all; .key), name: .value.name,"
      "   files: [.value.files[] | {cells: 3, name, size: (.size | tostring), description, extended}],"
      "   totals: [{size: (.value.total_bytes | tostring), files: \"\\(.value.total_files) file(s)\"}]}],"
      // The grand total once, at the end; the page's one script, its search.
      " grand_total: [{bytes: (.total_bytes | tostring), files: (.total_files | tostring),"
      "   areas: (.areas | length | tostring)}]}";
  const testkit::RunResult want =
      testkit::run_program(jq, {"-S", "--arg", "t", title, model, kExpected + "/fixture.json"}, options);
  ASSERT_EQ(want.exit_code, 0) << want.err;
  EXPECT_EQ(jq_sorted(jq, dir / "page.json"), want.out);
}

TEST(Exports, AFailedRunLeavesEveryOlderExportAndTheListing) {
  TempDir dir;
  make_fixture(dir);
  for (const char* name : {"ALLFILES.TXT", "F.JSON", "F.HTML", "F.UTF8"}) testkit::write_file(dir / name, "old");
  ::chmod((dir / "F.JSON").c_str(), 0640);
  // The second area's .DIR file is gone: the run stops there, having written the first.
  fs::remove(dir / "DATA/EMPTY.DIR");
  const auto before = snapshot(dir.path());
  const std::vector<std::string> all = {"--json=F.JSON", "--html=F.HTML", "--utf8=F.UTF8", "LISTER.CFG"};
  const testkit::RunResult r = veldrin(dir, all);
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error opening EMPTY.DIR");
  EXPECT_EQ(snapshot(dir.path()), before);  // no new file left beside them either

  // Once the data is whole again they are replaced, and keep their permission bits.
  testkit::write_file(dir / "DATA/EMPTY.DIR", file_line("", "", 0, 0xFFFFFFFF));
  ASSERT_EQ(veldrin(dir, all).exit_code, 0);
  struct stat st {};
  ::stat((dir / "F.JSON").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(testkit::read_file(dir / "F.JSON"), "old");
}

// Four new files at once (the listing and three exports): an ending signal removes every
// one of them and leaves every older file.
TEST(Exports, AnEndingSignalRemovesEveryNewFile) {
  TempDir dir;
  std::string bbs = "area BIG Big\n";
  for (int i = 0; i < 40000; ++i) bbs += "file F" + std::to_string(i) + ".ZIP " + std::to_string(i) + " File\n";
  testkit::write_bbs(dir / "DATA", bbs);
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nOUT.TXT\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  for (const char* name : {"OUT.TXT", "F.JSON", "F.HTML", "F.UTF8"}) testkit::write_file(dir / name, "old");
  const auto before = snapshot(dir.path());
  testkit::Started run =
      testkit::start_program(VELDRIN_PATH, {"LISTER.CFG", "--json=F.JSON", "--html=F.HTML", "--utf8=F.UTF8"}, dir.path());
  // The new files are ".F.UTF8.<this run's own>.partial" and the like.
  const auto new_files = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) n += entry.path().extension() == ".partial";
    return n;
  };
  for (int i = 0; i < 60000 && new_files() < 4; ++i) ::usleep(1000);
  ASSERT_EQ(new_files(), 4);
  ::kill(run.pid, SIGTERM);
  EXPECT_EQ(testkit::wait_program(run), 128 + SIGTERM);
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(Exports, AnExportNamingAnInputTheListingOrAnotherExportIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"the configuration file", {"--json=lister.cfg"}},
      {"FBASES.DAT in lower case", {"--html=DATA/fbases.dat"}},
      {"EXTENDED.DAT with a backslash", {"--utf8=DATA\\EXTENDED.DAT"}},
      {"a .DIR file through ..", {"--json=DATA/../DATA/games.dir"}},
      {"the listing", {"--utf8=ALLFILES.TXT"}},
      {"the listing, not there yet", {"--utf8=NEW.TXT"}},
      {"another export", {"--json=OLD.OUT", "--html=old.out"}},
      {"another export, not there yet", {"--json=SAME.OUT", "--utf8=SAME.OUT"}},
      {"another export, not there yet, spelt otherwise", {"--json=SAME.OUT", "--html=DATA/../same.out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_fixture(dir);
    testkit::write_file(dir / "ALLFILES.TXT", "old listing");
    testkit::write_file(dir / "OLD.OUT", "old export");
    if (std::string(c.what) == "the listing, not there yet") {
      testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nNEW.TXT\r\n0\r\n");
    }
    const auto before = snapshot(dir.path());
    std::vector<std::string> args = c.options;
    args.push_back("LISTER.CFG");
    const testkit::RunResult r = veldrin(dir, args);
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error opening output file.");
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A drive letter through DOS_DRIVE_C, backslashes, and a folder and file found case-blind:
// the existing page is replaced, no second one made beside it.
TEST(Exports, AnExportPathIsLookedUpAsTheListingsIs) {
  TempDir dir;
  make_fixture(dir);
  testkit::write_file(dir / "www/Files.html", "old page");
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = {"DOS_DRIVE_C=" + dir.path()};
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"LISTER.CFG", "--html=c:\\WWW\\FILES.HTML"}, options);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(testkit::read_file(dir / "www/Files.html").value_or("").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "www"), fs::directory_iterator()), 1);
}

TEST(Exports, AFolderTheSysopMayNotWriteIsRefused) {
  TempDir dir;
  make_fixture(dir);
  fs::create_directory(dir / "PUB");
  fs::create_directory(dir / "RO");
  ::chmod((dir / "PUB").c_str(), 0777);
  ::chmod((dir / "RO").c_str(), 0555);
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nPUB/ALLFILES.TXT\r\n0\r\n");
  const auto before = snapshot(dir.path());
  const testkit::RunResult refused = veldrin(dir, {"LISTER.CFG", "--json=PUB/F.JSON", "--html=RO/F.HTML"}, true);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "Error opening output file.");
  EXPECT_EQ(snapshot(dir.path()), before);
  const testkit::RunResult written = veldrin(dir, {"LISTER.CFG", "--json=PUB/F.JSON"}, true);
  EXPECT_EQ(written.exit_code, 0) << written.out;
  EXPECT_TRUE(testkit::exists(dir / "PUB/F.JSON"));
}

TEST(CommandLine, AMistypedLineIsToldOnStandardErrorAndChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string_view err;
  };
  const Case cases[] = {
      {{"--jsn=F.JSON", "LISTER.CFG"}, "veldrin: unknown option '--jsn=F.JSON'; see 'veldrin --help'\n"},
      {{"LISTER.CFG", "--json"}, "veldrin: option '--json' needs a value: --json=PATH; see 'veldrin --help'\n"},
      {{"--json=", "LISTER.CFG"}, "veldrin: option '--json' needs a value: --json=PATH; see 'veldrin --help'\n"},
      {{"--html=A", "--html=B", "LISTER.CFG"}, "veldrin: '--html=B': --html is given twice; see 'veldrin --help'\n"},
      {{"/C", "--utf8=U.TXT"}, "veldrin: '--utf8=U.TXT' does not go with /C; see 'veldrin --help'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    make_fixture(dir);
    const auto before = snapshot(dir.path());
    const testkit::RunResult r = veldrin(dir, c.args);
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(CommandLine, HelpAndVersionAnswerAndNothingElseHappens) {
  TempDir dir;
  make_fixture(dir);
  const auto before = snapshot(dir.path());
  for (const char* ask : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(ask);
    const testkit::RunResult r = veldrin(dir, {"LISTER.CFG", "--json=F.JSON", ask});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Usage: veldrin [OPTIONS] CONFIG\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const testkit::RunResult version = veldrin(dir, {"--version", "LISTER.CFG"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "veldrin " PROJECT_VERSION_TEXT "\n");
  EXPECT_EQ(snapshot(dir.path()), before);

  // "--" ends the options: a configuration file whose name begins with "-".
  fs::rename(dir / "LISTER.CFG", dir / "-nightly.cfg");
  const testkit::RunResult dashed = veldrin(dir, {"--json=F.JSON", "--", "-nightly.cfg"});
  EXPECT_EQ(dashed.exit_code, 0) << dashed.out << dashed.err;
  EXPECT_TRUE(testkit::exists(dir / "F.JSON"));
}

}  // namespace
