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

// "{dir}" in a case stands for the test's folder.
std::string in(const testkit::TempDir& dir, std::string text) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.path());
  return text;
}

std::vector<std::string> in(const testkit::TempDir& dir, const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) out.push_back(in(dir, text));
  return out;
}

// A configuration in the sample folder writing `listing`, with the areas 0, 1 and 2.
void configure(const testkit::TempDir& dir, const std::string& data_path, const std::string& listing) {
  testkit::write_file(dir / "RUN.CFG", in(dir, data_path + "\r\n" + listing + "\r\n0\r\n1\r\n2\r\n"));
}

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

void run_cases(const char* program, const std::vector<FailureCase>& cases, const char* cwd = "") {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    e2e::make_sample_folder(dir);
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
    ::chmod((dir / "DATA").c_str(), 0755);
    ::chmod((dir / "RO").c_str(), 0755);
  }
}

void read_only_folder(const testkit::TempDir& dir) {
  fs::create_directory(dir / "RO");
  ::chmod((dir / "RO").c_str(), 0555);
}

TEST(Diagnostics, EveryFailureOfTheListerNamesThePathTriedAndTheReason) {
  const std::vector<FailureCase> cases = {
      {"no such configuration", nullptr, {"NOPE.CFG"}, "", {}, false, 1, "Error opening CFG file.",
       "veldrin: cannot open NOPE.CFG: No such file or directory\n"},
      {"drive letter not mapped",
       [](const auto& dir) { configure(dir, "C:\\DATA\\", "C:\\BBS\\ALLFILES.TXT"); },
       {"RUN.CFG"}, "", {"DOS_DRIVE_C"}, false, 1, "Error opening output file.",
       "veldrin: C: in 'C:\\BBS\\ALLFILES.TXT' is not mapped: set DOS_DRIVE_C to the folder that stands for C:\n"},
      {"listing's folder missing, drive mapped",
       [](const auto& dir) { configure(dir, "C:\\DATA\\", "C:\\NOFOLDER\\OUT.TXT"); },
       {"RUN.CFG"}, "", {"DOS_DRIVE_C={dir}"}, false, 1, "Error opening output file.",
       "veldrin: cannot create {dir}/NOFOLDER/OUT.TXT: No such file or directory\n"},
      {"listing's folder not writable",
       [](const auto& dir) { read_only_folder(dir); configure(dir, "{dir}/DATA/", "{dir}/RO/OUT.TXT"); },
       {"RUN.CFG"}, "", {}, true, 1, "Error opening output file.",
       "veldrin: cannot create {dir}/RO/OUT.TXT: Permission denied\n"},
      {"listing is a folder", [](const auto& dir) { configure(dir, "{dir}/DATA/", "{dir}/MENU"); },
       {"RUN.CFG"}, "", {}, false, 1, "Error opening output file.", "veldrin: cannot create {dir}/MENU: Is a directory\n"},
      {"no listing line", [](const auto& dir) { testkit::write_file(dir / "RUN.CFG", dir / "DATA/\r\n"); },
       {"RUN.CFG"}, "", {}, false, 1, "Error opening output file.", "veldrin: RUN.CFG line 2 names no listing to write\n"},
      {"listing is an input, spelt case-blind", [](const auto& dir) { configure(dir, "{dir}/DATA/", "{dir}/DATA/games.dir"); },
       {"RUN.CFG"}, "", {}, false, 1, "Error opening output file.",
       "veldrin: will not write {dir}/DATA/GAMES.DIR: it is one of the files the run reads\n"},
      {"export's folder missing", nullptr, {"LISTER.CFG", "--json={dir}/NO/files.json"}, "", {}, false, 1,
       "Error opening output file.", "veldrin: cannot create {dir}/NO/files.json: No such file or directory\n"},
      {"two exports to one file", nullptr, {"LISTER.CFG", "--json={dir}/x.out", "--utf8={dir}/X.OUT"}, "", {}, false, 1,
       "Error opening output file.", "veldrin: will not write {dir}/X.OUT twice: another output of the run goes there\n"},
      {"EXTENDED.DAT missing", [](const auto& dir) { fs::remove(dir / "DATA/EXTENDED.DAT"); }, {"LISTER.CFG"}, "", {},
       false, 1, "Error opening EXTENDED.DAT", "veldrin: cannot open {dir}/DATA/extended.dat: No such file or directory\n"},
      {"FBASES.DAT unreadable, found case-blind", [](const auto& dir) { ::chmod((dir / "DATA/FBASES.DAT").c_str(), 0); },
       {"LISTER.CFG"}, "", {}, true, 1, "Error opening FBASES.DAT",
       "veldrin: cannot open {dir}/DATA/FBASES.DAT: Permission denied\n"},
      {".DIR missing", [](const auto& dir) { fs::remove(dir / "DATA/UTILS.DIR"); }, {"LISTER.CFG"}, "", {}, false, 1,
       "Error opening UTILS.DIR", "veldrin: cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"},
      {"disk full", [](const auto& dir) { configure(dir, "{dir}/DATA/", "/dev/full"); }, {"RUN.CFG"}, "", {}, false, 1,
       "Error writing output file.", "veldrin: cannot write /dev/full: disk full\n"},
      {"dialogue: configuration's folder missing", nullptr, {"/C"}, "NO/NEW.CFG\n{dir}/DATA\nOUT.TXT\nYYY", {}, false, 1,
       "Error opening configuration file!", "veldrin: cannot create NO/NEW.CFG: No such file or directory\n"},
      {"dialogue: no FBASES.DAT", nullptr, {"/C"}, "NEW.CFG\nNODATA\n", {}, false, 1, "Error opening FBASES.DAT",
       "veldrin: cannot open NODATA/fbases.dat: No such file or directory\n"},
      {"dialogue: disk full", nullptr, {"/C"}, "/dev/full\n{dir}/DATA\nOUT.TXT\nYYY", {}, false, 1,
       "Error writing configuration file!", "veldrin: cannot write /dev/full: disk full\n"},
  };
  run_cases(VELDRIN_PATH, cases);
}

TEST(Diagnostics, EveryComplaintAndRuntimeErrorOfTheMenuBuilderNamesThePathAndTheReason) {
  const std::string fbases_complaint =
      "\r\n        You Fucked up\r\n\r\nCant Find {dir}/NODATA\\FBASES.DAT\r\n\r\nGet right next time you dumbshit\r\n\r\n";
  const std::vector<FailureCase> cases = {
      {"no FBASES.DAT", nullptr, {"{dir}/NODATA"}, "", {}, false, 1, fbases_complaint,
       "marbeck: cannot open {dir}/NODATA/FBASES.DAT: No such file or directory\n"},
      {"drive letter not mapped", nullptr, {"C:\\BBS\\DATA"}, "", {"DOS_DRIVE_C"}, false, 1,
       "\r\n        You Fucked up\r\n\r\nCant Find C:\\BBS\\DATA\\FBASES.DAT\r\n\r\nGet right next time you dumbshit\r\n\r\n",
       "marbeck: C: in 'C:\\BBS\\DATA\\FBASES.DAT' is not mapped: set DOS_DRIVE_C to the folder that stands for C:\n"},
      {"no MIDDLE.ANS", [](const auto& dir) { fs::remove(dir / "MENU/MIDDLE.ANS"); }, {"{dir}/DATA"}, "", {}, false, 1,
       "\r\n        You Fucked up\r\n\r\nCant Find MIDDLE.ANS\r\n\r\nGet right next time you dumbshit\r\n\r\n",
       "marbeck: cannot open {dir}/MENU/MIDDLE.ANS: No such file or directory\n"},
      {".DIR missing", [](const auto& dir) { fs::remove(dir / "DATA/GAMES.DIR"); }, {"{dir}/DATA"}, "", {}, false, 2,
       "Runtime error 002 at open {dir}/DATA\\GAMES.DIR.\r\n",
       "marbeck: cannot open {dir}/DATA/GAMES.DIR: No such file or directory\n"},
      {".DIR unreadable", [](const auto& dir) {
         ::chmod((dir / "DATA/UTILS.DIR").c_str(), 0);
         ::chmod((dir / "MENU").c_str(), 0777);  // the menu may be written
       },
       {"{dir}/DATA"}, "", {},
       true, 5, "Runtime error 005 at open {dir}/DATA\\UTILS.DIR.\r\n",
       "marbeck: cannot open {dir}/DATA/UTILS.DIR: Permission denied\n"},
      {"FBASES.DAT empty", [](const auto& dir) { testkit::write_file(dir / "DATA/FBASES.DAT", ""); }, {"{dir}/DATA"}, "",
       {}, false, 100, "Runtime error 100 at read area record 0 of {dir}/DATA\\FBASES.DAT.\r\n",
       "marbeck: cannot read {dir}/DATA/FBASES.DAT: the file is empty\n"},
      {"FBLIST.ANS a folder", [](const auto& dir) { fs::create_directory(dir / "MENU/FBLIST.ANS"); }, {"{dir}/DATA"}, "",
       {}, false, 5, "Runtime error 005 at create FBLIST.ANS.\r\n", "marbeck: cannot create {dir}/MENU/FBLIST.ANS: Is a directory\n"},
      {"disk full", [](const auto& dir) { fs::create_symlink("/dev/full", dir / "MENU/FBLIST.ANS"); }, {"{dir}/DATA"},
       "", {}, false, 101, "Runtime error 101 at close FBLIST.ANS.\r\n", "marbeck: cannot write {dir}/MENU/FBLIST.ANS: disk full\n"},
  };
  run_cases(MARBECK_PATH, cases, "MENU");
}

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
    EXPECT_EQ(r.err, in(dir, std::string(quiet ? "" : "veldrin: TWO.CFG line 3: area 9 is not in FBASES.DAT (3 areas); skipped\n") +
                                 "veldrin: cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"));
  }
}

TEST(Check, AGoodSetupIsQuietAndLeavesEveryFileAsItWas) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::write_file(dir / "OUT.TXT", "the last listing");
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
  fs::create_directory(dir / "MENU/FBLIST.ANS");
  testkit::write_file(dir / "RUN.CFG", dir / "DATA/\r\n" + (dir / "NOFOLDER/OUT.TXT") + "\r\n0\r\n1\r\n4\r\n2\r\n");
  const auto before = e2e::snapshot(dir.path());
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.unprivileged = true;
  const testkit::RunResult lister = testkit::run_program(
      VELDRIN_PATH, {"RUN.CFG", "--check", "--html=" + (dir / "MENU"), "--json=" + (dir / "RO/files.json")}, options);
  EXPECT_EQ(lister.exit_code, 1);
  EXPECT_EQ(lister.out, "");
  EXPECT_EQ(lister.err, in(dir, "veldrin: RUN.CFG line 5: area 4 is not in FBASES.DAT (3 areas); skipped\n"
                                "veldrin: cannot create {dir}/NOFOLDER/OUT.TXT: No such file or directory\n"
                                "veldrin: cannot create {dir}/RO/files.json: Permission denied\n"
                                "veldrin: cannot create {dir}/MENU: Is a directory\n"
                                "veldrin: cannot open {dir}/DATA/extended.dat: No such file or directory\n"
                                "veldrin: cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"
                                "veldrin: cannot open {dir}/DATA/NEWUP.DIR: No such file or directory\n"));
  options.cwd = dir / "MENU";
  const testkit::RunResult menu = testkit::run_program(MARBECK_PATH, {"--check", dir / "DATA"}, options);
  EXPECT_EQ(menu.exit_code, 1);
  EXPECT_EQ(menu.out, "");
  EXPECT_EQ(menu.err, in(dir, "marbeck: cannot open {dir}/MENU/MIDDLE.ANS: No such file or directory\n"
                              "marbeck: cannot create {dir}/MENU/FBLIST.ANS: Is a directory\n"
                              "marbeck: cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"
                              "marbeck: cannot open {dir}/DATA/NEWUP.DIR: No such file or directory\n"));
  EXPECT_TRUE(e2e::snapshot(dir.path()) == before);
  ::chmod((dir / "RO").c_str(), 0755);
}

TEST(Check, AConfigurationThatDoesNotOpenIsTheOneProblem) {
  testkit::RunOptions options;
  options.env = {"DOS_DRIVE_C"};
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"--check", "C:\\BBS\\LISTER.CFG"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "veldrin: C: in 'C:\\BBS\\LISTER.CFG' is not mapped: set DOS_DRIVE_C to the folder that stands for C:\n");
  const testkit::RunResult no_path = testkit::run_program(MARBECK_PATH, {"--check"}, options);
  EXPECT_EQ(no_path.exit_code, 1);
  EXPECT_EQ(no_path.out, "");
  EXPECT_EQ(no_path.err, "marbeck: no data path named; see 'marbeck --help'\n");
}

}  // namespace
