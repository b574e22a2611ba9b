// Every file of the BBS's data set is kept from every output of both programs, whether the
// run lists its area or not and whether it is there or not: a .DIR file reached through a
// link, an area's missing .DIR file, a data folder that is a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

struct DataChange {
  const char* what;
  std::function<void(const TempDir&)> make;  // the sample in DATA changed
  std::string victim;                        // the path an output names, under the folder
  // marbeck opens every area's .DIR file, and ends at one that is missing: a link there
  // that leads nowhere ends the build before its menu could take the victim's place.
  bool menu_ends_at_the_dir_file = false;
};

// The configuration lists the Games area alone: Utilities and New Uploads are areas of
// FBASES.DAT that the run does not read.
const std::vector<DataChange>& setups() {
  static const std::vector<DataChange> all = {
      {"an unlisted area's .DIR file that a link in the data folder leads to",
       [](const TempDir& d) {
         fs::create_directory(d / "STORE");
         fs::rename(d / "DATA/UTILS.DIR", d / "STORE/utils.bin");
         fs::create_symlink("../STORE/utils.bin", d / "DATA/UTILS.DIR");
       },
       "STORE/utils.bin"},
      {"the same through a link to a link",
       [](const TempDir& d) {
         fs::create_directory(d / "STORE");
         fs::rename(d / "DATA/UTILS.DIR", d / "STORE/utils.bin");
         fs::create_symlink("utils.bin", d / "STORE/middle");
         fs::create_symlink("../STORE/middle", d / "DATA/UTILS.DIR");
       },
       "STORE/utils.bin"},
      {"a listed area's .DIR file that a link leads to",
       [](const TempDir& d) {
         fs::create_directory(d / "STORE");
         fs::rename(d / "DATA/GAMES.DIR", d / "STORE/games.bin");
         fs::create_symlink("../STORE/games.bin", d / "DATA/GAMES.DIR");
       },
       "STORE/games.bin"},
      {"an unlisted area's missing .DIR file, in another case",
       [](const TempDir& d) { fs::remove(d / "DATA/NEWUP.DIR"); }, "DATA/newup.dir"},
      {"an unlisted area's missing .DIR file, through a link that leads there",
       [](const TempDir& d) {
         fs::remove(d / "DATA/NEWUP.DIR");
         fs::create_symlink("DATA/NEWUP.DIR", d / "DANGLING");
       },
       "DANGLING"},
      {"where a data folder's link to a .DIR file leads nowhere yet",
       [](const TempDir& d) {
         fs::create_directory(d / "STORE");
         fs::remove(d / "DATA/NEWUP.DIR");
         fs::create_symlink("../STORE/newup.bin", d / "DATA/NEWUP.DIR");
       },
       "STORE/newup.bin", true},
      {"an unlisted area's .DIR file in the folder that the data folder's link leads to",
       [](const TempDir& d) {
         fs::rename(d / "DATA", d / "REAL");
         fs::create_symlink("REAL", d / "DATA");
       },
       "REAL/UTILS.DIR"},
      {"a missing .DIR file there",
       [](const TempDir& d) {
         fs::rename(d / "DATA", d / "REAL");
         fs::create_symlink("REAL", d / "DATA");
         fs::remove(d / "REAL/NEWUP.DIR");
       },
       "REAL/NEWUP.DIR"},
  };
  return all;
}

// Each output option of the lister naming the victim, and the run's listing as OUT.TXT.
struct Output {
  const char* what;
  std::function<std::vector<std::string>(const TempDir&, const std::string& victim)> args;
  std::string listing;  // the configuration's second line, "" for OUT.TXT
};

const std::vector<Output>& outputs() {
  static const std::vector<Output> all = {
      {"the listing", [](const TempDir&, const std::string&) { return std::vector<std::string>{"RUN.CFG"}; }, "{victim}"},
      {"--json", [](const TempDir& d, const std::string& v) { return std::vector<std::string>{"RUN.CFG", "--json=" + d / v}; }, ""},
      {"--html", [](const TempDir& d, const std::string& v) { return std::vector<std::string>{"RUN.CFG", "--html=" + d / v}; }, ""},
      {"--utf8", [](const TempDir& d, const std::string& v) { return std::vector<std::string>{"RUN.CFG", "--utf8=" + d / v}; }, ""},
      {"--state", [](const TempDir& d, const std::string& v) { return std::vector<std::string>{"RUN.CFG", "--state=" + d / v}; }, ""},
      {"--new", [](const TempDir& d, const std::string& v) {
         return std::vector<std::string>{"RUN.CFG", "--state=" + d / "STATE.TXT", "--new=" + d / v};
       }, ""},
      {"--atom", [](const TempDir& d, const std::string& v) {
         return std::vector<std::string>{"RUN.CFG", "--state=" + d / "STATE.TXT", "--atom=" + d / v};
       }, ""},
      {"--bulletin", [](const TempDir& d, const std::string& v) {
         return std::vector<std::string>{"RUN.CFG", "--state=" + d / "STATE.TXT", "--bulletin=" + d / v};
       }, ""},
      // The state's lock file, a link to the victim.
      {"the state's lock", [](const TempDir& d, const std::string& v) {
         fs::create_symlink(d / v, d / "S.TXT.lock");
         return std::vector<std::string>{"RUN.CFG", "--state=" + d / "S.TXT"};
       }, ""},
      // A page of the page set, a link to the victim.
      {"a page of --html-pages", [](const TempDir& d, const std::string& v) {
         fs::create_directory(d / "PAGES");
         fs::create_symlink(d / v, d / "PAGES/index.html");
         return std::vector<std::string>{"RUN.CFG", "--html-pages=" + d / "PAGES"};
       }, ""},
  };
  return all;
}

testkit::RunResult run_in(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = "", const std::string& sub = "") {
  testkit::RunOptions options;
  options.cwd = sub.empty() ? dir.path() : dir / sub;
  options.stdin_data = input;
  return testkit::run_program(program, args, options);
}

TEST(DataSetGuard, EveryOutputOfTheListerIsKeptFromEveryFileOfTheDataSet) {
  for (const DataChange& setup : setups()) {
    for (const Output& output : outputs()) {
      SCOPED_TRACE(std::string(setup.what) + "; " + output.what);
      TempDir dir;
      e2e::make_sample_folder(dir);
      setup.make(dir);
      const std::string listing = output.listing.empty() ? dir / "OUT.TXT" : dir / setup.victim;
      testkit::write_file(dir / "RUN.CFG", dir.path() + "/DATA/\r\n" + listing + "\r\n0\r\n");
      const std::vector<std::string> args = output.args(dir, setup.victim);
      const auto before = e2e::snapshot(dir.path());

      std::vector<std::string> check_args = args;
      check_args.push_back("--check");
      const testkit::RunResult check = run_in(dir, VELDRIN_PATH, check_args);
      e2e::expect_clean_end(check);
      EXPECT_EQ(check.exit_code, 1);
      EXPECT_NE(check.err.find("it is one of the files the run reads"), std::string::npos) << check.err;

      const testkit::RunResult run = run_in(dir, VELDRIN_PATH, args);
      e2e::expect_clean_end(run);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.out, "Error opening output file.");
      EXPECT_NE(run.err.find("it is one of the files the run reads"), std::string::npos) << run.err;
      // Not a byte or a time of any file changed, and no file made.
      EXPECT_TRUE(e2e::snapshot(dir.path()) == before);
    }
  }
}

TEST(DataSetGuard, TheDialoguesConfigurationAndTheMenuAreKeptFromItToo) {
  for (const DataChange& setup : setups()) {
    SCOPED_TRACE(setup.what);
    TempDir dir;
    e2e::make_sample_folder(dir);
    setup.make(dir);
    const auto before = e2e::snapshot(dir.path());

    const testkit::RunResult wizard =
        run_in(dir, VELDRIN_PATH, {"/C"}, dir / setup.victim + "\n" + dir.path() + "/DATA\nOUT.TXT\nYYY");
    e2e::expect_clean_end(wizard);
    EXPECT_EQ(wizard.exit_code, 1);
    EXPECT_EQ(wizard.out.substr(wizard.out.size() - std::min<std::size_t>(wizard.out.size(), 34)),
              "Error opening configuration file!");
    EXPECT_TRUE(e2e::snapshot(dir.path()) == before);

    const testkit::RunResult menu =
        run_in(dir, MARBECK_PATH, {"--output=" + dir / setup.victim, dir / "DATA"}, "", "MENU");
    e2e::expect_clean_end(menu);
    if (setup.menu_ends_at_the_dir_file) {
      EXPECT_EQ(menu.exit_code, 2);
      EXPECT_EQ(menu.out, "Runtime error 002 at open " + dir / "DATA\\NEWUP.DIR.\r\n");
    } else {
      EXPECT_EQ(menu.exit_code, 5);
      EXPECT_EQ(menu.out, "Runtime error 005 at create " + dir / setup.victim + ".\r\n");
    }
    EXPECT_TRUE(e2e::snapshot(dir.path()) == before);

    // Keeping going past a missing .DIR file, the build still keeps the menu from its place.
    for (const bool check : {false, true}) {
      std::vector<std::string> args = {"--keep-going", "--output=" + dir / setup.victim, dir / "DATA"};
      if (check) args.insert(args.begin(), "--check");
      const testkit::RunResult going = run_in(dir, MARBECK_PATH, args, "", "MENU");
      e2e::expect_clean_end(going);
      EXPECT_EQ(going.exit_code, check ? 1 : 5) << going.err;
      EXPECT_EQ(going.out, check ? "" : "Runtime error 005 at create " + dir / setup.victim + ".\r\n");
      EXPECT_NE(going.err.find("it is one of the files the build reads"), std::string::npos) << going.err;
      EXPECT_TRUE(e2e::snapshot(dir.path()) == before);
    }
  }
}

// The state's lock is a plain file of its own: a FIFO in its place would hold the run for
// good, and is refused with its path by the check and the run.
TEST(DataSetGuard, AStateLockThatIsNoRegularFileIsRefused) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  ASSERT_EQ(::mkfifo((dir / "STATE.TXT.lock").c_str(), 0644), 0);
  const std::string expected = "veldrin: cannot lock STATE.TXT.lock: it is no regular file, which a lock must be: remove it or choose another --state\n";
  const testkit::RunResult check = run_in(dir, VELDRIN_PATH, {"LISTER.CFG", "--state=STATE.TXT", "--check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.err, expected);
  const testkit::RunResult run = run_in(dir, VELDRIN_PATH, {"LISTER.CFG", "--state=STATE.TXT"});
  e2e::expect_clean_end(run);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Error opening output file.");
  EXPECT_EQ(run.err, expected);
  EXPECT_FALSE(testkit::exists(dir / "OUT.TXT"));
  EXPECT_FALSE(testkit::exists(dir / "STATE.TXT"));
}

// An output that names a .DIR file is told once by a check, not again as the area's file.
TEST(DataSetGuard, ACheckTellsAnOutputThatIsADirFileOnce) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  const testkit::RunResult check = run_in(dir, VELDRIN_PATH, {"LISTER.CFG", "--check", "--json=DATA/UTILS.DIR"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.err, "veldrin: will not write DATA/UTILS.DIR: it is one of the files the run reads\n");
}

}  // namespace
