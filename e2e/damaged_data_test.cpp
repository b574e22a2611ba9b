// Damaged BBS data and configurations, run end to end through both tools and the dialogue:
// each ends the documented way, never with a signal, a sanitizer report or a hang.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;

std::string all_ff(std::size_t n) { return std::string(n, '\xff'); }

// Overwrites record n, counted from 0, in a copy of the file's bytes: with size 146 and n 2 it
// replaces bytes 292 to 437. The record must be exactly `size` bytes long, or the records after it
// would shift, and an offset past the end makes std::string throw.
std::string replace_record(std::string file, std::size_t size, std::size_t n, const std::string& record) {
  return file.replace(n * size, size, record);
}

// One kind of damage and how each of the three runs must end. The initializers in damaged_cases()
// are positional, so the order of the fields matters.
struct Case {
  const char* what;
  std::function<void(const TempDir&)> damage;
  // What the lister, the dialogue (answering Y to everything) and the menu builder end with.
  int lister_exit;
  std::string lister_out;
  int wizard_exit;
  std::string wizard_out;
  int menu_exit;
  std::string menu_out_prefix;
};

// Passes the file's whole content through `change` and writes the result back. The file must
// already exist, since the result of read_file is dereferenced.
void rewrite(const TempDir& dir, const std::string& name, const std::function<std::string(std::string)>& change) {
  testkit::write_file(dir / name, change(*testkit::read_file(dir / name)));
}

// The file has to go first, because mkdir fails on a name that exists. On Linux a folder opens for
// reading and only the read fails, so a tool cannot rely on the open alone to notice one.
void make_folder_in_place(const TempDir& dir, const std::string& name) {
  ::unlink((dir / name).c_str());
  ::mkdir((dir / name).c_str(), 0755);
}

const std::string kError2 = "Runtime error 002 at ";

std::vector<Case> damaged_cases() {
  return {
      {"area records of all 0xFF (length bytes of 255)",
       [](const TempDir& d) { testkit::write_file(d / "DATA/FBASES.DAT", all_ff(3 * 237)); },
       1, "Error opening " + all_ff(195) + ".DIR", 0, "", 2, kError2},
      {"file records of all 0xFF",
       [](const TempDir& d) { testkit::write_file(d / "DATA/GAMES.DIR", all_ff(4 * 146)); },
       0, "", 0, "", 0, ""},
      {"extended records of all 0xFF",
       [](const TempDir& d) { rewrite(d, "DATA/EXTENDED.DAT", [](std::string s) { return all_ff(s.size()); }); },
       0, "", 0, "", 0, ""},
      {"extended indexes far beyond EXTENDED.DAT",
       [](const TempDir& d) {
         rewrite(d, "DATA/GAMES.DIR", [](std::string s) {
           s = replace_record(s, 146, 1, testkit::file_record("A.ZIP", "wraps onto record 0", 1, 21053722));
           return replace_record(s, 146, 2, testkit::file_record("B.ZIP", "last record number", 1, 0xFFFFFFFE));
         });
       },
       0, "", 0, "", 0, ""},
      {"huge and negative area numbers",
       [](const TempDir& d) {
         // The sample has areas 0 to 2, so 3 is the first number past them; -32768 and 32767 are
         // the ends of a signed 16-bit integer, and the long row of nines overflows even 64 bits.
         // The lister must pass over them all and still end with 0.
         testkit::write_file(d / "LISTER.CFG", d.path() + "/DATA/\r\n" + d.path() +
                                                   "/OUT.TXT\r\n-1\r\n-32768\r\n32767\r\n99999999999999999999999\r\n3\r\n");
       },
       0, "", 0, "", 0, ""},
      {"truncated files",
       [](const TempDir& d) {
         // 300 bytes are records 0 and 1 plus 8 bytes of record 2, and FBASES.DAT keeps two whole
         // areas plus 100 bytes of the third. The lister and the dialogue must end with 0 all the
         // same, while the menu builder ends with run-time error 100.
         rewrite(d, "DATA/GAMES.DIR", [](std::string s) { return s.substr(0, 300); });
         rewrite(d, "DATA/EXTENDED.DAT", [](std::string s) { return s.substr(0, 250); });
         rewrite(d, "DATA/FBASES.DAT", [](std::string s) { return s.substr(0, 2 * 237 + 100); });
       },
       0, "", 0, "", 100, "Runtime error 100 at "},
      {"a folder in place of FBASES.DAT",
       [](const TempDir& d) { make_folder_in_place(d, "DATA/FBASES.DAT"); },
       1, "Error opening FBASES.DAT", 1, "Error opening FBASES.DAT", 1, "\r\n        You Fucked up\r\n\r\nCant Find "},
      {"a folder in place of EXTENDED.DAT",
       [](const TempDir& d) { make_folder_in_place(d, "DATA/EXTENDED.DAT"); },
       1, "Error opening EXTENDED.DAT", 0, "", 0, ""},
      {"a folder in place of a .DIR file",
       [](const TempDir& d) { make_folder_in_place(d, "DATA/UTILS.DIR"); },
       1, "Error opening UTILS.DIR", 0, "", 5, "Runtime error 005 at "},
      {"a configuration of binary garbage",
       [](const TempDir& d) {
         std::string garbage;
         // The unsigned product wraps modulo 2^32 and its top byte is taken, so the bytes are the
         // same in every run: i = 0 gives 0x00, i = 1 gives 0x9E, i = 2 gives 0x3C.
         for (unsigned i = 0; garbage.size() < 5000; ++i) {
           const char c = static_cast<char>((i * 2654435761u) >> 24);
           // A line feed would end the line and a Ctrl-Z the file, so both are left out and the
           // 5,000 bytes stay one line.
           if (c != '\n' && c != '\x1a') garbage += c;
         }
         testkit::write_file(d / "LISTER.CFG", garbage);
       },
       // Its zero bytes would cut its paths short: refused before anything is written.
       1, "Error reading CFG file.", 0, "", 0, ""},
      {"a configuration with a 100,000-character data path",
       [](const TempDir& d) { testkit::write_file(d / "LISTER.CFG", std::string(100000, 'D') + "\r\nOUT.TXT\r\n0\r\n"); },
       1, "Error reading CFG file.", 0, "", 0, ""},  // longer than any configuration line
      {"a configuration with a 100,000-character area line",
       [](const TempDir& d) {
         testkit::write_file(d / "LISTER.CFG", d.path() + "/DATA/\r\n" + d.path() + "/OUT.TXT\r\n1" +
                                                   std::string(100000, 'x') + "\r\n2\r\n");
       },
       1, "Error reading CFG file.", 0, "", 0, ""},
      {"NUL bytes in names and templates",
       [](const TempDir& d) {
         // The explicit lengths carry the text past its NUL, where a plain literal would stop.
         // They must match the literals: "Ga\0mes" is 6 characters, "A\0B.ZIP" is 7.
         testkit::write_file(d / "DATA/FBASES.DAT", testkit::area_record(std::string("Ga\0mes", 6), "GAMES") +
                                                        testkit::area_record("Utils", std::string("UT\0ILS", 6)));
         testkit::write_file(d / "DATA/UT.DIR", "");
         rewrite(d, "DATA/GAMES.DIR", [](std::string s) {
           return replace_record(s, 146, 1, testkit::file_record(std::string("A\0B.ZIP", 7), std::string("x\0y", 3), 5));
         });
         testkit::write_file(d / "MENU/MIDDLE.ANS", std::string("\0[%1]\0", 6));
       },
       0, "", 0, "", 2, kError2},
  };
}

// The three programs run one after another on the same damaged folder, which is made anew for each
// case, so that damage does not add up between cases.
TEST(DamagedData, EveryToolEndsTheDocumentedWay) {
  for (const Case& c : damaged_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    e2e::make_sample_folder(dir);
    c.damage(dir);

    const testkit::RunResult lister = e2e::run_lister(dir);
    e2e::expect_clean_end(lister);
    EXPECT_EQ(lister.exit_code, c.lister_exit);
    EXPECT_EQ(lister.out, c.lister_out);

    const testkit::RunResult wizard = e2e::run_wizard(dir, "YYYYYYYY");
    e2e::expect_clean_end(wizard);
    EXPECT_EQ(wizard.exit_code, c.wizard_exit);
    EXPECT_EQ(wizard.out, c.wizard_out);

    const testkit::RunResult menu = e2e::run_menu(dir);
    e2e::expect_clean_end(menu);
    EXPECT_EQ(menu.exit_code, c.menu_exit);
    EXPECT_EQ(menu.out.substr(0, c.menu_out_prefix.size()), c.menu_out_prefix) << menu.out;
    // Every string starts with an empty prefix, so the check above proves nothing for such a case;
    // silence needs a check of its own.
    if (c.menu_out_prefix.empty()) {
      EXPECT_EQ(menu.out, "");
    }
  }
}

// What some of the damaged cases put into the listing and the menu.
TEST(DamagedData, ListingShowsWhatTheRecordsHoldWithinTheirFields) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  // Record 0 is not listed, so two records of 0xFF make one file, whose size is also the area's
  // total.
  testkit::write_file(dir / "DATA/GAMES.DIR", all_ff(2 * 146));
  testkit::write_file(dir / "DATA/EXTENDED.DAT", all_ff(204));
  rewrite(dir, "DATA/UTILS.DIR", [](std::string s) {
    return replace_record(s, 146, 1, testkit::file_record("WRAP.ZIP", "beyond", 1, 21053722));
  });
  ASSERT_EQ(e2e::run_lister(dir).exit_code, 0);
  const std::string listing = *testkit::read_file(dir / "OUT.TXT");
  // 12 x 0xFF, the largest size, 64 x 0xFF: every length byte cut to its field.
  EXPECT_NE(listing.find(all_ff(12) + "   8388735  " + all_ff(64) + "\r\n"), std::string::npos);
  // An index far past the end of EXTENDED.DAT yields no extended lines: QEDIT.ZIP follows
  // WRAP.ZIP's own line directly.
  EXPECT_NE(listing.find("WRAP.ZIP         1  beyond\r\nQEDIT.ZIP"), std::string::npos);
  EXPECT_NE(listing.find("Totals: 8388735 bytes in 1 file(s)\r\n"), std::string::npos);
}

// A million areas: the dialogue asks about each and completes at the end of its input, the
// lister finds a far area, the menu builder expands them all.
TEST(DamagedData, FbasesOfAMillionAreas) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  // Growing the file fills it with zero bytes, so 999,997 areas with an empty dir_name follow the
  // sample's three, and all of them share the one empty DATA/.DIR made below.
  ASSERT_EQ(::truncate((dir / "DATA/FBASES.DAT").c_str(), 1000000 * 237), 0);  // zero records after area 2
  testkit::write_file(dir / "DATA/.DIR", "");  // the .DIR file of an area with an empty dir_name
  testkit::write_file(dir / "MENU/MIDDLE.ANS", "%2,");
  testkit::write_file(dir / "LISTER.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n32767\r\n");

  // Generous time limits: the sanitizer builds are slow over a million records.
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.timeout_seconds = 900;
  const testkit::RunResult lister = testkit::run_program(VELDRIN_PATH, {"LISTER.CFG"}, options);
  e2e::expect_clean_end(lister);
  EXPECT_EQ(lister.exit_code, 0);
  EXPECT_NE(testkit::read_file(dir / "OUT.TXT")->find("Totals: 0 bytes in 0 file(s)"), std::string::npos);

  // After the three names come answers for areas 0 to 2 only; the areas still unanswered at the
  // end of the input are left out, so NEW.CFG lists just area 2. The dialogue also ends the data
  // path with a backslash.
  options.stdin_data = "NEW.CFG\n" + dir.path() + "/DATA\nOUT.TXT\nNNY";
  const testkit::RunResult wizard = testkit::run_program(VELDRIN_PATH, {"/C"}, options);
  e2e::expect_clean_end(wizard);
  EXPECT_EQ(wizard.exit_code, 0);
  EXPECT_EQ(testkit::read_file(dir / "NEW.CFG"), dir.path() + "/DATA\\\r\nOUT.TXT\r\n2\r\n");

  options.stdin_data.clear();
  options.cwd = dir / "MENU";
  const testkit::RunResult menu = testkit::run_program(MARBECK_PATH, {dir / "DATA"}, options);
  e2e::expect_clean_end(menu);
  EXPECT_EQ(menu.exit_code, 0);
  // Each pass of MIDDLE.ANS writes the area's %2 and a comma: 5, 4 and 0 for the sample's three
  // areas, then 999,997 zeros.
  std::string passes = "5,4,0,";
  for (int i = 3; i < 1000000; ++i) passes += "0,";
  const std::string fblist = *testkit::read_file(dir / "MENU/FBLIST.ANS");
  const std::size_t at = fblist.find(passes);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(fblist[at + passes.size()], '0');  // no pass more
}

}  // namespace
