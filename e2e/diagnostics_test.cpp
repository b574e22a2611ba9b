// What the sysop reads on standard error when a run fails, warns or is checked: the
// message on standard output stays byte for byte, and one line names the host path tried
// and the host's reason.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

using e2e::in;  // "{dir}" in a case stands for the test's folder

// A configuration in the sample folder writing `listing`, with the areas 0, 1 and 2.
void configure(const testkit::TempDir& dir, const std::string& data_path, const std::string& listing) {
  // The three strings are joined before {dir} is replaced, so either argument may hold the
  // placeholder. The data path goes in exactly as given, with no separator added or blank trimmed,
  // because some cases depend on a malformed first line reaching the program.
  testkit::write_file(dir / "RUN.CFG", in(dir, data_path + "\r\n" + listing + "\r\n0\r\n1\r\n2\r\n"));
}

// One run and what it must leave behind. The strings in args, stdin_data, env, out and err may
// hold {dir}, which run_cases replaces once the folder exists; prepare may be null when the sample
// folder needs no change.
struct FailureCase {
  const char* what;
  std::function<void(const testkit::TempDir&)> prepare;
  std::vector<std::string> args;
  std::string stdin_data;
  std::vector<std::string> env;
  bool unprivileged;
  int exit_code;
  std::string out;  // byte for byte, as before diagnostics existed
  std::string err;
};

// A new sample folder is made for each case, so what one case removes, links or writes cannot
// reach the next. cwd is relative to that folder, and the empty default runs the program in the
// folder itself.
void run_cases(const char* program, const std::vector<FailureCase>& cases, const char* cwd = "") {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    e2e::make_sample_folder(dir);
    // A null prepare gives an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (c.prepare) c.prepare(dir);
    testkit::RunOptions options;
    options.cwd = dir / cwd;
    options.stdin_data = in(dir, c.stdin_data);
    options.env = in(dir, c.env);
    options.unprivileged = c.unprivileged;
    const testkit::RunResult r = testkit::run_program(program, in(dir, c.args), options);
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, in(dir, c.out));
    EXPECT_EQ(r.err, in(dir, c.err));
    // This matters for the dialogue case that answers NEW.CFG and then names a folder without
    // FBASES.DAT: the run must fail before it creates the configuration it was told to write.
    EXPECT_FALSE(testkit::exists(dir / "NEW.CFG"));  // nor a dialogue's configuration
  }
}

// Mode 0555 does not hold root back, so a test that relies on this folder refusing new files has
// to run the program with options.unprivileged set. It should also give the folder back its write
// permission at the end, so that it can be removed.
void read_only_folder(const testkit::TempDir& dir) {
  fs::create_directory(dir / "RO");
  ::chmod((dir / "RO").c_str(), 0555);
}

// The failures that --check sees as well are told in check_agrees_test.cpp, each through
// both modes; here, those of a run's end and of the dialogue.
TEST(Diagnostics, EveryFailureOfTheListerNamesThePathTriedAndTheReason) {
  // /dev/full opens normally and fails on writing, so it reaches the write error and not the
  // create error. A data path from the configuration is joined as it stands: {dir}/DATA plus
  // extended.dat gives {dir}/DATAextended.dat, while the dialogue's NODATA becomes
  // NODATA/fbases.dat. Strings with zero bytes need their explicit length, since a plain literal
  // would end at the first zero: five characters of two bytes and a two-byte mark make 12. The
  // mark is a literal of its own because the C after it would be read as another hex digit.
  const std::vector<FailureCase> cases = {
      {"disk full", [](const auto& dir) { configure(dir, "{dir}/DATA/", "/dev/full"); }, {"RUN.CFG"}, "", {}, false, 1,
       "Error writing output file.", "veldrin: cannot write /dev/full: disk full\n"},
      {"data path without its final backslash", [](const auto& dir) { configure(dir, "{dir}/DATA", "{dir}/OUT.TXT"); },
       {"RUN.CFG"}, "", {}, false, 1, "Error opening EXTENDED.DAT",
       "veldrin: cannot open {dir}/DATAextended.dat: No such file or directory (RUN.CFG line 1, the data path, lacks "
       "its final backslash: end it with \\)\n"},
      {"data path beginning with a blank", [](const auto& dir) { configure(dir, " {dir}/DATA/", "{dir}/OUT.TXT"); },
       {"RUN.CFG"}, "", {}, false, 1, "Error opening EXTENDED.DAT",
       "veldrin: cannot open ' {dir}/DATA/extended.dat': No such file or directory (RUN.CFG line 1, the data path, "
       "begins with a blank: remove it)\n"},
      {"configuration saved as UTF-16 with its byte-order mark",
       [](const auto& dir) { testkit::write_file(dir / "RUN.CFG", std::string("\xFF\xFE" "C\0:\0\\\0\r\0\n\0", 12)); },
       {"RUN.CFG"}, "", {}, false, 1, "Error reading CFG file.",
       "veldrin: RUN.CFG line 1: a zero byte: the file is saved as UTF-16 (\"Unicode\"); save it as plain text (DOS "
       "or ANSI)\n"},
      {"configuration saved as UTF-16 without one",
       [](const auto& dir) { testkit::write_file(dir / "RUN.CFG", std::string("C\0:\0\\\0\r\0\n\0", 10)); },
       {"RUN.CFG"}, "", {}, false, 1, "Error reading CFG file.",
       "veldrin: RUN.CFG line 1: a zero byte: the file is saved as UTF-16 (\"Unicode\"); save it as plain text (DOS "
       "or ANSI)\n"},
      {"configuration saved as UTF-16 big-endian without one",
       [](const auto& dir) { testkit::write_file(dir / "RUN.CFG", std::string("\0C\0:\0\\\0\r\0\n", 10)); },
       {"RUN.CFG"}, "", {}, false, 1, "Error reading CFG file.",
       "veldrin: RUN.CFG line 1: a zero byte: the file is saved as UTF-16 (\"Unicode\"); save it as plain text (DOS "
       "or ANSI)\n"},
      {"configuration beginning with a zero byte, no UTF-16",
       [](const auto& dir) { testkit::write_file(dir / "RUN.CFG", std::string("\0\x01\0C:\\\r\n", 8)); },
       {"RUN.CFG"}, "", {}, false, 1, "Error reading CFG file.",
       "veldrin: RUN.CFG line 1: a zero byte, which no configuration line holds\n"},
      {"dialogue: configuration's folder missing", nullptr, {"/C"}, "NO/NEW.CFG\n{dir}/DATA\nOUT.TXT\nYYY", {}, false, 1,
       "Error opening configuration file!", "veldrin: cannot create NO/NEW.CFG: No such file or directory\n"},
      {"dialogue: no FBASES.DAT", nullptr, {"/C"}, "NEW.CFG\nNODATA\n", {}, false, 1, "Error opening FBASES.DAT",
       "veldrin: cannot open NODATA/fbases.dat: No such file or directory\n"},
      {"dialogue: disk full", nullptr, {"/C"}, "/dev/full\n{dir}/DATA\nOUT.TXT\nYYY", {}, false, 1,
       "Error writing configuration file!", "veldrin: cannot write /dev/full: disk full\n"},
  };
  run_cases(VELDRIN_PATH, cases);
}

// The link lets FBLIST.ANS open and makes the writing fail, and the failure is reported at close.
// Standard output keeps the bare name, standard error gives the full host path, and the exit code
// equals the run-time error number, 101.
TEST(Diagnostics, EveryComplaintAndRuntimeErrorOfTheMenuBuilderNamesThePathAndTheReason) {
  const std::vector<FailureCase> cases = {
      {"disk full", [](const auto& dir) { fs::create_symlink("/dev/full", dir / "MENU/FBLIST.ANS"); }, {"{dir}/DATA"},
       "", {}, false, 101, "Runtime error 101 at close FBLIST.ANS.\r\n", "marbeck: cannot write {dir}/MENU/FBLIST.ANS: disk full\n"},
  };
  // The builder runs inside MENU because it writes FBLIST.ANS to its working directory, which is
  // where the case puts its link.
  run_cases(MARBECK_PATH, cases, "MENU");
}

// Both halves compare standard error as a whole, so an extra warning, a missing one or a changed
// order fails the test.
TEST(Warnings, AreasPassedOverAndAreasAfterAnEmptyLineAreToldAndQuietSilencesThem) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  // Line 3 is longer than any piece the reader takes at once; lines count by their ends,
  // LF or CR LF; a Ctrl-Z ends the file, so "1" after it is no line.
  testkit::write_file(dir / "MY.CFG", dir / "DATA/\r\n" + (dir / "OUT.TXT") + "\n" + std::string(300, '0') +
                                          "\r\n7\n-1\r\n2\r\n\r\n1\r\n  \r\n5 more\r\n\r\n\x1a" "1\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"MY.CFG"},
       "veldrin: MY.CFG line 4: area 7 is not in FBASES.DAT (3 areas); skipped\n"
       "veldrin: MY.CFG line 5: area -1 is not in FBASES.DAT (3 areas); skipped\n"
       "veldrin: MY.CFG line 7 is empty: the 2 area lines after it are not listed\n"},
      {{"--quiet", "MY.CFG"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Without this the second case could pass on the listing the first one left. Removing a file
    // that is not there is no error for fs::remove.
    fs::remove(dir / "OUT.TXT");
    testkit::RunOptions options;
    options.cwd = dir.path();
    const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, c.args, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(fs::exists(dir / "OUT.TXT"));  // the listing was made all the same
  }
  // A warning comes before the failure that ends a run; --quiet never silences a failure.
  fs::remove(dir / "DATA/UTILS.DIR");
  testkit::write_file(dir / "TWO.CFG", dir / "DATA/\r\n" + (dir / "OUT.TXT") + "\r\n9\r\n1\r\n");
  for (const bool quiet : {false, true}) {
    testkit::RunOptions options;
    options.cwd = dir.path();
    const testkit::RunResult r =
        testkit::run_program(VELDRIN_PATH, quiet ? std::vector<std::string>{"--quiet", "TWO.CFG"} : std::vector<std::string>{"TWO.CFG"}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error opening UTILS.DIR");
    // Quiet drops the first line alone; the failure's line and the exit code are the same in both
    // passes.
    EXPECT_EQ(r.err, in(dir, std::string(quiet ? "" : "veldrin: TWO.CFG line 3: area 9 is not in FBASES.DAT (3 areas); skipped\n") +
                                 "veldrin: TWO.CFG line 4: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"));
  }
}

TEST(Check, AGoodSetupIsQuietAndLeavesEveryFileAsItWas) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  // An existing listing is the harder case: opening it for writing as a trial could empty it or
  // move its time, and the snapshot would show that.
  testkit::write_file(dir / "OUT.TXT", "the last listing");
  // Taken after the setup is complete, since a later change by the test itself would count as a
  // difference. One comparison at the end covers the checks of both programs.
  const auto before = e2e::snapshot(dir.path());
  testkit::RunOptions options;
  options.cwd = dir.path();
  const testkit::RunResult lister = testkit::run_program(
      VELDRIN_PATH, {"--check", "LISTER.CFG", "--json=files.json", "--html=" + (dir / "MENU/files.html")}, options);
  EXPECT_EQ(lister.exit_code, 0);
  EXPECT_EQ(lister.out, "");
  EXPECT_EQ(lister.err, "");
  options.cwd = dir / "MENU";
  const testkit::RunResult menu = testkit::run_program(MARBECK_PATH, {"--check", dir / "DATA"}, options);
  EXPECT_EQ(menu.exit_code, 0);
  EXPECT_EQ(menu.out, "");
  EXPECT_EQ(menu.err, "");
  EXPECT_TRUE(e2e::snapshot(dir.path()) == before);  // no file made, changed or removed
}

TEST(Check, EveryProblemOfABrokenSetupIsToldAndNothingIsWritten) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  read_only_folder(dir);
  fs::remove(dir / "DATA/EXTENDED.DAT");
  fs::remove(dir / "DATA/UTILS.DIR");
  fs::remove(dir / "DATA/NEWUP.DIR");
  fs::remove(dir / "MENU/MIDDLE.ANS");
  // A folder in the place of the output file makes creation fail with "Is a directory", a
  // different reason from a missing folder or a refused permission.
  fs::create_directory(dir / "MENU/FBLIST.ANS");
  testkit::write_file(dir / "RUN.CFG", dir / "DATA/\r\n" + (dir / "NOFOLDER/OUT.TXT") + "\r\n0\r\n1\r\n4\r\n2\r\n");
  const auto before = e2e::snapshot(dir.path());
  testkit::RunOptions options;
  options.cwd = dir.path();
  // As root the program could create files.json in RO despite its mode, and the expected
  // "Permission denied" would not appear.
  options.unprivileged = true;
  const testkit::RunResult lister = testkit::run_program(
      VELDRIN_PATH, {"RUN.CFG", "--check", "--html=" + (dir / "MENU"), "--json=" + (dir / "RO/files.json")}, options);
  EXPECT_EQ(lister.exit_code, 1);
  EXPECT_EQ(lister.out, "");
  // The order is part of the expectation: the skipped area, then the outputs, then the data files.
  // The JSON file comes before the HTML file although the command line names them the other way
  // round.
  EXPECT_EQ(lister.err, in(dir, "veldrin: RUN.CFG line 5: area 4 is not in FBASES.DAT (3 areas); skipped\n"
                                "veldrin: cannot create {dir}/NOFOLDER/OUT.TXT: No such file or directory\n"
                                "veldrin: cannot create {dir}/RO/files.json: Permission denied\n"
                                "veldrin: cannot create {dir}/MENU: Is a directory\n"
                                "veldrin: cannot open {dir}/DATA/extended.dat: No such file or directory\n"
                                "veldrin: RUN.CFG line 4: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"
                                "veldrin: RUN.CFG line 6: area 2 (New Uploads): cannot open {dir}/DATA/NEWUP.DIR: No such file or directory\n"));
  options.cwd = dir / "MENU";
  const testkit::RunResult menu = testkit::run_program(MARBECK_PATH, {"--check", dir / "DATA"}, options);
  EXPECT_EQ(menu.exit_code, 1);
  EXPECT_EQ(menu.out, "");
  // EXTENDED.DAT is missing here too, yet the menu builder's check does not mention it; its list
  // holds the template, the output and the two .DIR files.
  EXPECT_EQ(menu.err, in(dir, "marbeck: cannot open {dir}/MENU/MIDDLE.ANS: No such file or directory\n"
                              "marbeck: cannot create {dir}/MENU/FBLIST.ANS: Is a directory\n"
                              "marbeck: cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"
                              "marbeck: cannot open {dir}/DATA/NEWUP.DIR: No such file or directory\n"));
  EXPECT_TRUE(e2e::snapshot(dir.path()) == before);
  ::chmod((dir / "RO").c_str(), 0755);
}

// The web folder missing: every output that goes there is named in one line, which names
// the folder once, in a check and in a run alike; an output elsewhere is told on its own.
TEST(Check, OutputsWhoseFolderIsMissingAreToldInOneLine) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  configure(dir, "{dir}/DATA/", "{dir}/OUT.TXT");
  const std::vector<std::string> args = {"RUN.CFG",
                                         "--html={dir}/WWW/files.html",
                                         "--json={dir}/WWW/files.json",
                                         "--utf8={dir}/WWW/allfiles.txt",
                                         "--state={dir}/STATE.TXT",
                                         "--new={dir}/WWW/NEWFILES.TXT",
                                         "--atom={dir}/WWW/new.atom",
                                         "--html-pages={dir}/NOPAGES"};
  // The names follow the program's own order, not that of the arguments: files.json comes first
  // although --html is given before --json.
  const std::string web = "veldrin: cannot create files.json, files.html, allfiles.txt, NEWFILES.TXT, new.atom in "
                          "{dir}/WWW: No such file or directory\n";
  const auto before = e2e::snapshot(dir.path());
  testkit::RunOptions options;
  options.cwd = dir.path();
  // Both passes share one folder, which works because neither may change it; the snapshot is
  // compared at the end of each pass.
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "check" : "run");
    std::vector<std::string> with = in(dir, args);
    if (check) with.insert(with.begin(), "--check");
    const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, with, options);
    e2e::expect_clean_end(r);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, check ? "" : "Error opening output file.");
    // A run ends at its first problem; a check tells the page set's folder as well.
    EXPECT_EQ(r.err, in(dir, check ? web + "veldrin: cannot create {dir}/NOPAGES/index.html: No such file or directory\n"
                                   : web));
    // For the run this also means that no OUT.TXT or STATE.TXT is left behind, although their
    // folder exists and could have taken them.
    EXPECT_TRUE(e2e::snapshot(dir.path()) == before);
  }
}

TEST(Check, AConfigurationThatDoesNotOpenIsTheOneProblem) {
  testkit::RunOptions options;
  // The entry is a bare name with no folder after it. The message expected below requires that the
  // program finds no mapping for C:.
  options.env = {"DOS_DRIVE_C"};
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"--check", "C:\\BBS\\LISTER.CFG"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "veldrin: C: in 'C:\\BBS\\LISTER.CFG' is not mapped: set DOS_DRIVE_C to the folder that stands for C:\n");
  // No data path is given, so the check has nothing to examine: it must end with exit code 1 and a
  // single line on standard error.
  const testkit::RunResult no_path = testkit::run_program(MARBECK_PATH, {"--check"}, options);
  EXPECT_EQ(no_path.exit_code, 1);
  EXPECT_EQ(no_path.out, "");
  EXPECT_EQ(no_path.err, "marbeck: no data path named; see 'marbeck --help'\n");
}

}  // namespace
