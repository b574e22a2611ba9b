// VELDRIN.EXE and MARBECK.EXE as Windows programs: standard output carries CR LF as it
// is, the BBS may hold its data files open meanwhile, and the sharing modes decide what
// opens, as they did on DOS.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/windows_host.h"
#include "testkit/testkit.h"

namespace {

// The BBS (or another program) holding a file open while the tools run.
struct Holder {
  Holder(const std::string& path, DWORD sharing)
      : handle(::CreateFileW(host::windows::wide_from_utf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING, 0,
                             nullptr)) {}
  ~Holder() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE handle;
};

struct Bbs {
  testkit::TempDir dir;
  Bbs() {
    testkit::write_bbs(dir / "DATA", "area GAMES Games\nfile A.ZIP 10 An archive\n");
    testkit::write_file(dir / "MIDDLE.ANS", "%1 %2\r\n");
    testkit::write_file(dir / "RUN.CFG", dir / "DATA\\\r\n" + dir / "LIST.TXT\r\n0\r\n");
  }
  testkit::RunResult veldrin(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env = env;
    return testkit::run_program(VELDRIN_PATH, args, options);
  }
  testkit::RunResult marbeck() const {
    testkit::RunOptions options;
    options.cwd = dir.path();
    return testkit::run_program(MARBECK_PATH, {dir / "DATA"}, options);
  }
};

TEST(WindowsPrograms, StandardOutputCarriesCrLfUnchanged) {
  Bbs bbs;
  testkit::RunOptions options;
  options.cwd = bbs.dir.path();
  const testkit::RunResult menu = testkit::run_program(MARBECK_PATH, {}, options);
  EXPECT_EQ(menu.exit_code, 1);
  EXPECT_EQ(menu.out,
            "\r\n        You Fucked up\r\nRun with the parameter thingy like this:\r\n\r\n"
            "MARBECK.EXE <Renegade data path>\r\n\r\nfor example: MARBECK C:\\RENEGADE\\DATA \r\n");
  const testkit::RunResult lister = bbs.veldrin({});
  EXPECT_EQ(lister.exit_code, 1);
  EXPECT_NE(lister.out.find("\r\n\nUsage:\r\n\nVELDRIN <cfg file>\r\n\nVELDRIN /C to configure\r\n"), std::string::npos)
      << lister.out;
  EXPECT_EQ(lister.out.find("\r\r"), std::string::npos);
}

// Paths and the title from the wide command line: letters outside the ANSI code page
// reach the program whole, and the paths name the files of exactly the characters typed.
TEST(WindowsPrograms, ExportsTakeTheirPathsAndTitleFromTheWideCommandLine) {
  Bbs bbs;
  const testkit::RunResult run = bbs.veldrin({"--json=Dateien f\xC3\xBCr \xC3\x9C" "ber.json", "RUN.CFG",
                                              "--html=\xC3\x9C" "bersicht.html", "--utf8=LIST.UTF8",
                                              "--title=Dateien \xE2\x80\x93 f\xC3\xBCr alle \xE2\x98\xBA"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::optional<std::string> json = testkit::read_file(bbs.dir / "Dateien f\xC3\xBCr \xC3\x9C" "ber.json");
  ASSERT_TRUE(json.has_value());
  EXPECT_NE(json->find("{\"name\": \"A.ZIP\", \"size\": 10, \"description\": \"An archive\", \"extended\": []}"),
            std::string::npos)
      << *json;
  const std::optional<std::string> page = testkit::read_file(bbs.dir / "\xC3\x9C" "bersicht.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->find("<title>Dateien \xE2\x80\x93 f\xC3\xBCr alle \xE2\x98\xBA</title>"), std::string::npos);
  EXPECT_TRUE(testkit::exists(bbs.dir / "LIST.UTF8"));

  // Two exports to one file that is not there yet, in two spellings: refused, nothing made.
  const testkit::RunResult twice = bbs.veldrin({"RUN.CFG", "--json=SAME.OUT", "--utf8=DATA\\..\\same.out"});
  EXPECT_EQ(twice.exit_code, 1);
  EXPECT_EQ(twice.out, "Error opening output file.");
  EXPECT_FALSE(testkit::exists(bbs.dir / "SAME.OUT"));

  const testkit::RunResult mistyped = bbs.veldrin({"--jsn=x", "RUN.CFG"});
  EXPECT_EQ(mistyped.exit_code, 1);
  EXPECT_EQ(mistyped.out, "");
  EXPECT_EQ(mistyped.err, "veldrin: unknown option '--jsn=x'; see 'veldrin --help'\r\n");
  testkit::RunOptions options;
  options.cwd = bbs.dir.path();
  const testkit::RunResult version = testkit::run_program(MARBECK_PATH, {"--version"}, options);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "marbeck " PROJECT_VERSION_TEXT "\n");
}

TEST(WindowsPrograms, MistypedConfigurationAndMissingDirFile) {
  Bbs bbs;
  const testkit::RunResult lister = bbs.veldrin({"NOSUCH.CFG"});
  EXPECT_EQ(lister.exit_code, 1);
  EXPECT_EQ(lister.out, "Error opening CFG file.");
  ::DeleteFileW(host::windows::wide_from_utf8(bbs.dir / "DATA\\GAMES.DIR").c_str());
  const testkit::RunResult menu = bbs.marbeck();
  EXPECT_EQ(menu.exit_code, 2);
  EXPECT_EQ(menu.out.rfind("Runtime error 002 at ", 0), 0u) << menu.out;
  EXPECT_EQ(menu.out.substr(menu.out.size() - 3), ".\r\n");
}

TEST(WindowsPrograms, BothToolsRunWhileTheBbsWritesItsDataFiles) {
  Bbs bbs;
  Holder fbases(bbs.dir / "DATA\\FBASES.DAT", FILE_SHARE_READ | FILE_SHARE_WRITE);
  Holder games(bbs.dir / "DATA\\GAMES.DIR", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(fbases.handle, INVALID_HANDLE_VALUE);
  ASSERT_NE(games.handle, INVALID_HANDLE_VALUE);
  const testkit::RunResult lister = bbs.veldrin({"RUN.CFG"});
  EXPECT_EQ(lister.exit_code, 0) << lister.out;
  EXPECT_NE(testkit::read_file(bbs.dir / "LIST.TXT").value_or("").find("A.ZIP"), std::string::npos);
  const testkit::RunResult menu = bbs.marbeck();
  EXPECT_EQ(menu.exit_code, 0) << menu.out;
  EXPECT_EQ(testkit::read_file(bbs.dir / "FBLIST.ANS"), "Games 2\r\n");
}

TEST(WindowsPrograms, ADataFileHeldOpenByTheBbs) {
  // Both programs ask to read only and share everything, so a file that the BBS holds
  // against writing still opens for them; one that it holds against reading does not: a
  // sharing violation, DOS error 32.
  for (const DWORD sharing : {DWORD{FILE_SHARE_READ}, DWORD{0}}) {
    SCOPED_TRACE(sharing);
    Bbs bbs;
    Holder games(bbs.dir / "DATA\\GAMES.DIR", sharing);
    ASSERT_NE(games.handle, INVALID_HANDLE_VALUE);
    const testkit::RunResult lister = bbs.veldrin({"RUN.CFG"});
    const testkit::RunResult menu = bbs.marbeck();
    if (sharing != 0) {
      EXPECT_EQ(lister.exit_code, 0) << lister.out;
      EXPECT_EQ(menu.exit_code, 0) << menu.out;
      EXPECT_EQ(testkit::read_file(bbs.dir / "FBLIST.ANS"), "Games 2\r\n");
    } else {
      EXPECT_EQ(lister.exit_code, 1);
      EXPECT_EQ(lister.out, "Error opening GAMES.DIR");
      EXPECT_EQ(menu.exit_code, 32);
      EXPECT_EQ(menu.out.rfind("Runtime error 032 at open ", 0), 0u) << menu.out;
    }
  }
}

// Two dialogues on the same configuration at once each write a new file of their own: the
// second, finishing first, writes the file, and the first replaces it whole when it ends.
TEST(WindowsPrograms, TwoDialoguesOnTheSameConfigurationEachWriteTheirOwn) {
  Bbs bbs;
  testkit::Started first = testkit::start_program(VELDRIN_PATH, {"/C"}, bbs.dir.path());
  testkit::feed(first, "NEW.CFG\n");
  for (int i = 0; i < 3000 && testkit::new_files(bbs.dir.path(), "NEW.CFG").empty(); ++i) ::Sleep(10);
  ASSERT_EQ(testkit::new_files(bbs.dir.path(), "NEW.CFG").size(), 1u);
  testkit::RunOptions options;
  options.cwd = bbs.dir.path();
  options.stdin_data = "NEW.CFG\nDATA\nOTHER.TXT\nY";
  const testkit::RunResult second = testkit::run_program(VELDRIN_PATH, {"/C"}, options);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nOTHER.TXT\r\n0\r\n");
  testkit::feed(first, "DATA\nLIST.TXT\nY");
  EXPECT_EQ(testkit::wait_program(first), 0);
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.CFG"), "DATA\\\r\nLIST.TXT\r\n0\r\n");
  EXPECT_TRUE(testkit::new_files(bbs.dir.path(), "NEW.CFG").empty());
}

// Wine run by root keeps the read-only attribute in permission bits that root may ignore;
// e2e/CMakeLists.txt runs this once more as an unprivileged user.
TEST(WindowsPrograms, ReadOnlyDataFilesAreReadByBothPrograms) {
  Bbs bbs;
  for (const char* name : {"FBASES.DAT", "GAMES.DIR", "EXTENDED.DAT"}) {
    ASSERT_TRUE(::SetFileAttributesW(host::windows::wide_from_utf8(bbs.dir / "DATA\\" + name).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  if (Holder probe(bbs.dir / "DATA\\FBASES.DAT", FILE_SHARE_READ | FILE_SHARE_WRITE); probe.handle != INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "this host lets the read-only attribute be written through";
  }
  EXPECT_EQ(bbs.veldrin({"RUN.CFG"}).exit_code, 0);
  EXPECT_NE(testkit::read_file(bbs.dir / "LIST.TXT").value_or("").find("A.ZIP"), std::string::npos);
  const testkit::RunResult menu = bbs.marbeck();
  EXPECT_EQ(menu.exit_code, 0) << menu.out;
  EXPECT_EQ(testkit::read_file(bbs.dir / "FBLIST.ANS"), "Games 2\r\n");
}

// Each failure keeps its message on standard output and tells on standard error, in one
// CR LF line, the path Windows was asked for and the reason for the error's number.
TEST(WindowsPrograms, FailuresNameThePathTriedAndTheReasonOnStandardError) {
  struct Case {
    const char* what;
    const char* remove;  // a file of the BBS to take away first, or nothing
    bool menu;
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;  // "{dir}" for the BBS's folder
    std::vector<std::string> env = {};
  };
  const Case cases[] = {
      {"no such configuration", nullptr, false, {"NOPE.CFG"}, 1, "Error opening CFG file.",
       "veldrin: cannot open NOPE.CFG: file not found\r\n"},
      {"drive letter Windows does not have", nullptr, false, {"Q:\\BBS\\LISTER.CFG"}, 1, "Error opening CFG file.",
       "veldrin: Q: in 'Q:\\BBS\\LISTER.CFG' is not mapped: set DOS_DRIVE_Q to the folder that stands for Q:\r\n"},
      {"drive letter whose folder is missing", nullptr, false, {"Q:\\LISTER.CFG"}, 1, "Error opening CFG file.",
       "veldrin: cannot open {dir}\\NOQ\\LISTER.CFG: the folder of Q:, {dir}\\NOQ, does not exist: set DOS_DRIVE_Q "
       "to the folder that stands for Q:\r\n",
       {"DOS_DRIVE_Q={dir}\\NOQ"}},
      {".DIR missing", "DATA\\GAMES.DIR", false, {"RUN.CFG"}, 1, "Error opening GAMES.DIR",
       "veldrin: RUN.CFG line 3: area 0 (Games): cannot open {dir}\\DATA\\GAMES.DIR: file not found\r\n"},
      {"export's folder missing", nullptr, false, {"RUN.CFG", "--json=NO\\files.json"}, 1, "Error opening output file.",
       "veldrin: cannot create NO\\files.json: path not found\r\n"},
      {"menu: .DIR missing", "DATA\\GAMES.DIR", true, {}, 2, "Runtime error 002 at open {dir}\\DATA\\GAMES.DIR.\r\n",
       "marbeck: cannot open {dir}\\DATA\\GAMES.DIR: file not found\r\n"},
      {"check: all well", nullptr, false, {"--check", "RUN.CFG", "--json=files.json"}, 0, "", ""},
      {"check: .DIR missing, export's folder missing", "DATA\\GAMES.DIR", false,
       {"--check", "RUN.CFG", "--json=NO\\files.json"}, 1, "",
       "veldrin: cannot create NO\\files.json: path not found\r\n"
       "veldrin: RUN.CFG line 3: area 0 (Games): cannot open {dir}\\DATA\\GAMES.DIR: file not found\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    if (c.remove != nullptr) std::filesystem::remove(std::filesystem::path(bbs.dir / c.remove));
    const auto in = [&](std::string text) {
      for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, bbs.dir.path());
      return text;
    };
    std::vector<std::string> env;
    for (const std::string& e : c.env) env.push_back(in(e));
    const testkit::RunResult r = c.menu ? bbs.marbeck() : bbs.veldrin(c.args, env);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, in(c.out));
    EXPECT_EQ(r.err, in(c.err));
  }
}

}  // namespace

namespace {

// The bulletin's head for "File listing", with its frame, in the bytes a caller's terminal
// gets: cyan (ESC[0;36m), the title light green (ESC[0;1;32m), the words light grey
// (ESC[0;37m) and the date yellow (ESC[0;1;33m).
std::string bulletin_head(const std::string& since) {
  const std::string blanks32(32, ' '), blanks11(11, ' ');
  std::string double_rule;
  for (int i = 0; i < 76; ++i) double_rule += '\xCD';
  return "\x1b[0m\x1b[2J\x1b[H\x1b[0;36m\xC9" + double_rule + "\xBB\r\n"
         "\xBA" + blanks32 + "\x1b[0;1;32mFile listing" + blanks32 + "\x1b[0;36m\xBA\r\n"
         "\xBA" + blanks11 + "\x1b[0;37mNew files since \x1b[0;1;33m" + since + " 00:00 UTC\x1b[0;37m (the last 7 days)" +
         blanks11 + "\x1b[0;36m\xBA\r\n"
         "\xC8" + double_rule + "\xBC\r\n"
         "\r\n";
}

// What is new, on Windows: two runs a day apart on one state, a file uploaded between them,
// and a second run on the state while the first one's lock is held elsewhere waits.
TEST(WindowsPrograms, TheStateTellsTheNewFilesOfTheSecondNight) {
  Bbs bbs;
  const auto night = [&](const char* clock) {
    testkit::RunOptions options;
    options.cwd = bbs.dir.path();
    options.env = {std::string("SOURCE_DATE_EPOCH=") + clock};
    return testkit::run_program(
        VELDRIN_PATH, {"RUN.CFG", "--state=STATE.TXT", "--new=NEWFILES.TXT", "--atom=NEW.ATOM", "--bulletin=NEW.ANS"},
        options);
  };
  // The state with its feed id, made at the baseline, as "{id}".
  std::string feed_id;
  const auto state = [&] {
    std::string text = testkit::read_file(bbs.dir / "STATE.TXT").value_or("");
    const std::string start = "veldrin-state 2\nfeed\turn:uuid:";
    if (!text.starts_with(start) || text.size() < start.size() + 36) return text;
    if (feed_id.empty()) feed_id = text.substr(start.size(), 36);
    EXPECT_EQ(text.substr(start.size(), 36), feed_id);
    return text.replace(start.size(), 36, "{id}");
  };
  testkit::RunResult first = night("1796083200");  // 2026-12-01T00:00:00Z: the baseline
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(state(), "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tGAMES.DIR\n-\tGAMES.DIR\tA.ZIP\t10\nend 1\n");
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEWFILES.TXT"), "No file is new in the last 7 days.\r\n");
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.ANS"),
            bulletin_head("2026-11-24") + "\x1b[0;37mNo file is new in the last 7 days.\x1b[0m\r\n");
  testkit::write_bbs(bbs.dir / "DATA", "area GAMES Games\nfile A.ZIP 10 An archive\nfile B.ZIP 20 New\n");
  testkit::RunResult second = night("1796169600");  // a day on
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(state(), "veldrin-state 2\nfeed\turn:uuid:{id}\narea\tGAMES.DIR\n-\tGAMES.DIR\tA.ZIP\t10\n"
                     "2026-12-02T00:00:00Z\tGAMES.DIR\tB.ZIP\t20\nend 2\n");
  const std::string news = testkit::read_file(bbs.dir / "NEWFILES.TXT").value_or("");
  EXPECT_NE(news.find("B.ZIP        20  New\r\n"), std::string::npos) << news;
  EXPECT_EQ(news.find("A.ZIP"), std::string::npos);
  const std::string feed = testkit::read_file(bbs.dir / "NEW.ATOM").value_or("");
  EXPECT_NE(feed.find("<id>urn:uuid:" + feed_id + "</id>"), std::string::npos) << feed;
  EXPECT_NE(feed.find("<title>B.ZIP in Games</title>\n<updated>2026-12-02T00:00:00Z</updated>\n"
                      "<content type=\"text\">New</content>"),
            std::string::npos)
      << feed;
  // The area's heading, its rule cyan and its name yellow; the name light green, the size
  // light red (ESC[0;1;31m), the description light grey; the closing rule and the totals.
  std::string rule60, rule78;
  for (int i = 0; i < 60; ++i) rule60 += '\xC4';
  for (int i = 0; i < 78; ++i) rule78 += '\xC4';
  EXPECT_EQ(testkit::read_file(bbs.dir / "NEW.ANS"),
            bulletin_head("2026-11-25") + "\xC4\xC4 \x1b[0;1;33mGames\x1b[0;36m " + rule60 + " 1 new \xC4\xC4\r\n"
            "\x1b[0;1;32mB.ZIP           \x1b[0;1;31m20 B  \x1b[0;37mNew\r\n"
            "\r\n"
            "\x1b[0;36m" + rule78 + "\r\n"
            "\x1b[0;37m1 new file, 20 B in all.\x1b[0m\r\n");
}

}  // namespace
