// The outputs of both tools: replaced whole or not at all, never one of the inputs, and
// the previous output kept after every failure.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;
namespace fs = std::filesystem;

using e2e::snapshot;

testkit::RunResult in_folder(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                             const std::string& sub = "", const std::string& input = "") {
  testkit::RunOptions options;
  options.cwd = sub.empty() ? dir.path() : dir / sub;
  options.stdin_data = input;
  return testkit::run_program(program, args, options);
}

// Each input named as the output in another spelling: the run refuses it with the message
// of an output that does not open, and not a byte or time stamp of any file changes.
TEST(OutputSafety, AnOutputNamingAnInputIsRefusedInEverySpelling) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> setup;  // links made beside the data
    std::string listing;                          // relative to the folder, for veldrin
    std::string menu_input;                       // what FBLIST.ANS is made a link to
  };
  const Case cases[] = {
      {"FBASES.DAT in lower case", {}, "DATA/fbases.dat", "DATA/FBASES.DAT"},
      {"EXTENDED.DAT with backslashes", {}, "DATA\\EXTENDED.DAT", "MENU/HEADER.ANS"},
      {"a .DIR through ..", {}, "MENU/../DATA/GAMES.DIR", "DATA/GAMES.DIR"},
      {"a .DIR the run does not list", {}, "DATA/NEWUP.DIR", "DATA/NEWUP.DIR"},
      {"the configuration file itself", {}, "lister.cfg", "MENU/MIDDLE.ANS"},
      {"a symbolic link to FBASES.DAT",
       [](const TempDir& d) { fs::create_symlink(d / "DATA/FBASES.DAT", d / "LINK.TXT"); }, "LINK.TXT", "DATA/FBASES.DAT"},
      {"a hard link to UTILS.DIR", [](const TempDir& d) { fs::create_hard_link(d / "DATA/UTILS.DIR", d / "HARD.TXT"); },
       "HARD.TXT", "DATA/UTILS.DIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    e2e::make_sample_folder(dir);
    if (c.setup) c.setup(dir);
    testkit::write_file(dir / "LISTER.CFG", "DATA/\r\n" + c.listing + "\r\n0\r\n1\r\n");
    const auto before = snapshot(dir.path());

    const testkit::RunResult run = in_folder(dir, VELDRIN_PATH, {"LISTER.CFG"});
    e2e::expect_clean_end(run);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "Error opening output file.");

    const testkit::RunResult wizard = in_folder(dir, VELDRIN_PATH, {"/C"}, "", c.listing + "\nDATA\nOUT.TXT\nYYY");
    e2e::expect_clean_end(wizard);
    if (c.listing != "lister.cfg") {  // the configuration file is no input of the dialogue
      EXPECT_EQ(wizard.exit_code, 1);
      EXPECT_EQ(wizard.out, "Error opening configuration file!");
    }

    // FBLIST.ANS in MENU/ as a link to one of the menu builder's inputs.
    const std::string target = dir / c.menu_input;
    const bool hard = std::string_view(c.what).find("hard") != std::string_view::npos;
    if (hard) {
      fs::create_hard_link(target, dir / "MENU/FBLIST.ANS");
    } else {
      fs::create_symlink(target, dir / "MENU/FBLIST.ANS");
    }
    const auto before_menu = snapshot(dir.path());
    const testkit::RunResult menu = in_folder(dir, MARBECK_PATH, {dir / "DATA"}, "MENU");
    e2e::expect_clean_end(menu);
    EXPECT_EQ(menu.exit_code, 5);
    EXPECT_EQ(menu.out, "Runtime error 005 at create FBLIST.ANS.\r\n");
    EXPECT_TRUE(snapshot(dir.path()) == before_menu);
    fs::remove(dir / "MENU/FBLIST.ANS");
    if (c.listing != "lister.cfg") {
      EXPECT_TRUE(snapshot(dir.path()) == before);
    }
  }
}

// A full disk part-way (a file size limit): the previous listing and menu stay byte for
// byte, and no other file is left in their folders.
TEST(OutputSafety, AFullDiskLeavesThePreviousOutputsAndNoOtherFile) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::write_file(dir / "OUT.TXT", "last good listing");
  testkit::write_file(dir / "MENU/FBLIST.ANS", "last good menu");
  const auto before = snapshot(dir.path());
  // ulimit -f counts 512-byte blocks: the sample's listing is larger; the menu, smaller,
  // meets a limit of none.
  const testkit::RunResult run =
      in_folder(dir, "/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" LISTER.CFG", VELDRIN_PATH});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Error writing output file.");
  const testkit::RunResult menu =
      in_folder(dir, "/bin/sh", {"-c", "ulimit -f 0; exec \"$0\" \"$1\"", MARBECK_PATH, dir / "DATA"}, "MENU");
  EXPECT_EQ(menu.exit_code, 101);
  EXPECT_EQ(menu.out.substr(0, 18), "Runtime error 101 ");
  EXPECT_TRUE(snapshot(dir.path()) == before);
}

// A symbolic link as the listing stays a link to the replaced file; a mode of 0640 stays.
TEST(OutputSafety, LinksAndPermissionBitsStay) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::write_file(dir / "REAL/ALL.TXT", "old");
  ::chmod((dir / "REAL/ALL.TXT").c_str(), 0640);
  fs::create_symlink("REAL/ALL.TXT", dir / "OUT.TXT");
  testkit::write_file(dir / "MENU/FBLIST.ANS", "old");
  ::chmod((dir / "MENU/FBLIST.ANS").c_str(), 0640);

  ASSERT_EQ(e2e::run_lister(dir).exit_code, 0);
  ASSERT_EQ(e2e::run_menu(dir).exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "OUT.TXT"));
  EXPECT_NE(testkit::read_file(dir / "REAL/ALL.TXT")->find("Games and Diversions"), std::string::npos);
  for (const std::string& path : {dir / "REAL/ALL.TXT", dir / "MENU/FBLIST.ANS"}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << path;
  }
  EXPECT_EQ(snapshot(dir / "REAL").size(), 1u);
}

// A dialogue broken off by a signal while it waits for an answer: the previous
// configuration stays, and the new file goes.
TEST(OutputSafety, AnInterruptedDialogueLeavesThePreviousConfiguration) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    e2e::make_sample_folder(dir);
    testkit::write_file(dir / "NEW.CFG", "previous configuration");
    testkit::Started veldrin = testkit::start_program(VELDRIN_PATH, {"/C"}, dir.path());
    testkit::feed(veldrin, "NEW.CFG\nDATA\n");
    // The new file exists once the name has been taken; the dialogue then waits.
    for (int i = 0; i < 60000 && testkit::new_files(dir.path(), "NEW.CFG").empty(); ++i) ::usleep(1000);
    ASSERT_EQ(testkit::new_files(dir.path(), "NEW.CFG").size(), 1u);
    ::kill(veldrin.pid, signal_number);
    EXPECT_NE(testkit::wait_program(veldrin), 0);
    EXPECT_EQ(testkit::read_file(dir / "NEW.CFG"), "previous configuration");
    EXPECT_TRUE(testkit::new_files(dir.path(), "NEW.CFG").empty());
  }
}

// A caller downloading the listing over and over during a long run only ever gets the
// whole old or the whole new listing.
TEST(OutputSafety, AReaderSeesOnlyTheWholeOldOrTheWholeNewListing) {
  TempDir dir;
  std::string bbs = "area BIG Big\n";
  for (int i = 0; i < 40000; ++i) bbs += "file F" + std::to_string(i) + ".ZIP " + std::to_string(i) + " File\n";
  testkit::write_bbs(dir / "DATA", bbs);
  testkit::write_file(dir / "LISTER.CFG", "DATA/\r\nOUT.TXT\r\n0\r\n0\r\n0\r\n");
  const std::string old = "the whole old listing\r\n";
  testkit::write_file(dir / "OUT.TXT", old);

  testkit::Started veldrin = testkit::start_program(VELDRIN_PATH, {"LISTER.CFG"}, dir.path());
  std::set<std::string> seen;
  int status = -1;
  for (;;) {
    seen.insert(testkit::read_file(dir / "OUT.TXT").value_or("(missing)"));
    int wstatus = 0;
    if (::waitpid(veldrin.pid, &wstatus, WNOHANG) == veldrin.pid) {
      status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
      break;
    }
  }
  ::close(veldrin.input);
  ASSERT_EQ(status, 0);
  const std::string now = *testkit::read_file(dir / "OUT.TXT");
  EXPECT_NE(now.find("Totals: 799980000 bytes in 40000 file(s)"), std::string::npos);
  seen.erase(old);
  seen.erase(now);
  EXPECT_TRUE(seen.empty()) << seen.size() << " other contents seen, the first of " << seen.begin()->size()
                            << " bytes";
}

}  // namespace
