// The folder of --html-pages as a sysop's web root meets it: the set writes and removes only
// the pages it made, under the names its index links, and refuses a folder that holds files
// of a page's name it did not make, in a check and a run alike, changing nothing.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

testkit::RunResult veldrin(const std::string& cwd, const std::vector<std::string>& args) {
  testkit::RunOptions options;
  options.cwd = cwd;
  return testkit::run_program(VELDRIN_PATH, args, options);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The check and the run both refuse, each naming `named` on standard error, and the run
// changes no file under the test's folder.
void expect_refused(const TempDir& dir, const std::vector<std::string>& args, const std::string& named,
                    const std::string& cwd = {}) {
  const auto before = e2e::snapshot(dir.path());
  std::vector<std::string> check = args;
  check.insert(check.begin(), "--check");
  const testkit::RunResult checked = veldrin(cwd.empty() ? dir.path() : cwd, check);
  e2e::expect_clean_end(checked);
  EXPECT_EQ(checked.exit_code, 1) << checked.err;
  EXPECT_TRUE(has(checked.err, named)) << checked.err;
  const testkit::RunResult ran = veldrin(cwd.empty() ? dir.path() : cwd, args);
  e2e::expect_clean_end(ran);
  EXPECT_EQ(ran.exit_code, 1) << ran.err;
  EXPECT_EQ(ran.out, "Error opening output file.");
  EXPECT_TRUE(has(ran.err, named)) << ran.err;
  EXPECT_EQ(e2e::snapshot(dir.path()), before);
}

TEST(PageSetFolder, AnotherOutputOrAnInputNamedLikeAPageIsRefusedAndNothingIsLost) {
  struct Case {
    const char* what;
    bool after_a_run;  // the folder holds the pages of an earlier run, and their record
    std::function<void(const TempDir&)> set_up;
    std::vector<std::string> args;
    const char* named;
  };
  const auto nothing = [](const TempDir&) {};
  const std::vector<Case> cases = {
      {"the JSON under a page's name the set does not write", true, nothing,
       {"--html-pages=P", "--json=P/area-7.html", "LISTER.CFG"}, "P/area-7.html"},
      {"the page under a page's name in another case", true, nothing,
       {"--html-pages=P", "--html=P/Area-1.html", "LISTER.CFG"}, "P/area-1.html"},
      {"the state under a page's name", true, nothing,
       {"--html-pages=P", "--state=P/area-7.html", "LISTER.CFG"}, "P/area-7.html"},
      {"NEWFILES through a link that leads to a page's name", true,
       [](const TempDir& dir) { fs::create_symlink(dir / "P/area-8.html", dir / "NEW.TXT"); },
       {"--html-pages=P", "--state=S.TXT", "--new=NEW.TXT", "LISTER.CFG"}, "P/area-8.html"},
      {"an earlier JSON there, not made by the set", true,
       [](const TempDir& dir) { testkit::write_file(dir / "P/area-7.html", "{\"old\": true}"); },
       {"--html-pages=P", "--json=P/area-7.html", "LISTER.CFG"}, "P/area-7.html"},
      {"the configuration itself, in a folder of no pages yet", false,
       [](const TempDir& dir) { fs::copy_file(dir / "LISTER.CFG", dir / "P/area-5.html"); },
       {"--html-pages=P", "P/area-5.html"}, "P/area-5.html"},
      {"EXTENDED.DAT reached through a link of a page's name", true,
       [](const TempDir& dir) { fs::create_symlink(dir / "DATA/EXTENDED.DAT", dir / "P/area-5.html"); },
       {"--html-pages=P", "LISTER.CFG"}, "area-5.html"},
      {"FBASES.DAT reached through a link of a page the set writes", false,
       [](const TempDir& dir) { fs::create_symlink(dir / "DATA/FBASES.DAT", dir / "P/AREA-2.HTML"); },
       {"--html-pages=P", "LISTER.CFG"}, "AREA-2.HTML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    e2e::make_sample_folder(dir);
    fs::create_directories(dir / "P");
    if (c.after_a_run) {
      const testkit::RunResult first = veldrin(dir.path(), {"--html-pages=P", "--json=F.JSON", "LISTER.CFG"});
      ASSERT_EQ(first.exit_code, 0) << first.err;
    }
    c.set_up(dir);
    expect_refused(dir, c.args, c.named);
  }
}

TEST(PageSetFolder, FilesOfPageNamesItDidNotMakeAreRefusedByTheCheckAndTheRun) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  const std::string www = dir / "www";
  fs::create_directories(www);
  // A web root of the sysop's own: a hand-written index, pages of the set's names in any
  // case, and files of other names, which never stand in the way.
  for (const char* name : {"index.html", "area-9.html", "AREA-2.HTML", "area-1.HTML", "keep.txt", "area-01.html"}) {
    testkit::write_file(www + "/" + name, std::string("the sysop's ") + name);
  }
  {
    SCOPED_TRACE("a folder without a record");
    const auto before = e2e::snapshot(dir.path());
    const testkit::RunResult checked = veldrin(dir.path(), {"--check", "--html-pages=www", "LISTER.CFG"});
    EXPECT_EQ(checked.exit_code, 1);
    for (const char* name : {"www/index.html", "www/area-9.html", "www/AREA-2.HTML", "www/area-1.HTML"}) {
      EXPECT_TRUE(has(checked.err, name)) << checked.err;
    }
    EXPECT_FALSE(has(checked.err, "keep.txt")) << checked.err;
    EXPECT_FALSE(has(checked.err, "area-01.html")) << checked.err;
    EXPECT_TRUE(has(checked.err, "move it out of the folder, or give --html-pages a folder of its own")) << checked.err;
    EXPECT_EQ(e2e::snapshot(dir.path()), before);
    expect_refused(dir, {"--html-pages=www", "LISTER.CFG"}, "www/");
  }

  // Moved away, the folder takes the pages; then each file the record does not name stops
  // the next run, whatever its case.
  for (const char* name : {"index.html", "area-9.html", "AREA-2.HTML", "area-1.HTML"}) fs::remove(www + "/" + name);
  const testkit::RunResult first = veldrin(dir.path(), {"--html-pages=www", "LISTER.CFG"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(testkit::names_in(www), (std::vector<std::string>{".veldrin-pages", "area-0.html", "area-01.html",
                                                              "area-1.html", "area-2.html", "index.html", "keep.txt"}));
  for (const char* name : {"area-9.html", "AREA-2.HTML", "Index.html"}) {
    SCOPED_TRACE(name);
    testkit::write_file(www + "/" + name, "the sysop's");
    expect_refused(dir, {"--html-pages=www", "LISTER.CFG"}, std::string("www/") + name);
    fs::remove(www + "/" + name);
  }
  for (const std::string& record : {std::string("not a record"), std::string("veldrin page set\r\nconfiguration x\r\nfoo.html\r\n")}) {
    SCOPED_TRACE(record);
    const std::string kept = *testkit::read_file(www + "/.veldrin-pages");
    testkit::write_file(www + "/.veldrin-pages", record);
    expect_refused(dir, {"--html-pages=www", "LISTER.CFG"}, "www/.veldrin-pages");
    testkit::write_file(www + "/.veldrin-pages", kept);
  }
}

TEST(PageSetFolder, ASmallerRunRemovesOnlyItsOwnStalePagesAndTheirLeftOvers) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  const std::string www = dir / "www";
  fs::create_directories(www);
  ASSERT_EQ(veldrin(dir.path(), {"--html-pages=www", "LISTER.CFG"}).exit_code, 0);
  const std::string configuration = fs::canonical(dir.path()).string() + "/LISTER.CFG";
  EXPECT_EQ(testkit::read_file(www + "/.veldrin-pages"),
            "veldrin page set\r\nconfiguration " + configuration +
                "\r\narea-0.html\r\narea-1.html\r\narea-2.html\r\nindex.html\r\n");
  // The new files that killed runs left: of pages the next run writes, of pages of the
  // record it no longer writes, of a page no record named (a bigger run, killed), one of an
  // earlier version's form; and the sysop's own files.
  const std::vector<std::string> left_overs = {".area-1.html.Kil1edRun001.partial", ".area-2.html.Kil1edRun002.partial",
                                               ".area-40.html.Kil1edRun003.partial", ".area-41-2.html.Kil1edRun004.partial",
                                               ".index.html.partial"};
  for (const std::string& name : left_overs) testkit::write_file(www + "/" + name, "left by a killed run");
  for (const char* name : {".keep.txt.Kil1edRun005.partial", ".area-01.html.Kil1edRun006.partial", "keep.txt"}) {
    testkit::write_file(www + "/" + name, "the sysop's");
  }
  testkit::write_file(dir / "LISTER.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n1\r\n");
  const testkit::RunResult smaller = veldrin(dir.path(), {"--html-pages=www", "LISTER.CFG"});
  ASSERT_EQ(smaller.exit_code, 0) << smaller.err;
  EXPECT_EQ(testkit::names_in(www),
            (std::vector<std::string>{".area-01.html.Kil1edRun006.partial", ".keep.txt.Kil1edRun005.partial",
                                      ".veldrin-pages", "area-1.html", "index.html", "keep.txt"}));
  // The record names what is there, which is what the index links.
  EXPECT_EQ(testkit::read_file(www + "/.veldrin-pages"),
            "veldrin page set\r\nconfiguration " + configuration + "\r\narea-1.html\r\nindex.html\r\n");
  const std::string index = *testkit::read_file(www + "/index.html");
  EXPECT_TRUE(has(index, "href=\"area-1.html\"")) << index;
  EXPECT_FALSE(has(index, "href=\"area-2.html\"")) << index;

  // A name the record forgot is the sysop's again.
  testkit::write_file(www + "/area-2.html", "the sysop's");
  expect_refused(dir, {"--html-pages=www", "LISTER.CFG"}, "www/area-2.html");
}

TEST(PageSetFolder, TwoConfigurationsPublishingIntoOneFolderAreRefused) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  fs::create_directories(dir / "www");
  fs::create_directories(dir / "elsewhere");
  ASSERT_EQ(veldrin(dir.path(), {"--html-pages=www", "LISTER.CFG"}).exit_code, 0);
  // The same configuration by another path, from another folder, is the same one.
  const testkit::RunResult again = veldrin(dir / "elsewhere", {"--html-pages=../www", "../LISTER.CFG"});
  EXPECT_EQ(again.exit_code, 0) << again.err;

  testkit::write_file(dir / "OTHER.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OTHER.TXT\r\n2\r\n");
  expect_refused(dir, {"--html-pages=www", "OTHER.CFG"}, fs::canonical(dir.path()).string() + "/LISTER.CFG");
  const testkit::RunResult ran = veldrin(dir.path(), {"--html-pages=www", "OTHER.CFG"});
  EXPECT_TRUE(has(ran.err, "give each configuration a folder of its own")) << ran.err;
}

}  // namespace

namespace {

// A stale page that cannot be removed is told with the host's own reason, and the run's
// outputs are in place all the same; the record names it one run more.
TEST(PageSetFolder, AStalePageThatCannotBeRemovedIsToldWithTheHostsReason) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  const std::string www = dir / "www";
  fs::create_directories(www);
  ASSERT_EQ(veldrin(dir.path(), {"--html-pages=www", "LISTER.CFG"}).exit_code, 0);
  fs::remove(www + "/area-2.html");
  fs::create_directory(www + "/area-2.html");
  testkit::write_file(dir / "LISTER.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n1\r\n");
  const testkit::RunResult smaller = veldrin(dir.path(), {"--html-pages=www", "LISTER.CFG"});
  e2e::expect_clean_end(smaller);
  EXPECT_EQ(smaller.exit_code, 0);
  EXPECT_EQ(smaller.err, "veldrin: cannot remove www/area-2.html: Is a directory\n");
  EXPECT_TRUE(fs::is_directory(www + "/area-2.html"));
  EXPECT_FALSE(testkit::exists(www + "/area-0.html"));
}

}  // namespace
