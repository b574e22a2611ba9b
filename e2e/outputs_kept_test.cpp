// A run's outputs are put in place as one set: a signal while they go in leaves every one
// of them as the run before left it, byte for byte, and nothing else in their folder.
#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;

// The sample BBS with every output of the lister, made once by a run that went well; the
// data then gains a file, so that the next run's outputs all differ from these.
struct Outputs {
  TempDir dir;
  std::vector<std::string> args;
  std::map<std::string, e2e::FileState> before;

  Outputs() {
    e2e::make_sample_folder(dir);
    args = {"LISTER.CFG",  "--json=OUT.JSON",   "--html=OUT.HTML", "--utf8=OUT.UTF8",
            "--state=STATE.TXT", "--new=NEW.TXT", "--atom=FEED.XML"};
    testkit::RunOptions options;
    options.cwd = dir.path();
    const testkit::RunResult first = testkit::run_program(VELDRIN_PATH, args, options);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    std::string more = *testkit::read_file(std::string(SAMPLE_DIR) + "/sample_bbs.txt");
    more.replace(more.find("file QEDIT.ZIP"), 0, "file LATE.ZIP 4242 Uploaded after the last run\n");
    testkit::write_bbs(dir / "DATA", more);
    before = e2e::snapshot(dir.path());
  }
};

// The lister's outputs, the files the first run left.
constexpr const char* kOutputs[] = {"OUT.TXT", "OUT.JSON", "OUT.HTML", "OUT.UTF8", "STATE.TXT", "NEW.TXT", "FEED.XML"};

TEST(OutputsKept, ASignalWhileTheSetGoesInLeavesEveryOldOutput) {
  REQUIRE_TOOL(strace, "strace");
  // The swaps of names of a run: the first is the folder's try on two scratch files, then
  // one for each of the seven outputs.
  for (const int at : {2, 3, 5, 8}) {
    SCOPED_TRACE(testing::Message() << "SIGTERM at swap " << at);
    Outputs outputs;
    testkit::RunOptions options;
    options.cwd = outputs.dir.path();
    std::vector<std::string> args = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2",
                                     "-e", "inject=renameat2:signal=TERM:when=" + std::to_string(at),
                                     VELDRIN_PATH};
    args.insert(args.end(), outputs.args.begin(), outputs.args.end());
    const testkit::RunResult r = testkit::run_program(strace, args, options);
    EXPECT_EQ(r.signal, SIGTERM) << r.exit_code << r.err;
    const auto after = e2e::snapshot(outputs.dir.path());
    for (const char* name : kOutputs) {
      ASSERT_TRUE(outputs.before.contains(name)) << name;
      EXPECT_EQ(after.at(name).bytes, outputs.before.at(name).bytes) << name;
    }
    // Nothing else: no new file, no old version under a name of its own.
    EXPECT_EQ(after.size(), outputs.before.size());
  }
}

TEST(OutputsKept, WithNoSignalTheWholeSetIsNew) {
  Outputs outputs;
  testkit::RunOptions options;
  options.cwd = outputs.dir.path();
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, outputs.args, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto after = e2e::snapshot(outputs.dir.path());
  for (const char* name : kOutputs) {
    EXPECT_NE(after.at(name).bytes, outputs.before.at(name).bytes) << name;
    EXPECT_NE(after.at(name).bytes.find("LATE.ZIP"), std::string::npos) << name;
  }
  EXPECT_EQ(after.size(), outputs.before.size());
}

}  // namespace

namespace {

// A limit on file sizes (ulimit -f) fails the run with the host's own reason, not as a
// full disk, and leaves the previous listing.
TEST(OutputsKept, ALimitOnFileSizesIsToldAsTheHostTellsIt) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  testkit::write_file(dir / "OUT.TXT", "last good listing\r\n");
  testkit::RunOptions options;
  options.cwd = dir.path();
  const testkit::RunResult r =
      testkit::run_program("/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" LISTER.CFG", VELDRIN_PATH}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error writing output file.");
  EXPECT_EQ(r.err, "veldrin: cannot write " + dir / "OUT.TXT" + ": File too large\n");
  EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "last good listing\r\n");
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"DATA", "LISTER.CFG", "MENU", "OUT.TXT"}));
}

}  // namespace
