// The slips that used to cost a sysop a night without a word: a path whose backslashes the
// shell dropped, a blank after the listing's name, a byte-order mark, a name on an area
// line, and one missing area in a nightly run that should go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/testkit.h"

namespace {

using e2e::in;  // "{dir}" in a case stands for the test's folder

// The committed sample listing's first section, the Games area, written out by hand.
std::string games_section() {
  // The dereference assumes the file could be read: `read_file` gives an optional, and the listing
  // is needed whole before it can be cut.
  const std::string sample = *testkit::read_file(std::string(SAMPLE_DIR) + "/ALLFILES.TXT");
  // The first "Totals: " closes the first section, so the search needs no area name.
  const std::size_t totals = sample.find("Totals: ");
  // Searching on from `totals` finds the CR LF that ends that line, and the 2 keeps both bytes in
  // the result. The section therefore ends "Totals: 3273892 bytes in 4 file(s)\r\n", as a listing
  // of area 0 alone must.
  return sample.substr(0, sample.find("\r\n", totals) + 2);
}

// One row of the table: what the run is given, then what it must leave. Rows are filled by
// position, so a field moved here must move in every row. "{dir}" is replaced in `config`, `args`
// and `err` only; in the other fields it would stay as typed.
struct Slip {
  const char* what;
  std::string config;  // RUN.CFG, "{dir}" for the test's folder; the sample's data in {dir}/DATA
  std::vector<std::string> args;
  // Paths below the test's folder, such as "DATA/UTILS.DIR".
  std::vector<std::string> remove;  // files of the sample to take away first
  // 0 for a full listing, 1 for a run that stopped, 3 for one that went on without some areas. It
  // also decides whether OUT.TXT is compared.
  int exit_code;
  std::string out;
  std::string err;
  // The whole folder is compared, so DATA and RUN.CFG, which the test puts there itself, belong in
  // every row.
  std::vector<std::string> written;  // the files the run leaves in {dir}, sorted
};

TEST(SysopSlips, EachIsCaughtOrReadAsDosWouldReadIt) {
  const std::string sample_cfg_areas = "0\r\n1\r\n2\r\n";
  // Rows with a zero byte give the string's length, since a plain literal would end at that byte.
  // With "{dir}" not yet replaced, the first counts 13 + 15 + 3 = 31 bytes: data path, listing
  // path and area line, each with its CR LF.
  const std::vector<Slip> slips = {
      {"a path option whose backslashes the shell dropped is refused before anything is read",
       "{dir}/DATA/\r\n{dir}/OUT.TXT\r\n" + sample_cfg_areas,
       {"RUN.CFG", "--html=C:WWWfiles.html"},
       {},
       1,
       "",
       "veldrin: '--html=C:WWWfiles.html': the shell probably dropped its backslashes: quote the path or write it "
       "with /; see 'veldrin --help'\n",
       {"DATA", "RUN.CFG"}},
      {"a configuration whose backslashes the shell dropped gets the hint",
       "",
       {"C:BBSLISTER.CFG"},
       {},
       1,
       "Error opening CFG file.",
       "veldrin: cannot open {dir}/BBSLISTER.CFG: No such file or directory (the shell probably dropped its "
       "backslashes: quote the path or write it with /)\n",
       {"DATA", "RUN.CFG"}},
      {"blanks and tabs after the paths are dropped, as DOS drops them",
       "{dir}/DATA/ \t\r\n{dir}/OUT.TXT \t \r\n0\r\n",
       {"RUN.CFG"},
       {},
       0,
       "",
       "",
       {"DATA", "OUT.TXT", "RUN.CFG"}},
      {"a UTF-8 byte-order mark before the data path is skipped",
       "\xEF\xBB\xBF" "C:\\DATA\\\r\nC:\\OUT.TXT\r\n0\r\n",
       {"RUN.CFG"},
       {},
       0,
       "",
       "",
       {"DATA", "OUT.TXT", "RUN.CFG"}},
      {"an area line without a number is area 0, told",
       "{dir}/DATA/\r\n{dir}/OUT.TXT\r\nGames\r\n",
       {"RUN.CFG"},
       {},
       0,
       "",
       "veldrin: RUN.CFG line 3: Games is no area number; read as area 0\n",
       {"DATA", "OUT.TXT", "RUN.CFG"}},
      {"--keep-going lists what it can, names every area left out and exits 3",
       "{dir}/DATA/\r\n{dir}/OUT.TXT\r\n" + sample_cfg_areas,
       {"RUN.CFG", "--keep-going", "--quiet", "--json={dir}/OUT.JSON"},
       {"DATA/UTILS.DIR", "DATA/NEWUP.DIR"},
       3,
       "",
       "veldrin: RUN.CFG line 4: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory; "
       "the area is left out\n"
       "veldrin: RUN.CFG line 5: area 2 (New Uploads): cannot open {dir}/DATA/NEWUP.DIR: No such file or "
       "directory; the area is left out\n",
       {"DATA", "OUT.JSON", "OUT.TXT", "RUN.CFG"}},
      {"a zero byte in a path would cut it short: refused with its line",
       std::string("{dir}/DATA/\r\n{dir}/A\0B.TXT\r\n0\r\n", 31),
       {"RUN.CFG"},
       {},
       1,
       "Error reading CFG file.",
       "veldrin: RUN.CFG line 2: a zero byte, which no configuration line holds\n",
       {"DATA", "RUN.CFG"}},
      {"a zero byte in an area line ends the run too",
       std::string("{dir}/DATA/\r\n{dir}/OUT.TXT\r\n0\0\r\n", 32),
       {"RUN.CFG"},
       {},
       1,
       "Error reading CFG file.",
       "veldrin: RUN.CFG line 3: a zero byte, which no configuration line holds\n",
       {"DATA", "RUN.CFG"}},
      {"a line longer than any configuration line",
       "{dir}/DATA/\r\n{dir}/OUT.TXT\r\n" + std::string(70000, '7') + "\r\n",
       {"RUN.CFG"},
       {},
       1,
       "Error reading CFG file.",
       "veldrin: RUN.CFG line 3: longer than 65536 bytes, which no configuration line is\n",
       {"DATA", "RUN.CFG"}},
      {"a device of zeros as the configuration ends at its first byte",
       "",
       {"/dev/zero"},
       {},
       1,
       "Error reading CFG file.",
       "veldrin: /dev/zero line 1: a zero byte, which no configuration line holds\n",
       {"DATA", "RUN.CFG"}},
      {"without --keep-going the first missing area stops the run, naming its line",
       "{dir}/DATA/\r\n{dir}/OUT.TXT\r\n" + sample_cfg_areas,
       {"RUN.CFG"},
       {"DATA/UTILS.DIR", "DATA/NEWUP.DIR"},
       1,
       "Error opening UTILS.DIR",
       "veldrin: RUN.CFG line 4: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n",
       {"DATA", "RUN.CFG"}},
  };
  for (const Slip& slip : slips) {
    SCOPED_TRACE(slip.what);
    testkit::TempDir dir;
    testkit::write_bbs(dir / "DATA", *testkit::read_file(std::string(SAMPLE_DIR) + "/sample_bbs.txt"));
    // This must follow `write_bbs`, which makes the files: the areas stay in the data and only
    // their .DIR files are missing.
    for (const std::string& name : slip.remove) std::filesystem::remove(dir / name);
    // Written for every row, even those whose arguments name another configuration; there it is
    // empty and goes unread.
    testkit::write_file(dir / "RUN.CFG", in(dir, slip.config));
    testkit::RunOptions options;
    options.cwd = dir.path();
    // Makes C: the test's folder, so "C:\DATA\" finds the sample, and "C:BBSLISTER.CFG" becomes
    // {dir}/BBSLISTER.CFG in the message.
    options.env = {"DOS_DRIVE_C=" + dir.path()};
    std::vector<std::string> args;
    for (const std::string& arg : slip.args) args.push_back(in(dir, arg));
    const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, args, options);
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, slip.exit_code);
    EXPECT_EQ(r.out, slip.out);
    EXPECT_EQ(r.err, in(dir, slip.err));
    EXPECT_EQ(testkit::names_in(dir.path()), slip.written);
    // More than two names means that something was written besides DATA and RUN.CFG. Each such row
    // ends up listing area 0 alone: the --keep-going row asks for three areas but loses 1 and 2,
    // so it too must give just the Games section.
    if (slip.exit_code != 1 && slip.written.size() > 2) {
      EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), games_section());
    }
  }
}

}  // namespace

namespace {

// The same slips on marbeck's command line: its data path and the paths of its options.
TEST(SysopSlips, MarbecksPathsThatLostTheirBackslashesAreToldOrRefused) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::RunOptions options;
  options.cwd = dir / "MENU";
  options.env = {"DOS_DRIVE_C=" + dir.path()};
  // Without backslashes the argument is a name directly under C:, so the run looks for
  // {dir}/BBSDATA.
  const testkit::RunResult lost = testkit::run_program(MARBECK_PATH, {"C:BBSDATA"}, options);
  EXPECT_EQ(lost.exit_code, 1);
  // Standard output names the path in its DOS form, as typed, while standard error names the
  // host's path and adds the hint.
  EXPECT_EQ(lost.out,
            "\r\n        You Fucked up\r\n\r\nCant Find C:BBSDATA\\FBASES.DAT\r\n\r\nGet right next time you dumbshit\r\n\r\n");
  EXPECT_EQ(lost.err, "marbeck: cannot open " + dir.path() +
                          "/BBSDATA/FBASES.DAT: No such file or directory (the shell probably dropped its backslashes: "
                          "quote the path or write it with /)\n");
  // The data path is written with / here, so the option alone has lost its backslashes. It is
  // refused outright, with nothing on standard output, where the data path above was tried first.
  const testkit::RunResult option = testkit::run_program(MARBECK_PATH, {"--output=C:WWWFBLIST.ANS", dir / "DATA"}, options);
  EXPECT_EQ(option.exit_code, 1);
  EXPECT_EQ(option.out, "");
  EXPECT_EQ(option.err,
            "marbeck: '--output=C:WWWFBLIST.ANS': the shell probably dropped its backslashes: quote the path or write it "
            "with /; see 'marbeck --help'\n");
  // FBLIST.ANS is the menu's name when no --output is given. Checked after both runs, this shows
  // that neither left a menu in the current folder, and that the refused option did not fall back
  // to that name.
  EXPECT_FALSE(testkit::exists(dir / "MENU/FBLIST.ANS"));
}

}  // namespace

namespace {

// A relative DOS path typed unquoted: ..\..\www\files.html reaches the program as
// ....wwwfiles.html, which would be a hidden file here and leave the real one stale.
TEST(SysopSlips, RelativePathsThatLostTheirBackslashesAreRefusedByEveryPathOption) {
  struct Case {
    const char* program;
    const char* option;
    const char* typed;  // what the shell leaves
  };
  const Case cases[] = {
      {VELDRIN_PATH, "--json", "....wwwfiles.json"},   {VELDRIN_PATH, "--html", "....wwwfiles.html"},
      {VELDRIN_PATH, "--html-pages", "..www"},         {VELDRIN_PATH, "--utf8", "..wwwALLFILES.UTF8"},
      {VELDRIN_PATH, "--state", "...STATE.TXT"},       {VELDRIN_PATH, "--new", "....wwwNEWFILES.TXT"},
      {VELDRIN_PATH, "--atom", "..wwwnew.atom"},       {MARBECK_PATH, "--output", "....wwwFBLIST.ANS"},
      {MARBECK_PATH, "--templates", "..BBSMENU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.typed);
    testkit::TempDir dir;
    e2e::make_sample_folder(dir);
    testkit::write_file(dir / "RUN.CFG", "DATA/\r\nOUT.TXT\r\n0\r\n");
    const bool lister = std::string_view(c.program) == VELDRIN_PATH;
    const std::string arg = std::string(c.option) + "=" + c.typed;
    const std::vector<std::string> names_before = testkit::names_in(dir.path());
    testkit::RunOptions options;
    options.cwd = dir.path();
    const testkit::RunResult r =
        testkit::run_program(c.program, lister ? std::vector<std::string>{"RUN.CFG", arg}
                                               : std::vector<std::string>{arg, dir / "DATA"},
                             options);
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(lister ? "veldrin" : "marbeck") + ": '" + arg +
                         "': the shell probably dropped its backslashes: quote the path or write it with /; see '" +
                         (lister ? "veldrin" : "marbeck") + " --help'\n");
    EXPECT_EQ(testkit::names_in(dir.path()), names_before);
  }
  // A name of its own that begins with one dot, or a path that climbs, is taken.
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  std::filesystem::create_directory(dir / "SUB");
  testkit::RunOptions options;
  options.cwd = dir / "SUB";
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"../LISTER.CFG", "--json=../.files.json"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(testkit::exists(dir / ".files.json"));
}

}  // namespace

namespace {

// A nightly menu with one area's .DIR file gone: with --keep-going the area stays in the
// menu, counted 0, and the job hears of it by its exit code and a line naming the area;
// without it the build stops there, as marbeck always has.
TEST(SysopSlips, MarbeckKeepingGoingCountsAMissingAreaZero) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  std::filesystem::remove(dir / "DATA/UTILS.DIR");
  std::string want = *testkit::read_file(std::string(SAMPLE_DIR) + "/FBLIST.ANS");
  const std::string utilities = "Utilities\x1b[0;36m ... \x1b[1;32m4";
  ASSERT_NE(want.find(utilities), std::string::npos);
  want.replace(want.find(utilities), utilities.size(), "Utilities\x1b[0;36m ... \x1b[1;32m0");
  testkit::RunOptions options;
  options.cwd = dir / "MENU";
  const testkit::RunResult kept = testkit::run_program(MARBECK_PATH, {"--keep-going", dir / "DATA"}, options);
  e2e::expect_clean_end(kept);
  EXPECT_EQ(kept.exit_code, 3);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, in(dir, "marbeck: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or "
                              "directory; it is in the menu with a count of 0\n"));
  EXPECT_EQ(testkit::read_file(dir / "MENU/FBLIST.ANS"), want);
  const testkit::RunResult stopped = testkit::run_program(MARBECK_PATH, {dir / "DATA"}, options);
  EXPECT_EQ(stopped.exit_code, 2);
  EXPECT_EQ(stopped.out, in(dir, "Runtime error 002 at open {dir}/DATA\\UTILS.DIR.\r\n"));
  EXPECT_EQ(testkit::read_file(dir / "MENU/FBLIST.ANS"), want);  // the last menu stays
}

}  // namespace
