// The folder of --html-pages through a whole run, on either host: the files it refuses, the
// stale pages it removes, and the host's failures on the way through the seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "lister/run.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace lister {
namespace {

namespace fs = std::filesystem;

// Areas are numbered from 0 in this order: GAMES 0, UTILS 1, EMPTY 2. EMPTY has no files and still
// gets a page, area-2.html.
constexpr std::string_view kBbs = R"(
area GAMES Games
file DOOM1.ZIP 100 Doom
area UTILS Utilities
file QEDIT.ZIP 127 Editor
area EMPTY Empty
)";

// A BBS of three areas and RUN.CFG listing `areas` of them into LIST.TXT, with the folder
// www for the pages.
struct Board {
  // Declared before www, whose initializer reads it; members are initialized in the order of their
  // declaration.
  testkit::TempDir dir;
  std::string www = dir / "www";

  explicit Board(std::string_view areas = "0\r\n1\r\n2\r\n") {
    testkit::write_bbs(dir.path(), kBbs);
    configure(areas);
    fs::create_directories(fs::path(www));
  }
  // Writes the BBS folder, the listing's path and the area numbers, one to a line. A second call
  // changes the areas under the same path, so the record in www still belongs to this
  // configuration.
  void configure(std::string_view areas) const {
    testkit::write_file(dir / "RUN.CFG", dir.path() + "/\r\n" + (dir / "LIST.TXT") + "\r\n" + std::string(areas));
  }
  // Each call has a console of its own, so only what is on disk passes from one run to the next.
  // The parameter fs hides the namespace alias of that name here.
  Outcome run(std::vector<std::string> options, host::FileSystem& fs = host::system_file_system()) const {
    options.push_back("--html-pages=" + www);
    options.push_back(dir / "RUN.CFG");
    console::Console console;
    return lister::run(options, console, fs);
  }
  // Names every entry of www, so a left-over file would show up as well. They are sorted because
  // the iterator gives no fixed order; in byte order ".veldrin-pages" comes before the letters.
  std::vector<std::string> pages() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(www))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

bool told(const Outcome& outcome, std::string_view part) {
  return std::any_of(outcome.diagnostics.begin(), outcome.diagnostics.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(PageFolder, FilesOfAPageNameItDidNotMakeAreRefusedAndKept) {
  Board board;
  testkit::write_file(board.www + "/INDEX.HTML", "the sysop's own");
  testkit::write_file(board.www + "/notes.txt", "the sysop's own");
  // The check goes first and the same board serves both passes, so a check that changed the folder
  // would show in either.
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "check" : "run");
    const Outcome outcome = board.run(check ? std::vector<std::string>{"--check"} : std::vector<std::string>{});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(told(outcome, "INDEX.HTML")) << testing::PrintToString(outcome.diagnostics);
    EXPECT_TRUE(told(outcome, "move it out of the folder")) << testing::PrintToString(outcome.diagnostics);
    EXPECT_EQ(board.pages(), (std::vector<std::string>{"INDEX.HTML", "notes.txt"}));
    EXPECT_EQ(testkit::read_file(board.www + "/INDEX.HTML"), "the sysop's own");
  }
  // Refusing the folder stops the whole run: the text listing is not made either.
  EXPECT_FALSE(fs::exists(fs::path(board.dir / "LIST.TXT")));
}

TEST(PageFolder, ASmallerRunRemovesTheStalePagesAndASecondConfigurationIsRefused) {
  Board board;
  ASSERT_EQ(board.run({}).exit_code, 0);
  EXPECT_EQ(board.pages(),
            (std::vector<std::string>{".veldrin-pages", "area-0.html", "area-1.html", "area-2.html", "index.html"}));
  // Areas 0 and 2 drop out, so their pages are stale, while area-1.html and index.html are written
  // again.
  board.configure("1\r\n");
  ASSERT_EQ(board.run({}).exit_code, 0);
  EXPECT_EQ(board.pages(), (std::vector<std::string>{".veldrin-pages", "area-1.html", "index.html"}));

  // Area 0 has no page in the folder by now, so no clash over that page can be the reason; the
  // refusal must come from the configuration path in the record.
  testkit::write_file(board.dir / "OTHER.CFG", board.dir.path() + "/\r\n" + (board.dir / "OTHER.TXT") + "\r\n0\r\n");
  console::Console console;
  const std::vector<std::string> other = {"--html-pages=" + board.www, board.dir / "OTHER.CFG"};
  const Outcome refused = lister::run(other, console);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(told(refused, "another configuration")) << testing::PrintToString(refused.diagnostics);
  EXPECT_EQ(board.pages(), (std::vector<std::string>{".veldrin-pages", "area-1.html", "index.html"}));
}

TEST(PageFolder, TheHostsFailuresReachTheFolderThroughTheSeam) {
  {
    SCOPED_TRACE("a stale page that cannot be removed stays in the record for the next run");
    Board board;
    ASSERT_EQ(board.run({}).exit_code, 0);
    board.configure("0\r\n");
    testkit::FaultyFileSystem fs;
    // Only the removal of this one page fails; area-1.html, just as stale, still goes.
    fs.fail_on("area-2.html", host::FileCall::remove, testkit::io_error());
    const Outcome outcome = board.run({}, fs);
    // A stale page that stays is a warning and does not fail the run.
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_TRUE(told(outcome, "area-2.html")) << testing::PrintToString(outcome.diagnostics);
    EXPECT_EQ(board.pages(), (std::vector<std::string>{".veldrin-pages", "area-0.html", "area-2.html", "index.html"}));
    // This run has no fault set. It succeeds only because the record still names area-2.html; a
    // page that the record did not name would have the folder refused with exit code 1.
    ASSERT_EQ(board.run({}).exit_code, 0);
    EXPECT_EQ(board.pages(), (std::vector<std::string>{".veldrin-pages", "area-0.html", "index.html"}));
  }
  for (const host::FileCall call : {host::FileCall::list, host::FileCall::read}) {
    SCOPED_TRACE(call == host::FileCall::list ? "the folder's names cannot be read" : "the record cannot be read");
    Board board;
    ASSERT_EQ(board.run({}).exit_code, 0);
    // Replaces the good run's listing with a marker, so that a failed run that wrote LIST.TXT
    // would be noticed.
    testkit::write_file(board.dir / "LIST.TXT", "last listing");
    const std::string index = *testkit::read_file(board.www + "/index.html");
    testkit::FaultyFileSystem fs;
    // The listing fault is set on the folder, the reading fault on the record inside it. Both stop
    // look before a page is begun.
    fs.fail_on(call == host::FileCall::list ? "www" : ".veldrin-pages", call, testkit::io_error());
    const Outcome outcome = board.run({}, fs);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.message, "Error opening output file.");
    // Neither the listing nor the old index may change when the folder cannot be looked at.
    EXPECT_EQ(testkit::read_file(board.dir / "LIST.TXT"), "last listing");
    EXPECT_EQ(testkit::read_file(board.www + "/index.html"), index);
  }
}

}  // namespace
}  // namespace lister
