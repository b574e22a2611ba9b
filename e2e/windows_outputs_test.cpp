// The outputs of VELDRIN.EXE and MARBECK.EXE at their edges, on Windows: never one of the
// files the run reads, however it is reached; all put in place together or none; and named
// exactly as typed on the command line. Under Wine the BBS's folder is a Linux one, so the
// links and the names are also looked at from the Linux side.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/windows_host.h"
#include "testkit/testkit.h"

namespace {

using host::windows::wide_from_utf8;

// The Linux path of a Windows one, where the program runs under Wine; nothing elsewhere.
std::optional<std::string> unix_path(const std::string& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
  const auto unix_name = found != nullptr ? reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found)) : nullptr;
  if (unix_name == nullptr) return std::nullopt;
  char* name = unix_name(wide_from_utf8(path).c_str());
  if (name == nullptr) return std::nullopt;
  std::string out = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

// Runs a Linux shell command under Wine, which starts it on its own: the command makes
// `done` (a Windows path) last, which is waited for.
bool run_on_linux(const std::string& command, const std::string& done) {
  std::wstring line = L"Z:\\bin\\sh -c \"" + wide_from_utf8(command) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  for (int i = 0; i < 500 && !testkit::exists(done); ++i) ::Sleep(10);
  return testkit::exists(done);
}

// A Linux symbolic link at `link` (a Windows path) to `to`, as a sysop makes one on the
// BBS's Linux side; Wine makes none of its own. The link must go before what it leads to:
// Wine sees no dangling one, nor can the test's clean-up remove it then.
bool make_symbolic_link(const std::string& to, const std::string& link) {
  const std::optional<std::string> folder = unix_path(link.substr(0, link.find_last_of('\\')));
  if (!folder) return false;
  return run_on_linux("ln -s '" + to + "' '" + *folder + "/" + link.substr(link.find_last_of('\\') + 1) + "'", link);
}

bool make_hard_link(const std::string& to, const std::string& link) {
  return ::CreateHardLinkW(wide_from_utf8(link).c_str(), wide_from_utf8(to).c_str(), nullptr) != 0;
}

struct Bbs {
  testkit::TempDir dir;
  std::vector<std::string> links;
  Bbs() {
    testkit::write_bbs(dir / "DATA", "area GAMES Games\nfile A.ZIP 10 An archive\n");
    testkit::write_file(dir / "MIDDLE.ANS", "%1 %2\r\n");
    testkit::write_file(dir / "RUN.CFG", dir / "DATA\\\r\n" + dir / "LIST.TXT\r\n0\r\n");
  }
  ~Bbs() {
    for (const std::string& link : links) ::DeleteFileW(wide_from_utf8(link).c_str());
  }
  // A symbolic link, removed first at the end.
  bool link(const std::string& to, const std::string& at) {
    links.push_back(at);
    return make_symbolic_link(to, at);
  }
  testkit::RunResult run(const char* program, const std::vector<std::string>& args) const {
    testkit::RunOptions options;
    options.cwd = dir.path();
    return testkit::run_program(program, args, options);
  }
  // Every file of the BBS's folder and its subfolders with its bytes, and nothing else.
  std::vector<std::pair<std::string, std::string>> files() const { return files_in(dir.path(), ""); }
  static std::vector<std::pair<std::string, std::string>> files_in(const std::string& folder, const std::string& as) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name : testkit::names_in(folder)) {
      const std::string path = folder + "\\" + name;
      const DWORD attributes = ::GetFileAttributesW(wide_from_utf8(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        for (auto& file : files_in(path, as + name + "\\")) out.push_back(std::move(file));
      } else {
        out.emplace_back(as + name, testkit::read_file(path).value_or("(unreadable)"));
      }
    }
    return out;
  }
};

// "{dir}" in `text` as the BBS's folder.
std::string in(const Bbs& bbs, std::string text) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, bbs.dir.path());
  return text;
}

// An output that is one of the files the run reads, by a hard link or where a symbolic
// link leads: the run and --check both refuse it, and not a byte of any file changes.
TEST(WindowsOutputs, NoOutputIsAFileTheRunReadsHoweverReached) {
  const auto moved_behind_a_link = [](Bbs& bbs) {
    ::CreateDirectoryW(wide_from_utf8(bbs.dir / "STORE").c_str(), nullptr);
    ::MoveFileW(wide_from_utf8(bbs.dir / "DATA\\GAMES.DIR").c_str(), wide_from_utf8(bbs.dir / "STORE\\games.bin").c_str());
    return bbs.link("../STORE/games.bin", bbs.dir / "DATA\\GAMES.DIR");
  };
  struct Case {
    const char* what;
    std::function<bool(Bbs&)> setup;  // false: the host makes no such link
    const char* program;
    std::vector<std::string> args;  // "{dir}" for the BBS's folder
    int exit_code;
    std::string out, err;
  };
  const Case cases[] = {
      {"the listing a hard link to GAMES.DIR",
       [](Bbs& bbs) {
         testkit::write_file(bbs.dir / "RUN.CFG", bbs.dir / "DATA\\\r\n" + bbs.dir / "HARD.TXT\r\n0\r\n");
         return make_hard_link(bbs.dir / "DATA\\GAMES.DIR", bbs.dir / "HARD.TXT");
       },
       VELDRIN_PATH, {"RUN.CFG"}, 1, "Error opening output file.",
       "veldrin: will not write {dir}\\HARD.TXT: it is one of the files the run reads\r\n"},
      {"the JSON a hard link to GAMES.DIR",
       [](Bbs& bbs) { return make_hard_link(bbs.dir / "DATA\\GAMES.DIR", bbs.dir / "FILES.JSON"); }, VELDRIN_PATH,
       {"RUN.CFG", "--json=FILES.JSON"}, 1, "Error opening output file.",
       "veldrin: will not write FILES.JSON: it is one of the files the run reads\r\n"},
      {"the listing a symbolic link to GAMES.DIR",
       [](Bbs& bbs) {
         testkit::write_file(bbs.dir / "RUN.CFG", bbs.dir / "DATA\\\r\n" + bbs.dir / "LINK.TXT\r\n0\r\n");
         return bbs.link("DATA/GAMES.DIR", bbs.dir / "LINK.TXT");
       },
       VELDRIN_PATH, {"RUN.CFG"}, 1, "Error opening output file.",
       "veldrin: will not write {dir}\\LINK.TXT: it is one of the files the run reads\r\n"},
      {"the JSON the file that GAMES.DIR, a symbolic link, leads to", moved_behind_a_link, VELDRIN_PATH,
       {"RUN.CFG", "--json=STORE\\games.bin"}, 1, "Error opening output file.",
       "veldrin: will not write STORE\\games.bin: it is one of the files the run reads\r\n"},
      // The data set is every area of FBASES.DAT, listed or not, there or not.
      {"the JSON the file that UTILS.DIR of an unlisted area, a symbolic link, leads to",
       [](Bbs& bbs) {
         testkit::write_bbs(bbs.dir / "DATA", "area GAMES Games\nfile A.ZIP 10 An archive\narea UTILS Utilities\n"
                                              "file B.ZIP 20 A tool\nempty-area NEWUP New Uploads\n");
         ::CreateDirectoryW(wide_from_utf8(bbs.dir / "STORE").c_str(), nullptr);
         ::MoveFileW(wide_from_utf8(bbs.dir / "DATA\\UTILS.DIR").c_str(),
                     wide_from_utf8(bbs.dir / "STORE\\utils.bin").c_str());
         return bbs.link("../STORE/utils.bin", bbs.dir / "DATA\\UTILS.DIR");
       },
       VELDRIN_PATH, {"RUN.CFG", "--json=STORE\\utils.bin"}, 1, "Error opening output file.",
       "veldrin: will not write STORE\\utils.bin: it is one of the files the run reads\r\n"},
      {"the JSON in the place of an unlisted area's missing .DIR file, in another case",
       [](Bbs& bbs) {
         testkit::write_bbs(bbs.dir / "DATA", "area GAMES Games\nfile A.ZIP 10 An archive\n"
                                              "empty-area NEWUP New Uploads\n");
         return ::DeleteFileW(wide_from_utf8(bbs.dir / "DATA\\NEWUP.DIR").c_str()) != 0;
       },
       VELDRIN_PATH, {"RUN.CFG", "--json=DATA\\newup.dir"}, 1, "Error opening output file.",
       "veldrin: will not write DATA\\newup.dir: it is one of the files the run reads\r\n"},
      {"the menu in the place of a missing .DIR file",
       [](Bbs& bbs) {
         testkit::write_bbs(bbs.dir / "DATA", "area GAMES Games\nfile A.ZIP 10 An archive\n"
                                              "empty-area NEWUP New Uploads\n");
         return ::DeleteFileW(wide_from_utf8(bbs.dir / "DATA\\NEWUP.DIR").c_str()) != 0;
       },
       MARBECK_PATH, {"{dir}\\DATA", "--output={dir}\\DATA\\Newup.Dir"}, 5,
       "Runtime error 005 at create {dir}\\DATA\\Newup.Dir.\r\n",
       "marbeck: will not write {dir}\\DATA\\Newup.Dir: it is one of the files the build reads\r\n"},
      {"FBLIST.ANS a hard link to a template",
       [](Bbs& bbs) { return make_hard_link(bbs.dir / "MIDDLE.ANS", bbs.dir / "FBLIST.ANS"); }, MARBECK_PATH,
       {"{dir}\\DATA"}, 5, "Runtime error 005 at create FBLIST.ANS.\r\n",
       "marbeck: will not write {dir}\\FBLIST.ANS: it is one of the files the build reads\r\n"},
      {"the menu a hard link to GAMES.DIR",
       [](Bbs& bbs) { return make_hard_link(bbs.dir / "DATA\\GAMES.DIR", bbs.dir / "MENU.ANS"); }, MARBECK_PATH,
       {"{dir}\\DATA", "--output=MENU.ANS"}, 5, "Runtime error 005 at create MENU.ANS.\r\n",
       "marbeck: will not write {dir}\\MENU.ANS: it is one of the files the build reads\r\n"},
      {"the menu the file that GAMES.DIR, a symbolic link, leads to", moved_behind_a_link, MARBECK_PATH,
       {"{dir}\\DATA", "--output=STORE\\games.bin"}, 5, "Runtime error 005 at create STORE\\games.bin.\r\n",
       "marbeck: will not write {dir}\\STORE\\games.bin: it is one of the files the build reads\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    if (!c.setup(bbs)) {
      ASSERT_FALSE(unix_path(bbs.dir.path())) << "no link made under Wine";
      continue;  // Windows without Wine: symbolic links want a privilege a test may lack
    }
    const auto before = bbs.files();
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "--check" : "the run");
      std::vector<std::string> args;
      if (check) args.push_back("--check");
      for (const std::string& arg : c.args) args.push_back(in(bbs, arg));
      const testkit::RunResult r = bbs.run(c.program, args);
      EXPECT_EQ(r.exit_code, check && std::string_view(c.program) == MARBECK_PATH ? 1 : c.exit_code);
      EXPECT_EQ(r.out, check ? "" : in(bbs, c.out));
      // The check goes on and tells the .DIR file too, as the output it is.
      EXPECT_EQ(check ? r.err.substr(0, in(bbs, c.err).size()) : r.err, in(bbs, c.err));
      EXPECT_EQ(bbs.files(), before);
    }
  }
}

// A run whose last output fails at its last step: the JSON, held open by a caller who lets
// it be neither deleted nor written, can be neither replaced nor copied into, after the
// listing is in place already. The run fails and the listing is put back, byte for byte,
// whether it was replaced, copied into (a second name) or new; with the caller gone, the
// same run puts both in place.
TEST(WindowsOutputs, AllOutputsAreInPlaceTogetherOrNone) {
  enum class Listing { replaced, copied, made };
  for (const Listing listing : {Listing::replaced, Listing::copied, Listing::made}) {
    SCOPED_TRACE(listing == Listing::replaced ? "replaced" : listing == Listing::copied ? "copied" : "made");
    Bbs bbs;
    testkit::write_file(bbs.dir / "FILES.JSON", "the previous JSON");
    if (listing != Listing::made) testkit::write_file(bbs.dir / "LIST.TXT", "the previous listing");
    if (listing == Listing::copied) {
      ASSERT_TRUE(make_hard_link(bbs.dir / "LIST.TXT", bbs.dir / "DOWNLOAD.TXT"));
    }
    const auto before = bbs.files();
    {
      const HANDLE caller = ::CreateFileW(wide_from_utf8(bbs.dir / "FILES.JSON").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(caller, INVALID_HANDLE_VALUE);
      const testkit::RunResult r = bbs.run(VELDRIN_PATH, {"RUN.CFG", "--json=FILES.JSON"});
      ::CloseHandle(caller);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "Error writing output file.");
      EXPECT_EQ(r.err, "veldrin: cannot write FILES.JSON: the file is in use by another program\r\n");
      EXPECT_EQ(bbs.files(), before);
    }
    const testkit::RunResult again = bbs.run(VELDRIN_PATH, {"RUN.CFG", "--json=FILES.JSON"});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    const std::string listed = testkit::read_file(bbs.dir / "LIST.TXT").value_or("");
    EXPECT_NE(listed.find("A.ZIP"), std::string::npos);
    if (listing == Listing::copied) {
      EXPECT_EQ(testkit::read_file(bbs.dir / "DOWNLOAD.TXT"), listed);
    }
    EXPECT_NE(testkit::read_file(bbs.dir / "FILES.JSON").value_or("").find("A.ZIP"), std::string::npos);
  }
}

// A run killed from outside (Task Manager, TerminateProcess) while its set of outputs goes
// in: the last output is held by a caller who lets it be neither deleted nor written, so
// the run waits at its install with the outputs before it in place already, and is killed
// there. The next run that touches the outputs finds the killed set's journal before it
// writes a byte and puts every old output back, byte for byte, whether the listing was
// replaced, copied into (a second name) or new: a run that then fails at the same held
// output leaves the BBS's folder exactly as it was before the killed run, and one with the
// caller gone puts the whole new set in place, with nothing else left.
TEST(WindowsOutputs, ASetKilledWhileItGoesInIsPutBackByTheNextRun) {
  enum class Listing { replaced, copied, made };
  struct Case {
    const char* what;
    Listing listing;
    // The page held by a caller who lets it be written, not deleted: it is copied into
    // after a wait, and the run is killed at the UTF-8 copy, the held last output.
    bool export_copied;
  };
  const Case cases[] = {{"the listing replaced", Listing::replaced, false},
                        {"the listing copied into", Listing::copied, false},
                        {"the listing new", Listing::made, false},
                        {"an export copied into, its target held", Listing::replaced, true}};
  const auto hold = [](const Bbs& bbs, const char* name, DWORD sharing) {
    return ::CreateFileW(wide_from_utf8(bbs.dir / name).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    std::vector<std::string> args = {"RUN.CFG", "--json=FILES.JSON", "--html=FILES.HTM", "--utf8=FILES.UTF"};
    std::vector<std::string> outputs = {"FILES.HTM", "FILES.JSON", "FILES.UTF", "LIST.TXT"};
    if (c.listing == Listing::copied) outputs.push_back("DOWNLOAD.TXT");
    // The page goes in just before the held last output, which the run then waits for.
    const char* last = "FILES.UTF";
    for (const std::string& name : outputs) {
      if (name != "LIST.TXT" && name != "DOWNLOAD.TXT") testkit::write_file(bbs.dir / name, "the previous " + name);
    }
    if (c.listing != Listing::made) testkit::write_file(bbs.dir / "LIST.TXT", "the previous listing");
    if (c.listing == Listing::copied) {
      ASSERT_TRUE(make_hard_link(bbs.dir / "LIST.TXT", bbs.dir / "DOWNLOAD.TXT"));
    }
    const auto before = bbs.files();
    {
      const HANDLE caller = hold(bbs, last, FILE_SHARE_READ);
      ASSERT_NE(caller, INVALID_HANDLE_VALUE);
      const HANDLE writer = c.export_copied ? hold(bbs, "FILES.HTM", FILE_SHARE_READ | FILE_SHARE_WRITE) : nullptr;
      ASSERT_NE(writer, INVALID_HANDLE_VALUE);
      testkit::Started run = testkit::start_program(VELDRIN_PATH, args, bbs.dir.path());
      bool waiting = false;
      for (int i = 0; i < 3000 && !waiting; ++i) {
        waiting = testkit::read_file(bbs.dir / "FILES.HTM").value_or("").find("A.ZIP") != std::string::npos;
        if (!waiting) ::Sleep(5);
      }
      const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(run.pid));
      ASSERT_NE(process, nullptr);
      EXPECT_TRUE(::TerminateProcess(process, 9));
      ::CloseHandle(process);
      EXPECT_EQ(testkit::wait_program(run, 60), 9);
      ::CloseHandle(caller);
      if (writer != nullptr) ::CloseHandle(writer);
      ASSERT_TRUE(waiting) << "the run never reached the held output";
      // Part new, part old, with what the next run needs beside them.
      EXPECT_NE(bbs.files(), before);
      EXPECT_EQ(testkit::read_file(bbs.dir / last), "the previous " + std::string(last));
    }
    {
      const HANDLE caller = hold(bbs, last, FILE_SHARE_READ);
      ASSERT_NE(caller, INVALID_HANDLE_VALUE);
      const testkit::RunResult next = bbs.run(VELDRIN_PATH, args);
      ::CloseHandle(caller);
      EXPECT_EQ(next.exit_code, 1) << next.out << next.err;
      EXPECT_EQ(next.err, "veldrin: cannot write " + std::string(last) + ": the file is in use by another program\r\n");
      EXPECT_EQ(bbs.files(), before);
    }
    const testkit::RunResult again = bbs.run(VELDRIN_PATH, args);
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    auto expected = before;
    if (c.listing == Listing::made) expected.emplace_back("LIST.TXT", "");
    std::sort(expected.begin(), expected.end());
    const auto after = bbs.files();
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].first, expected[i].first);
      if (std::find(outputs.begin(), outputs.end(), after[i].first) != outputs.end()) {
        EXPECT_NE(after[i].second.find("A.ZIP"), std::string::npos) << after[i].first;
      } else {
        EXPECT_EQ(after[i].second, expected[i].second) << after[i].first;
      }
    }
  }
}

// Two runs that copy into the same two targets (each has a second name), each with them the
// other way round: a copy holds its target from the moment it keeps the target's old bytes,
// so each run takes its turn at the targets' folder before it holds any, and both end.
TEST(WindowsOutputs, TwoRunsCopyingIntoTheSameTargetsTheOtherWayRoundBothEnd) {
  Bbs bbs;
  const std::string old(8 << 20, 'o');  // enough that keeping it takes a while
  for (const char* name : {"A", "B"}) {
    testkit::write_file(bbs.dir / name + ".TXT", old);
    ASSERT_TRUE(make_hard_link(bbs.dir / name + ".TXT", bbs.dir / name + "2.TXT"));
    testkit::write_file(bbs.dir / (name == std::string("A") ? "ONE.CFG" : "TWO.CFG"),
                        bbs.dir / "DATA\\\r\n" + bbs.dir / name + ".TXT\r\n0\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testkit::Started one = testkit::start_program(VELDRIN_PATH, {"ONE.CFG", "--json=B.TXT"}, bbs.dir.path());
    testkit::Started two = testkit::start_program(VELDRIN_PATH, {"TWO.CFG", "--json=A.TXT"}, bbs.dir.path());
    EXPECT_EQ(testkit::wait_program(one, 60), 0);
    EXPECT_EQ(testkit::wait_program(two, 60), 0);
    // One run's set: its listing in one target and its JSON in the other, under both names.
    const std::string a = testkit::read_file(bbs.dir / "A.TXT").value_or("");
    const std::string b = testkit::read_file(bbs.dir / "B.TXT").value_or("");
    EXPECT_TRUE((a.rfind("{", 0) == 0) != (b.rfind("{", 0) == 0));
    EXPECT_NE(a.find("A.ZIP"), std::string::npos);
    EXPECT_NE(b.find("A.ZIP"), std::string::npos);
    EXPECT_EQ(testkit::read_file(bbs.dir / "A2.TXT"), a);
    EXPECT_EQ(testkit::read_file(bbs.dir / "B2.TXT"), b);
  }
}

// Paths typed on the command line outside ASCII make exactly the names typed, as the Linux
// side lists them under Wine, in a folder of their own; the title reaches the page whole.
TEST(WindowsOutputs, CommandLinePathsMakeExactlyTheNamesTyped) {
  Bbs bbs;
  ASSERT_TRUE(::CreateDirectoryW(wide_from_utf8(bbs.dir / "U8").c_str(), nullptr));
  const std::string title = "Caf\xC3\xA9 \xE2\x80\x93 \xE2\x98\xBA";  // "Café – ☺"
  const testkit::RunResult lister = bbs.run(VELDRIN_PATH, {"RUN.CFG", "--html=U8\\caf\xC3\xA9.html",
                                                           "--json=U8\\\xE2\x98\xBA.json", "--title=" + title});
  EXPECT_EQ(lister.exit_code, 0) << lister.out << lister.err;
  const testkit::RunResult menu = bbs.run(MARBECK_PATH, {bbs.dir / "DATA", "--output=U8\\men\xC3\xBC \xE2\x82\xAC.ans"});
  EXPECT_EQ(menu.exit_code, 0) << menu.out << menu.err;

  const std::optional<std::string> folder = unix_path(bbs.dir / "U8");
  const std::optional<std::string> listing = unix_path(bbs.dir / "LS.TXT");
  if (!folder || !listing) GTEST_SKIP() << "not under Wine: no Linux side to list the folder from";
  ASSERT_TRUE(run_on_linux("LC_ALL=C ls '" + *folder + "' > '" + *listing + ".part' && mv '" + *listing + ".part' '" +
                               *listing + "'",
                           bbs.dir / "LS.TXT"));
  EXPECT_EQ(testkit::read_file(bbs.dir / "LS.TXT"), "caf\xC3\xA9.html\nmen\xC3\xBC \xE2\x82\xAC.ans\n\xE2\x98\xBA.json\n");
  const std::optional<std::string> page = testkit::read_file(bbs.dir / "U8\\caf\xC3\xA9.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->find("<title>" + title + "</title>"), std::string::npos);
}

// A listing with a second name is copied into through the temporary folder: where that
// folder is missing, the run fails with the listing as it was, naming the folder, and
// --check tells the same.
TEST(WindowsOutputs, ACopyWithNoTemporaryFolderFailsAndTheCheckSaysSo) {
  Bbs bbs;
  testkit::write_file(bbs.dir / "LIST.TXT", "the previous listing");
  ASSERT_TRUE(make_hard_link(bbs.dir / "LIST.TXT", bbs.dir / "DOWNLOAD.TXT"));
  const auto before = bbs.files();
  const std::string diagnostic = "veldrin: cannot create " + bbs.dir / "LIST.TXT" +
                                 ": no temporary file can be made in " + bbs.dir / "NOTMP\\: path not found\r\n";
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "--check" : "the run");
    testkit::RunOptions options;
    options.cwd = bbs.dir.path();
    options.env = {"TMP=" + bbs.dir / "NOTMP", "TEMP=" + bbs.dir / "NOTMP"};
    const std::vector<std::string> args = check ? std::vector<std::string>{"--check", "RUN.CFG"}
                                                : std::vector<std::string>{"RUN.CFG"};
    const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, args, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, check ? "" : "Error opening output file.");
    EXPECT_EQ(r.err, diagnostic);
    EXPECT_EQ(bbs.files(), before);
  }
}

// A small Linux file system (tmpfs) mounted at `folder` for the test's life, where the test
// may mount one (as root under Wine); `mounted()` tells.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, int kilobytes) : folder_(folder) {
    ::CreateDirectoryW(wide_from_utf8(folder).c_str(), nullptr);
    const std::optional<std::string> unix_folder = unix_path(folder);
    if (!unix_folder) return;
    unix_folder_ = *unix_folder;
    mounted_ = run_on_linux("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs '" + unix_folder_ +
                                "' && touch '" + unix_folder_ + "/MOUNTED'",
                            folder + "\\MOUNTED") &&
               ::DeleteFileW(wide_from_utf8(folder + "\\MOUNTED").c_str());
  }
  ~SmallDisk() {
    if (mounted_) run_on_linux("umount -l '" + unix_folder_ + "' && touch '" + unix_folder_ + "/UNMOUNTED'",
                               folder_ + "\\UNMOUNTED");
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_, unix_folder_;
  bool mounted_ = false;
};

// A listing with a second name is copied into at the end, on a disk too full for it, where
// Wine reserves no room: the run fails before the copy starts, and both names keep the
// previous listing whole.
TEST(WindowsOutputs, ACopyOnAFullDiskLeavesThePreviousListing) {
  Bbs bbs;
  std::string many = "area GAMES Games\n";
  for (int i = 0; i < 2000; ++i) many += "file F" + std::to_string(10000 + i) + ".ZIP 1000 A file of the night\n";
  testkit::write_bbs(bbs.dir / "DATA", many);
  const SmallDisk disk(bbs.dir / "DISK", 256);
  if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here (needs Wine run as root)";
  testkit::write_file(bbs.dir / "DISK\\LIST.TXT", "the previous listing");
  ASSERT_TRUE(make_hard_link(bbs.dir / "DISK\\LIST.TXT", bbs.dir / "DISK\\DOWNLOAD.TXT"));
  testkit::write_file(bbs.dir / "DISK\\FILL.BIN", std::string(224 * 1024, 'x'));  // 32 KB left
  testkit::write_file(bbs.dir / "RUN.CFG", bbs.dir / "DATA\\\r\n" + bbs.dir / "DISK\\LIST.TXT\r\n0\r\n");
  const testkit::RunResult r = bbs.run(VELDRIN_PATH, {"RUN.CFG"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error writing output file.");
  EXPECT_EQ(r.err, "veldrin: cannot write " + bbs.dir / "DISK\\LIST.TXT: disk full\r\n");
  EXPECT_EQ(testkit::read_file(bbs.dir / "DISK\\LIST.TXT"), "the previous listing");
  EXPECT_EQ(testkit::read_file(bbs.dir / "DISK\\DOWNLOAD.TXT"), "the previous listing");
  EXPECT_EQ(testkit::names_in(bbs.dir / "DISK"), (std::vector<std::string>{"DOWNLOAD.TXT", "FILL.BIN", "LIST.TXT"}));
}

}  // namespace
