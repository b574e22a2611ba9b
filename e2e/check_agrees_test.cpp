// --check against the run it stands for: each broken setup goes through both, and --check
// must end as the run would (0 when the run starts cleanly, 1 otherwise; 0 for a run that
// keeps going past an area and exits 3) and name, among its lines, every line the run
// writes on standard error. The run's own ending is told
// byte for byte, and a failed run, like every check, leaves every file as it was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

// One broken setup and what the plain run makes of it. What --check must return is derived from
// these values in the test body, so a new case states nothing about it. "{dir}" is also replaced
// in the environment and in both expected texts.
struct Case {
  const char* name;  // the test's name
  const char* program;
  // May be null, for a setup that is broken by its arguments or environment alone. It runs after
  // the sample folder and the previous outputs are in place, so it can remove them or change their
  // modes.
  std::function<void(const TempDir&)> prepare;  // breaks the sample folder
  std::vector<std::string> args;                // the run's; "{dir}" is the folder
  std::vector<std::string> env;
  // Root passes permission bits by, so a case that rests on mode 0, 0444 or 0555 must run its
  // program as an ordinary user to meet a refusal.
  bool unprivileged;
  int exit_code;    // the run's
  std::string out;  // the run's message, byte for byte
  std::string err;  // the run's standard error, whole
  // The files made here belong to whoever runs the test, and it takes root to start a program as
  // somebody else, so without root such a case is skipped.
  bool needs_root = false;  // for a file of another user
  // Needed beside the exit code, because 3 is ambiguous: the menu program also ends with 3 when
  // its output leads into a missing folder, and that run must change nothing.
  bool keeps_going = false;  // --keep-going: the run writes everything and exits 3
};

// GoogleTest finds this by the type's namespace and prints the name in its messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A lister configuration RUN.CFG of `data_path`, `listing` and `areas`.
void configure(const TempDir& dir, const std::string& data_path, const std::string& listing,
               const std::string& areas = "0\r\n1\r\n2\r\n") {
  testkit::write_file(dir / "RUN.CFG", e2e::in(dir, data_path + "\r\n" + listing + "\r\n" + areas));
}

// The folder `name`, holding the previous listing OUT.TXT, that the user nobody may
// neither create nor rename files in (mode 555), or only his own (1777).
void folder_with_listing(const TempDir& dir, const std::string& name, mode_t mode) {
  // The file is written before the folder's mode is set, as mode 555 would refuse the new file to
  // a test that does not run as root. The listing itself gets mode 666, so it can still be
  // overwritten in place.
  testkit::write_file(dir / name + "/OUT.TXT", "last night's listing");
  ::chmod((dir / name + "/OUT.TXT").c_str(), 0666);
  ::chmod((dir / name).c_str(), mode);
  configure(dir, "{dir}/DATA/", "{dir}/" + name + "/OUT.TXT");
}

// A last line without a line end still counts, and an empty text gives no lines, so a silent run
// demands nothing of --check.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lister prints this same text, without a line end, whether an output cannot be made, is
// refused or is not named at all. The reason is told on standard error, so the cases differ there.
const std::string kOutputFailed = "Error opening output file.";

// The names become test names and must be unique within this list. In the expected messages a
// missing EXTENDED.DAT or FBASES.DAT is spelt in lower case, while a file that was found is spelt
// as it is on disk. The exit code is 1 for a failure and 3 for a run that kept going.
std::vector<Case> lister_cases() {
  const char* v = VELDRIN_PATH;
  return {
      {"NoConfiguration", v, nullptr, {"NOPE.CFG"}, {}, false, 1, "Error opening CFG file.",
       "veldrin: cannot open NOPE.CFG: No such file or directory\n"},
      {"ConfigurationNamingNoListing", v, [](const auto& d) { testkit::write_file(d / "RUN.CFG", d / "DATA/\r\n"); },
       {"RUN.CFG"}, {}, false, 1, kOutputFailed, "veldrin: RUN.CFG line 2 names no listing to write\n"},
      {"DriveLetterNotMapped", v, [](const auto& d) { configure(d, "C:\\DATA\\", "C:\\BBS\\ALLFILES.TXT"); },
       {"RUN.CFG"}, {"DOS_DRIVE_C"}, false, 1, kOutputFailed,
       "veldrin: C: in 'C:\\BBS\\ALLFILES.TXT' is not mapped: set DOS_DRIVE_C to the folder that stands for C:\n"},
      {"DriveFolderMissing", v, [](const auto& d) { configure(d, "C:\\DATA\\", "{dir}/OUT.TXT"); }, {"RUN.CFG"},
       {"DOS_DRIVE_C={dir}/NOC"}, false, 1, "Error opening EXTENDED.DAT",
       "veldrin: cannot open {dir}/NOC/DATA/extended.dat: the folder of C:, {dir}/NOC, does not exist: set "
       "DOS_DRIVE_C to the folder that stands for C:\n"},
      // After a run with sudo: the listing and the state's lock are root's, each told as that.
      {"ListingAndStateLockOfRoot", v,
       [](const auto& d) {
         ::chmod((d / "OUT.TXT").c_str(), 0644);
         // The test runs as root here, so the lock file is root's. The folder is then opened to
         // everybody, which leaves the files' own owner and mode as the cause of the refusal. The
         // run is expected to name just the listing; --check may tell of the lock as well.
         testkit::write_file(d / "STATE.TXT.lock", "");
         ::chmod(d.path().c_str(), 0777);
       },
       {"LISTER.CFG", "--state={dir}/STATE.TXT"}, {}, true, 1, kOutputFailed,
       "veldrin: cannot create {dir}/OUT.TXT: Permission denied (the file belongs to root, this run's user is "
       "nobody)\n",
       true},
      {"ListingFolderMissingOnAMappedDrive", v,
       [](const auto& d) { configure(d, "C:\\DATA\\", "C:\\NOFOLDER\\OUT.TXT"); },
       {"RUN.CFG"}, {"DOS_DRIVE_C={dir}"}, false, 1, kOutputFailed,
       "veldrin: cannot create {dir}/NOFOLDER/OUT.TXT: No such file or directory\n"},
      {"ExtendedDatMissing", v, [](const auto& d) { fs::remove(d / "DATA/EXTENDED.DAT"); }, {"LISTER.CFG"}, {}, false,
       1, "Error opening EXTENDED.DAT", "veldrin: cannot open {dir}/DATA/extended.dat: No such file or directory\n"},
      {"FbasesDatMissing", v, [](const auto& d) { fs::remove(d / "DATA/FBASES.DAT"); }, {"LISTER.CFG"}, {}, false, 1,
       "Error opening FBASES.DAT", "veldrin: cannot open {dir}/DATA/fbases.dat: No such file or directory\n"},
      {"FbasesDatUnreadableFoundCaseBlind", v, [](const auto& d) { ::chmod((d / "DATA/FBASES.DAT").c_str(), 0); },
       {"LISTER.CFG"}, {}, true, 1, "Error opening FBASES.DAT",
       "veldrin: cannot open {dir}/DATA/FBASES.DAT: Permission denied\n"},
      // The first area met whose .DIR file is missing ends the run, whatever the order.
      {"DirFileMissing", v,
       [](const auto& d) {
         fs::remove(d / "DATA/UTILS.DIR");
         configure(d, "{dir}/DATA/", "{dir}/OUT.TXT", "0\r\n2\r\n1\r\n0\r\n2\r\n");
       },
       {"RUN.CFG"}, {}, false, 1, "Error opening UTILS.DIR",
       "veldrin: RUN.CFG line 5: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory\n"},
      {"DirFileMissingKeepingGoing", v, [](const auto& d) { fs::remove(d / "DATA/UTILS.DIR"); },
       {"LISTER.CFG", "--keep-going"}, {}, false, 3, "",
       "veldrin: LISTER.CFG line 4: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory; "
       "the area is left out\n",
       false, true},
      // Told even when quiet: the exit code alone would not say which area.
      {"DirFileUnreadableKeepingGoingQuietly", v, [](const auto& d) { ::chmod((d / "DATA/GAMES.DIR").c_str(), 0); },
       {"LISTER.CFG", "--keep-going", "--quiet"}, {}, true, 3, "",
       "veldrin: LISTER.CFG line 3: area 0 (Games and Diversions): cannot open {dir}/DATA/GAMES.DIR: Permission "
       "denied; the area is left out\n",
       false, true},
      {"ListingIsAnInputSpeltCaseBlind", v, [](const auto& d) { configure(d, "{dir}/DATA/", "{dir}/DATA/games.dir"); },
       {"RUN.CFG"}, {}, false, 1, kOutputFailed,
       "veldrin: will not write {dir}/DATA/GAMES.DIR: it is one of the files the run reads\n"},
      {"ListingIsAnInputByHardLink", v,
       [](const auto& d) {
         // Both names now lead to the same file and neither is a link to the other, so comparing
         // paths, even resolved ones, would not reveal that writing HARD.TXT overwrites an input.
         fs::create_hard_link(d / "DATA/GAMES.DIR", d / "HARD.TXT");
         configure(d, "{dir}/DATA/", "{dir}/HARD.TXT");
       },
       {"RUN.CFG"}, {}, false, 1, kOutputFailed,
       "veldrin: will not write {dir}/HARD.TXT: it is one of the files the run reads\n"},
      {"ListingIsAnInputBySymbolicLink", v,
       [](const auto& d) {
         // A link's target is relative to the folder that holds the link, so this leads to
         // DATA/GAMES.DIR. The message names the link, as the configuration does, and not the file
         // behind it.
         fs::create_symlink("DATA/GAMES.DIR", d / "LINK.TXT");
         configure(d, "{dir}/DATA/", "{dir}/LINK.TXT");
       },
       {"RUN.CFG"}, {}, false, 1, kOutputFailed,
       "veldrin: will not write {dir}/LINK.TXT: it is one of the files the run reads\n"},
      {"ListingIsTheFileADirLinkLeadsTo", v,
       [](const auto& d) {
         fs::create_directory(d / "STORE");
         // The reverse of the case before: here the input is reached through a link and the
         // listing names the real file. The data stays readable as DATA/GAMES.DIR, so the refusal
         // is the first problem the run meets.
         fs::rename(d / "DATA/GAMES.DIR", d / "STORE/games.bin");
         // The ".." starts from DATA, where the link lies, and so reaches STORE beside it.
         fs::create_symlink("../STORE/games.bin", d / "DATA/GAMES.DIR");
         configure(d, "{dir}/DATA/", "{dir}/STORE/games.bin");
       },
       {"RUN.CFG"}, {}, false, 1, kOutputFailed,
       "veldrin: will not write {dir}/STORE/games.bin: it is one of the files the run reads\n"},
      {"JsonIsTheFileADirLinkLeadsTo", v,
       [](const auto& d) {
         // The same arrangement with an export as the offending output. The listing is in order
         // here, so the comparison of the folder afterwards also shows that it was not written
         // before the export was refused.
         fs::create_directory(d / "STORE");
         fs::rename(d / "DATA/GAMES.DIR", d / "STORE/games.bin");
         fs::create_symlink("../STORE/games.bin", d / "DATA/GAMES.DIR");
       },
       {"LISTER.CFG", "--json={dir}/STORE/games.bin"}, {}, false, 1, kOutputFailed,
       "veldrin: will not write {dir}/STORE/games.bin: it is one of the files the run reads\n"},
      // A link that leads to where another output is about to be made.
      {"JsonADanglingLinkToTheListing", v,
       [](const auto& d) {
         fs::create_directory(d / "DL");
         // The file real.txt does not exist before the run, so there is no file yet whose identity
         // could be compared. The clash shows only when the link is followed to the path that the
         // listing will take. The export is the one named, as the second output to go there.
         fs::create_symlink("real.txt", d / "DL/link.json");
         configure(d, "{dir}/DATA/", "{dir}/DL/real.txt");
       },
       {"RUN.CFG", "--json={dir}/DL/link.json"}, {}, false, 1, kOutputFailed,
       "veldrin: will not write {dir}/DL/link.json twice: another output of the run goes there\n"},
      {"TwoOutputsToOneTarget", v, nullptr, {"LISTER.CFG", "--json={dir}/x.out", "--utf8={dir}/X.OUT"}, {}, false, 1,
       kOutputFailed, "veldrin: will not write {dir}/X.OUT twice: another output of the run goes there\n"},
      {"ListingFolderMissing", v, [](const auto& d) { configure(d, "{dir}/DATA/", "{dir}/NO/OUT.TXT"); }, {"RUN.CFG"},
       {}, false, 1, kOutputFailed, "veldrin: cannot create {dir}/NO/OUT.TXT: No such file or directory\n"},
      {"ExportFolderMissing", v, nullptr, {"LISTER.CFG", "--json={dir}/NO/files.json"}, {}, false, 1, kOutputFailed,
       "veldrin: cannot create {dir}/NO/files.json: No such file or directory\n"},
      {"ListingIsAFolder", v, [](const auto& d) { configure(d, "{dir}/DATA/", "{dir}/MENU"); }, {"RUN.CFG"}, {}, false,
       1, kOutputFailed, "veldrin: cannot create {dir}/MENU: Is a directory\n"},
      {"NewListingInAFolderNotWritable", v,
       [](const auto& d) {
         // The folder is new and empty, so there is no old listing to copy over and the missing
         // write permission is fatal. With a listing already inside, as in
         // ListingInAFolderNotWritable, the run succeeds.
         fs::create_directory(d / "RO");
         ::chmod((d / "RO").c_str(), 0555);
         configure(d, "{dir}/DATA/", "{dir}/RO/OUT.TXT");
       },
       {"RUN.CFG"}, {}, true, 1, kOutputFailed, "veldrin: cannot create {dir}/RO/OUT.TXT: Permission denied\n"},
      {"ListingThatMayNotBeWritten", v, [](const auto& d) { ::chmod((d / "OUT.TXT").c_str(), 0444); },
       {"LISTER.CFG"}, {}, true, 1, kOutputFailed,
       "veldrin: cannot create {dir}/OUT.TXT: Permission denied (the file belongs to root, this run's user is "
       "nobody)\n"},
      // Copied over in place, as the folder takes no new file: no problem at all.
      {"ListingInAFolderNotWritable", v, [](const auto& d) { folder_with_listing(d, "RO", 0555); }, {"RUN.CFG"}, {},
       true, 0, "", ""},
      {"AreaPastTheEndIsAWarningOnly", v,
       [](const auto& d) { configure(d, "{dir}/DATA/", "{dir}/OUT.TXT", "0\r\n7\r\n"); }, {"RUN.CFG"}, {}, false, 0,
       "", "veldrin: RUN.CFG line 4: area 7 is not in FBASES.DAT (3 areas); skipped\n"},
      {"DanglingLinkIntoAMissingFolder", v,
       [](const auto& d) {
         // The link can be read, but the folder of its target is missing. The message therefore
         // names the target's full path, which tells where the folder has to be made.
         fs::create_symlink("NOFOLDER/real.txt", d / "link.txt");
         configure(d, "{dir}/DATA/", "{dir}/link.txt");
       },
       {"RUN.CFG"}, {}, false, 1, kOutputFailed,
       "veldrin: cannot create {dir}/NOFOLDER/real.txt: No such file or directory\n"},
      {"TmpdirMissingWhereTheCopyNeedsIt", v, [](const auto& d) { folder_with_listing(d, "RO", 0555); }, {"RUN.CFG"},
       {"TMPDIR={dir}/NOTMP"}, true, 1, kOutputFailed,
       "veldrin: cannot create {dir}/RO/OUT.TXT: no temporary file can be made in {dir}/NOTMP: No such file or "
       "directory\n"},
      {"TmpdirNotWritableWhereTheCopyNeedsIt", v,
       [](const auto& d) {
         // RO takes no new file, so the old listing has to be copied over in place, and that copy
         // needs a temporary file in TMPDIR. The folder for it exists but refuses new files too,
         // which must be told apart from a missing one.
         folder_with_listing(d, "RO", 0555);
         fs::create_directory(d / "TMP");
         ::chmod((d / "TMP").c_str(), 0555);
       },
       {"RUN.CFG"}, {"TMPDIR={dir}/TMP"}, true, 1, kOutputFailed,
       "veldrin: cannot create {dir}/RO/OUT.TXT: no temporary file can be made in {dir}/TMP: Permission denied\n"},
      // A listing of several hard links is copied over as well, and by root too.
      {"HardLinkedListingWithTmpdirMissing", v,
       [](const auto& d) { fs::create_hard_link(d / "OUT.TXT", d / "OTHER.TXT"); }, {"LISTER.CFG"},
       {"TMPDIR={dir}/NOTMP"}, false, 1, kOutputFailed,
       "veldrin: cannot create {dir}/OUT.TXT: no temporary file can be made in {dir}/NOTMP: No such file or "
       "directory\n"},
      // The sticky bit refuses to replace another user's file, which may still be written
      // in place, as in a folder without write permission.
      {"ListingOfAnotherUserInAStickyFolder", v, [](const auto& d) { folder_with_listing(d, "ST", 01777); },
       {"RUN.CFG"}, {}, true, 0, "", "", true},
      {"ListingOfAnotherUserInAStickyFolderWithTmpdirMissing", v,
       [](const auto& d) { folder_with_listing(d, "ST", 01777); }, {"RUN.CFG"}, {"TMPDIR={dir}/NOTMP"}, true, 1,
       kOutputFailed,
       "veldrin: cannot create {dir}/ST/OUT.TXT: no temporary file can be made in {dir}/NOTMP: No such file or "
       "directory\n",
       true},
  };
}

// The menu program's whole answer on standard output when it cannot find a file. The test compares
// it byte for byte, so the wording, the blank lines and the CR LF line ends must stay as they are.
std::string complaint(const std::string& what) {
  return "\r\n        You Fucked up\r\n\r\nCant Find " + what + "\r\n\r\nGet right next time you dumbshit\r\n\r\n";
}

// Standard output names a file as the user gave it, with a backslash before the file name, and
// standard error names the path that was really tried. Where a run-time error is reported, its
// number is also the exit code, such as 2, 5 or 100; the complaint goes with 1. For --check each
// of these failures becomes 1.
std::vector<Case> menu_cases() {
  const char* m = MARBECK_PATH;
  return {
      {"NoFbasesDat", m, nullptr, {"{dir}/NODATA"}, {}, false, 1, complaint("{dir}/NODATA\\FBASES.DAT"),
       "marbeck: cannot open {dir}/NODATA/FBASES.DAT: No such file or directory\n"},
      {"DriveLetterNotMapped", m, nullptr, {"C:\\BBS\\DATA"}, {"DOS_DRIVE_C"}, false, 1,
       complaint("C:\\BBS\\DATA\\FBASES.DAT"),
       "marbeck: C: in 'C:\\BBS\\DATA\\FBASES.DAT' is not mapped: set DOS_DRIVE_C to the folder that stands for C:\n"},
      {"DriveFolderMissing", m, nullptr, {"C:\\BBS\\DATA"}, {"DOS_DRIVE_C={dir}/NOC"}, false, 1,
       complaint("C:\\BBS\\DATA\\FBASES.DAT"),
       "marbeck: cannot open {dir}/NOC/BBS/DATA/FBASES.DAT: the folder of C:, {dir}/NOC, does not exist: set "
       "DOS_DRIVE_C to the folder that stands for C:\n"},
      {"EmptyFbasesDat", m, [](const auto& d) { testkit::write_file(d / "DATA/FBASES.DAT", ""); }, {"{dir}/DATA"}, {},
       false, 100, "Runtime error 100 at read area record 0 of {dir}/DATA\\FBASES.DAT.\r\n",
       "marbeck: cannot read {dir}/DATA/FBASES.DAT: the file is empty\n"},
      {"NoMiddleAns", m, [](const auto& d) { fs::remove(d / "MENU/MIDDLE.ANS"); }, {"{dir}/DATA"}, {}, false, 1,
       complaint("MIDDLE.ANS"), "marbeck: cannot open {dir}/MENU/MIDDLE.ANS: No such file or directory\n"},
      {"DirFileMissing", m, [](const auto& d) { fs::remove(d / "DATA/GAMES.DIR"); }, {"{dir}/DATA"}, {}, false, 2,
       "Runtime error 002 at open {dir}/DATA\\GAMES.DIR.\r\n",
       "marbeck: cannot open {dir}/DATA/GAMES.DIR: No such file or directory\n"},
      {"DirFileMissingKeepingGoing", m, [](const auto& d) { fs::remove(d / "DATA/UTILS.DIR"); },
       {"{dir}/DATA", "--keep-going", "--quiet"}, {}, false, 3, "",
       "marbeck: area 1 (Utilities): cannot open {dir}/DATA/UTILS.DIR: No such file or directory; it is in the menu "
       "with a count of 0\n",
       false, true},
      {"DirFileUnreadable", m,
       [](const auto& d) {
         ::chmod((d / "DATA/UTILS.DIR").c_str(), 0);
         ::chmod((d / "MENU").c_str(), 0777);  // the menu may be written
       },
       {"{dir}/DATA"}, {}, true, 5, "Runtime error 005 at open {dir}/DATA\\UTILS.DIR.\r\n",
       "marbeck: cannot open {dir}/DATA/UTILS.DIR: Permission denied\n"},
      {"FblistAnsOfRoot", m,
       [](const auto& d) {
         ::chmod((d / "MENU/FBLIST.ANS").c_str(), 0644);
         ::chmod((d / "MENU").c_str(), 0777);
       },
       {"{dir}/DATA"}, {}, true, 5, "Runtime error 005 at create FBLIST.ANS.\r\n",
       "marbeck: cannot create {dir}/MENU/FBLIST.ANS: Permission denied (the file belongs to root, this run's user is "
       "nobody)\n",
       true},
      {"FblistAnsAFolder", m,
       [](const auto& d) {
         // The test has already put a file of this name here, and a folder cannot be created while
         // it is in the way.
         fs::remove(d / "MENU/FBLIST.ANS");
         fs::create_directory(d / "MENU/FBLIST.ANS");
       },
       {"{dir}/DATA"}, {}, false, 5, "Runtime error 005 at create FBLIST.ANS.\r\n",
       "marbeck: cannot create {dir}/MENU/FBLIST.ANS: Is a directory\n"},
      {"FblistAnsALinkToMiddleAns", m,
       [](const auto& d) {
         fs::remove(d / "MENU/FBLIST.ANS");
         // The link leads to a file the menu is built from, so writing through it would destroy an
         // input. The message names the link and not its target.
         fs::create_symlink("MIDDLE.ANS", d / "MENU/FBLIST.ANS");
       },
       {"{dir}/DATA"}, {}, false, 5, "Runtime error 005 at create FBLIST.ANS.\r\n",
       "marbeck: will not write {dir}/MENU/FBLIST.ANS: it is one of the files the build reads\n"},
      {"FblistAnsALinkToADirFile", m,
       [](const auto& d) {
         fs::remove(d / "MENU/FBLIST.ANS");
         // Resolved from MENU, where the link lies, this is DATA/GAMES.DIR, an input found by way
         // of the data folder and not in the menu's own folder.
         fs::create_symlink("../DATA/GAMES.DIR", d / "MENU/FBLIST.ANS");
       },
       {"{dir}/DATA"}, {}, false, 5, "Runtime error 005 at create FBLIST.ANS.\r\n",
       "marbeck: will not write {dir}/MENU/FBLIST.ANS: it is one of the files the build reads\n"},
      {"OutputIsTheFileADirLinkLeadsTo", m,
       [](const auto& d) {
         fs::create_directory(d / "STORE");
         fs::rename(d / "DATA/GAMES.DIR", d / "STORE/games.bin");
         // Reading goes through this link while --output names the real file, so the two spellings
         // have nothing in common and still mean one file.
         fs::create_symlink("../STORE/games.bin", d / "DATA/GAMES.DIR");
       },
       {"{dir}/DATA", "--output={dir}/STORE/games.bin"}, {}, false, 5, "Runtime error 005 at create {dir}/STORE/games.bin.\r\n",
       "marbeck: will not write {dir}/STORE/games.bin: it is one of the files the build reads\n"},
      // Copied over in place, as the folder takes no new file: no problem at all.
      {"FblistAnsInAFolderNotWritable", m, [](const auto& d) { ::chmod((d / "MENU").c_str(), 0555); },
       {"{dir}/DATA"}, {}, true, 0, "", ""},
      {"FblistAnsInAFolderNotWritableWithTmpdirMissing", m, [](const auto& d) { ::chmod((d / "MENU").c_str(), 0555); },
       {"{dir}/DATA"}, {"TMPDIR={dir}/NOTMP"}, true, 2, "Runtime error 002 at create FBLIST.ANS.\r\n",
       "marbeck: cannot create {dir}/MENU/FBLIST.ANS: no temporary file can be made in {dir}/NOTMP: No such file "
       "or directory\n"},
      {"FblistAnsOfAnotherUserInAStickyFolder", m, [](const auto& d) { ::chmod((d / "MENU").c_str(), 01777); },
       {"{dir}/DATA"}, {}, true, 0, "", "", true},
      {"FblistAnsADanglingLinkIntoAMissingFolder", m,
       [](const auto& d) {
         fs::remove(d / "MENU/FBLIST.ANS");
         // The folder of the target is missing, which gives error 3, path not found. The missing
         // TMPDIR above gives 2, although the system's text on standard error is the same in both
         // cases.
         fs::create_symlink("NOFOLDER/x.ans", d / "MENU/FBLIST.ANS");
       },
       {"{dir}/DATA"}, {}, false, 3, "Runtime error 003 at create FBLIST.ANS.\r\n",
       "marbeck: cannot create {dir}/MENU/NOFOLDER/x.ans: No such file or directory\n"},
  };
}

// Holds no state, as each case comes whole in its parameter; both programs share the one test body
// below.
class CheckAgreesWithTheRun : public testing::TestWithParam<Case> {};

// Runs --check first and the plain run second, on the same folder. The order matters: --check must
// leave the folder alone, so the run still meets the same setup, whereas a successful run would
// have replaced the outputs before --check saw them.
TEST_P(CheckAgreesWithTheRun, OnThisSetup) {
  const Case& c = GetParam();
  if (c.needs_root && !testkit::running_as_root()) GTEST_SKIP() << "needs root, to run as another user";
  TempDir dir;
  e2e::make_sample_folder(dir);
  // Old outputs with known contents make it visible when a failed run has touched them, and let
  // the cases cover the replacing of an existing file.
  testkit::write_file(dir / "OUT.TXT", "last night's listing");
  testkit::write_file(dir / "MENU/FBLIST.ANS", "last night's menu");
  // Set explicitly, as the umask may have taken away the write permission of others. It comes
  // before the case's own preparation, so that a case can still tighten the modes.
  for (const char* name : {"OUT.TXT", "MENU/FBLIST.ANS"}) ::chmod((dir / name).c_str(), 0666);  // nobody's too
  if (c.prepare) c.prepare(dir);
  // Taken after the preparation, so the breakage belongs to the state that must be preserved.
  const auto before = e2e::snapshot(dir.path());

  // One side is made a std::string so that the texts are compared; two char pointers would be
  // compared by address.
  const bool lister = std::string(c.program) == VELDRIN_PATH;
  testkit::RunOptions options;
  // The lister gets RUN.CFG and LISTER.CFG as bare names, which lie in the top folder. The menu
  // program is started in MENU, where MIDDLE.ANS and FBLIST.ANS are.
  options.cwd = lister ? dir.path() : dir / "MENU";
  options.env = e2e::in(dir, c.env);
  options.unprivileged = c.unprivileged;
  std::vector<std::string> args = e2e::in(dir, c.args);
  args.insert(args.begin(), "--check");
  const testkit::RunResult check = testkit::run_program(c.program, args, options);
  // Should this fail, the results of the run below are doubtful too, since it starts from the
  // changed folder.
  EXPECT_TRUE(e2e::snapshot(dir.path()) == before) << "--check changed a file";
  // Takes away --check alone, so both calls have the same arguments, environment, folder and user.
  args.erase(args.begin());
  const testkit::RunResult run = testkit::run_program(c.program, args, options);

  e2e::expect_clean_end(run);
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.out, e2e::in(dir, c.out));
  // The whole of standard error must match, so one extra line from the run fails the case, while
  // --check below is allowed to say more.
  EXPECT_EQ(run.err, e2e::in(dir, c.err));
  // A listing run with --keep-going exits with 3 and goes to the second branch, where its outputs
  // must have changed. The menu run with a dangling link also exits with 3, but without the flag
  // it must have left the folder alone.
  if (run.exit_code != 0 && !c.keeps_going) {
    EXPECT_TRUE(e2e::snapshot(dir.path()) == before) << "a failed run changed a file";
  } else {
    EXPECT_FALSE(e2e::snapshot(dir.path()) == before) << "the run wrote nothing";
  }

  e2e::expect_clean_end(check);
  // The condition covers both terms before the question mark: a run ending with 0 asks for 0, one
  // ending with 3 while keeping going also asks for 0, and one ending with 100 asks for 1.
  EXPECT_EQ(check.exit_code, run.exit_code == 0 || c.keeps_going ? 0 : 1);
  EXPECT_EQ(check.out, "");
  const std::vector<std::string> told = lines(check.err);
  // Each line must be found whole, but the order does not count and further lines are allowed: a
  // run stops at its first fatal problem, while --check may go on to tell others.
  for (const std::string& line : lines(run.err)) {
    EXPECT_TRUE(std::find(told.begin(), told.end(), line) != told.end())
        << "--check does not tell: " << line << "\nit tells:\n" << check.err;
  }
}

// GoogleTest accepts only letters, digits and underscores in such a name, so the names in the
// tables must keep to these.
std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// The prefix keeps the two lists apart, so both may have a case named DriveLetterNotMapped; this
// one runs as Veldrin/CheckAgreesWithTheRun.OnThisSetup/DriveLetterNotMapped.
INSTANTIATE_TEST_SUITE_P(Veldrin, CheckAgreesWithTheRun, testing::ValuesIn(lister_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Marbeck, CheckAgreesWithTheRun, testing::ValuesIn(menu_cases()), case_name);

}  // namespace
