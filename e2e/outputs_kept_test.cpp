// A run's outputs are put in place as one set: a signal while they go in leaves every one
// of them as the run before left it, byte for byte, and nothing else in their folder.
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>
#include <string_view>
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
            "--state=STATE.TXT", "--new=NEW.TXT", "--atom=FEED.XML", "--bulletin=NEW.ANS"};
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
constexpr const char* kOutputs[] = {"OUT.TXT", "OUT.JSON", "OUT.HTML", "OUT.UTF8", "STATE.TXT", "NEW.TXT", "FEED.XML", "NEW.ANS"};

// The run of `args` in `dir` under strace, which ends it by `signal` (KILL unless named)
// at the call `inject` names ("renameat2:when=3"), only calls on `path` counted where one
// is given.
testkit::RunResult run_killed(const std::string& strace, const TempDir& dir, const std::vector<std::string>& args,
                              const std::string& inject, const std::string& path = {},
                              std::vector<std::string> env = {}, const std::string& signal = "KILL") {
  const std::string call = inject.substr(0, inject.find(':'));
  std::vector<std::string> with = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                                   "-e", "inject=" + call + ":signal=" + signal + inject.substr(call.size())};
  if (!path.empty()) with.insert(with.end(), {"-P", path});
  with.push_back(VELDRIN_PATH);
  with.insert(with.end(), args.begin(), args.end());
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = std::move(env);
  return testkit::run_program(strace, with, options);
}

TEST(OutputsKept, ASignalWhileTheSetGoesInLeavesEveryOldOutput) {
  REQUIRE_TOOL(strace, "strace");
  // The renames of a run: two tries of the folder's swap of names on scratch files, then
  // one for each of the eight outputs.
  for (const int at : {2, 3, 5, 8}) {
    SCOPED_TRACE(testing::Message() << "SIGTERM at swap " << at);
    Outputs outputs;
    const testkit::RunResult r =
        run_killed(strace, outputs.dir, outputs.args, "renameat2:when=" + std::to_string(at), {}, {}, "TERM");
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

std::vector<std::string> names_of(const std::map<std::string, e2e::FileState>& files) {
  std::vector<std::string> names;
  for (const auto& [name, state] : files) names.push_back(name);
  return names;
}

// A run killed at any point while its set goes in leaves a journal that the next run finds
// before it writes a byte: a run that touches only the listing first puts every one of the
// seven old outputs back, or, where the set was marked whole, leaves them all new, and
// removes every name the killed run left.
TEST(OutputsKept, ASetKilledWhileItGoesInIsFinishedByTheNextRunThatTouchesOneOutput) {
  REQUIRE_TOOL(strace, "strace");
  struct Kill {
    const char* what;
    const char* inject;
    bool whole;  // the set went in whole and was marked so
  };
  // The renames of a run: two tries of the folder's swap of names (the listing's path is
  // spelt from the root, the others' from the current folder), then one for each output.
  constexpr Kill kKills[] = {
      {"before the first install", "renameat2:when=3", false},
      {"after the first install", "renameat2:when=4", false},
      {"after four installs", "renameat2:when=7", false},
      {"before the last install", "renameat2:when=9", false},
      {"all installed, the set not yet marked whole", "pwrite64:when=1", false},
      {"marked whole, the mark not yet synced", "fdatasync:when=1", true},
      {"marked whole, its old versions not yet removed", "unlink:when=5", true},
  };
  for (const Kill& kill : kKills) {
    SCOPED_TRACE(kill.what);
    Outputs outputs;
    const testkit::RunResult killed = run_killed(strace, outputs.dir, outputs.args, kill.inject);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.exit_code << killed.err;
    const auto left = e2e::snapshot(outputs.dir.path());
    ASSERT_GT(left.size(), outputs.before.size());  // the journal, at least

    // The next run, killed just before its own listing takes its place: the set was
    // finished first.
    const testkit::RunResult next = run_killed(strace, outputs.dir, {"LISTER.CFG"}, "renameat2:when=2");
    ASSERT_EQ(next.signal, SIGKILL) << next.exit_code << next.err;
    auto after = e2e::snapshot(outputs.dir.path());
    for (const char* name : kOutputs) {
      if (kill.whole) {
        EXPECT_NE(after.at(name).bytes.find("LATE.ZIP"), std::string::npos) << name;
      } else {
        EXPECT_TRUE(after.at(name).bytes == outputs.before.at(name).bytes) << name;
      }
    }
    // Of the killed sets only its own new listing is left, which the next run removes.
    std::vector<std::string> names = names_of(after);
    std::erase_if(names, [](const std::string& name) { return name.starts_with(".OUT.TXT."); });
    EXPECT_EQ(names, names_of(outputs.before));

    // The listing alone, then: it is new, every other output stays as the set left it.
    testkit::RunOptions options;
    options.cwd = outputs.dir.path();
    const testkit::RunResult listing = testkit::run_program(VELDRIN_PATH, {"LISTER.CFG"}, options);
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    const auto listed = e2e::snapshot(outputs.dir.path());
    EXPECT_NE(listed.at("OUT.TXT").bytes.find("LATE.ZIP"), std::string::npos);
    for (const char* name : kOutputs) {
      if (std::string_view(name) != "OUT.TXT") {
        EXPECT_TRUE(listed.at(name).bytes == after.at(name).bytes) << name;
      }
    }
    EXPECT_EQ(names_of(listed), names_of(outputs.before));

    // And the whole run again: all new, nothing else.
    const testkit::RunResult whole = testkit::run_program(VELDRIN_PATH, outputs.args, options);
    EXPECT_EQ(whole.exit_code, 0) << whole.err;
    const auto done = e2e::snapshot(outputs.dir.path());
    for (const char* name : kOutputs) EXPECT_NE(done.at(name).bytes.find("LATE.ZIP"), std::string::npos) << name;
    EXPECT_EQ(names_of(done), names_of(outputs.before));
  }
}

// A listing with a second name is copied into: a kill during the copy leaves it part new,
// part old, and the next run copies its old bytes back before anything else.
TEST(OutputsKept, ACopyKilledHalfWayGetsItsOldBytesBackFromTheNextRun) {
  REQUIRE_TOOL(strace, "strace");
  for (const bool with_export : {false, true}) {
    SCOPED_TRACE(with_export ? "with the JSON export" : "the listing alone");
    TempDir dir, tmp;
    e2e::make_sample_folder(dir);
    std::string old;
    for (int i = 0; i < 4000; ++i) old += "an old listing's line, far longer than the new listing\r\n";
    testkit::write_file(dir / "OUT.TXT", old);
    ASSERT_EQ(::link((dir / "OUT.TXT").c_str(), (dir / "SECOND.TXT").c_str()), 0);
    testkit::write_file(dir / "OUT.JSON", "the old export\n");
    std::vector<std::string> args = {"LISTER.CFG"};
    if (with_export) args.push_back("--json=OUT.JSON");
    const std::vector<std::string> env = {"TMPDIR=" + tmp.path()};
    // Killed as it cuts the target to the new length: the new bytes are in, the old tail after them.
    const testkit::RunResult killed = run_killed(strace, dir, args, "ftruncate:when=1", dir / "OUT.TXT", env);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.exit_code << killed.err;
    const std::string torn = *testkit::read_file(dir / "OUT.TXT");
    ASSERT_NE(torn, old);
    ASSERT_EQ(torn.substr(torn.size() - 100), old.substr(old.size() - 100));

    // The next run, killed as it takes the room for its own copy: the old bytes are back.
    const testkit::RunResult next = run_killed(strace, dir, args, "fallocate:when=1", dir / "OUT.TXT", env);
    ASSERT_EQ(next.signal, SIGKILL) << next.exit_code << next.err;
    EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), old);
    EXPECT_EQ(testkit::read_file(dir / "SECOND.TXT"), old);
    EXPECT_EQ(testkit::read_file(dir / "OUT.JSON"), "the old export\n");

    // Then a run that goes well: new through both names, nothing left of the killed runs.
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env = env;
    const testkit::RunResult run = testkit::run_program(VELDRIN_PATH, args, options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string now = *testkit::read_file(dir / "OUT.TXT");
    EXPECT_NE(now.find("QEDIT.ZIP"), std::string::npos);
    EXPECT_EQ(now.find("an old listing's line"), std::string::npos);
    EXPECT_EQ(testkit::read_file(dir / "SECOND.TXT"), now);
    std::vector<std::string> want = {"DATA", "LISTER.CFG", "MENU", "OUT.JSON", "OUT.TXT", "SECOND.TXT"};
    EXPECT_EQ(testkit::names_in(dir.path()), want);
    EXPECT_EQ(testkit::names_in(tmp.path()), std::vector<std::string>{});
  }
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
