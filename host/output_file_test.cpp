// OutputFile on POSIX hosts, every host call of a replace and of a copy failing in turn
// through the file-system seam.
#include "host/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/dos_error.h"
#include "host/output_file_host.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace host {
namespace {

constexpr std::string_view kOld = "the previous output, which must survive every failure\n";
constexpr std::string_view kNew = "the new output, longer than the previous one, in two writes\n";

constexpr FileCall kEveryCall[] = {FileCall::open,     FileCall::inspect, FileCall::read,   FileCall::write,
                                   FileCall::reserve,  FileCall::truncate, FileCall::sync,  FileCall::set_mode,
                                   FileCall::lock,     FileCall::rename,  FileCall::exchange, FileCall::link,
                                   FileCall::remove,   FileCall::close,   FileCall::list};

// The host error each kind of call is failed with, and the DOS number the sysop then sees:
// a full disk where bytes go, a refusal where names and files are made, else the disk's
// own input/output error.
std::pair<int, int> fault_for(FileCall call) {
  switch (call) {
    case FileCall::write:
    case FileCall::reserve:
    case FileCall::truncate:
    case FileCall::sync: return {ENOSPC, kDiskFull};
    case FileCall::open:
    case FileCall::rename:
    case FileCall::exchange:
    case FileCall::link:
    case FileCall::set_mode: return {EACCES, kAccessDenied};
    default: return {EIO, kGeneralFailure};
  }
}

enum class Way { replace, copy };

// What a call's failure leaves, where it is not the failure of the output with the
// target as it was (a failure of the copy into the target included: its old bytes go back).
enum class Then {
  output_kept,  // a step that may fail: the output is put in place all the same
};

struct Tolerated {
  Way way;
  FileCall call;
  int nth;
  Then then;
  const char* why;
};

constexpr Tolerated kTolerated[] = {
    {Way::replace, FileCall::open, 1, Then::output_kept, "no new file beside the target: the copy instead"},
    {Way::replace, FileCall::inspect, 4, Then::output_kept, "the target not found by its links: the copy instead"},
    {Way::replace, FileCall::lock, 1, Then::output_kept, "the new file not held: the copy instead"},
    {Way::replace, FileCall::inspect, 5, Then::output_kept, "the new file not held: the copy instead"},
    {Way::replace, FileCall::list, 1, Then::output_kept, "the left-overs of killed runs wait for the next run"},
    {Way::replace, FileCall::set_mode, 1, Then::output_kept, "the target's owner, where the host allows it"},
    {Way::replace, FileCall::set_mode, 2, Then::output_kept, "permission bits, which a FAT drive refuses"},
    {Way::replace, FileCall::open, 4, Then::output_kept, "the folder, opened to sync the rename"},
    {Way::replace, FileCall::sync, 2, Then::output_kept, "the folder's sync, after the rename"},
    {Way::copy, FileCall::inspect, 4, Then::output_kept, "the target not found by its links: the copy all the same"},
    {Way::copy, FileCall::list, 1, Then::output_kept, "the left-overs of killed runs wait for the next run"},
    {Way::copy, FileCall::open, 2, Then::output_kept, "a file with no name: a named one, removed at once, instead"},
    {Way::copy, FileCall::lock, 1, Then::output_kept, "a file system without locks still takes the copy"},
    {Way::copy, FileCall::open, 3, Then::output_kept, "the old bytes' file beside the target: in the temporary folder instead"},
    {Way::copy, FileCall::lock, 2, Then::output_kept, "the old bytes' file beside the target not held: in the temporary folder instead"},
    {Way::copy, FileCall::inspect, 8, Then::output_kept, "the old bytes' file beside the target not held: in the temporary folder instead"},
    {Way::copy, FileCall::list, 2, Then::output_kept, "the left-overs of killed runs in the temporary folder wait for the next run"},
    {Way::copy, FileCall::inspect, 9, Then::output_kept, "the journal's folder not told from another spelling of it: a journal there all the same"},
};

const Tolerated* tolerated(Way way, FileCall call, int nth) {
  for (const Tolerated& t : kTolerated) {
    if (t.way == way && t.call == call && t.nth == nth) return &t;
  }
  return nullptr;
}

// A target in its own folder, with a second name in another folder for the copy, and a
// temporary folder of its own; each run is looked at whole afterwards.
struct Place {
  explicit Place(Way way) : tmpdir("TMPDIR", tmp.path()) {
    testkit::write_file(target(), std::string(kOld));
    if (way == Way::copy) std::filesystem::create_hard_link(target(), other / "SECOND.TXT");
  }
  std::string target() const { return folder / "LIST.TXT"; }
  testkit::TempDir folder, other, tmp;
  testkit::EnvironmentGuard tmpdir;
};

// begin, two writes and commit through `fs`: 0 or the DOS number of the first failure.
int put(const std::string& target, FileSystem& fs) {
  Result<OutputFile> out = OutputFile::begin(target, fs);
  if (!out) return out.error();
  for (const std::string_view half : {kNew.substr(0, 20), kNew.substr(20)}) {
    if (const int err = out->write(std::as_bytes(std::span(half.data(), half.size()))); err != 0) return err;
  }
  return out->commit();
}

TEST(OutputFileFaults, EveryCallOfAReplaceAndOfACopyFailingInTurn) {
  for (const Way way : {Way::replace, Way::copy}) {
    SCOPED_TRACE(way == Way::replace ? "replace" : "copy");
    // The calls of a run that goes well, each of which is then failed alone.
    testkit::FaultyFileSystem counted;
    {
      Place place(way);
      ASSERT_EQ(put(place.target(), counted), 0);
      ASSERT_EQ(testkit::read_file(place.target()), kNew);
      ASSERT_EQ(counted.calls(FileCall::exchange), way == Way::replace ? 2 : 0);  // the folder tried, then the target
    }
    std::set<std::pair<FileCall, int>> tried;
    for (const FileCall call : kEveryCall) {
      for (int nth = 1; nth <= counted.calls(call); ++nth) {
        SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(call) << ", number " << nth << ", on "
                                        << counted.path_of(call, nth));
        tried.insert({call, nth});
        Place place(way);
        testkit::FaultyFileSystem fs;
        const auto [host_error, dos_error] = fault_for(call);
        fs.fail_nth(call, nth, host_error);
        const int got = put(place.target(), fs);
        // The scratch files on which the folder's swap of names is tried: any failure there
        // is a folder that cannot swap, and a second name of the target keeps it instead.
        static constexpr Tolerated kSwapTried = {Way::replace, FileCall::open, 0, Then::output_kept,
                                                 "the swap tried on scratch files: a second name instead"};
        // A file that cannot be removed is a left-over, which the next run removes.
        static constexpr Tolerated kLeftOver = {Way::replace, FileCall::remove, 0, Then::output_kept,
                                                "a file not removed: the next run's left-over"};
        const Tolerated* t = call == FileCall::remove ? &kLeftOver
                             : counted.path_of(call, nth).find("/.swap.") != std::string::npos
                                 ? &kSwapTried
                                 : tolerated(way, call, nth);
        if (t == nullptr) {
          EXPECT_EQ(got, dos_error);
          EXPECT_EQ(testkit::read_file(place.target()), kOld);
        } else {
          EXPECT_EQ(got, 0) << t->why;
          EXPECT_EQ(testkit::read_file(place.target()), kNew) << t->why;
        }
        if (t == &kLeftOver) {
          ASSERT_EQ(put(place.target(), system_file_system()), 0);
          EXPECT_EQ(testkit::read_file(place.target()), kNew);
        }
        // Nothing left beside the target or in the temporary folder, whatever failed.
        EXPECT_EQ(testkit::names_in(place.folder.path()), std::vector<std::string>{"LIST.TXT"});
        EXPECT_EQ(testkit::names_in(place.tmp.path()), std::vector<std::string>{});
      }
    }
    // Every call the table names is one the run makes.
    for (const Tolerated& t : kTolerated) {
      if (t.way == way) {
        EXPECT_TRUE(tried.contains({t.call, t.nth})) << t.why;
      }
    }
  }
}

// Outputs put in place together: when the last one fails at its last step, those in
// place already go back, renamed or copied into, and every target holds its old bytes.
TEST(OutputFileFaults, OneThatFailsLastPutsTheOthersBack) {
  for (const Way first_way : {Way::replace, Way::copy}) {
    SCOPED_TRACE(first_way == Way::replace ? "replace" : "copy");
    Place first(first_way), last(Way::replace);
    testkit::FaultyFileSystem fs;
    fs.fail_on(last.target(), FileCall::exchange, EACCES);
    std::vector<OutputFile> outputs;
    for (const std::string& target : {first.target(), last.target()}) {
      Result<OutputFile> out = OutputFile::begin(target, fs);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->write(std::as_bytes(std::span(kNew.data(), kNew.size()))), 0);
      outputs.push_back(std::move(out).value());
    }
    ASSERT_EQ(outputs[0].copies_at_commit(), first_way == Way::copy);
    OutputFile* failed = nullptr;
    const std::vector<OutputFile*> both = {&outputs[0], &outputs[1]};
    EXPECT_EQ(commit_together(both, &failed), kAccessDenied);
    EXPECT_EQ(failed, &outputs[1]);
    for (const Place* place : {&first, &last}) {
      EXPECT_EQ(testkit::read_file(place->target()), kOld);
      EXPECT_EQ(testkit::names_in(place->folder.path()), std::vector<std::string>{"LIST.TXT"});
    }

    // And with nothing failing, all of them new.
    Place again_first(first_way), again_last(Way::replace);
    std::vector<OutputFile> again;
    for (const std::string& target : {again_first.target(), again_last.target()}) {
      Result<OutputFile> out = OutputFile::begin(target);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->write(std::as_bytes(std::span(kNew.data(), kNew.size()))), 0);
      again.push_back(std::move(out).value());
    }
    EXPECT_EQ(commit_together(std::vector<OutputFile*>{&again[0], &again[1]}), 0);
    for (const Place* place : {&again_first, &again_last}) EXPECT_EQ(testkit::read_file(place->target()), kNew);
  }
}

// Another program renames a file of its own over the target while the copy goes into it:
// the copy went into a file that no name shows, so the output fails, the other program's
// file stays, and the file copied into has its old bytes back.
class RenamesOverTheTarget : public FileSystem {
 public:
  explicit RenamesOverTheTarget(std::string target) : target_(std::move(target)) {}
  int refuses(FileCall call, std::string_view host_path) override {
    if (call == FileCall::truncate && host_path == target_ && !done_) {
      done_ = true;
      testkit::write_file(target_ + ".other", "the other program's output\n");
      std::filesystem::rename(target_ + ".other", target_);
    }
    return 0;
  }

 private:
  std::string target_;
  bool done_ = false;
};

TEST(OutputFileFaults, ACopyIntoAFileReplacedMeanwhileFails) {
  Place place(Way::copy);
  RenamesOverTheTarget fs(place.target());
  EXPECT_EQ(put(place.target(), fs), kAccessDenied);
  EXPECT_EQ(testkit::read_file(place.target()), "the other program's output\n");
  EXPECT_EQ(testkit::read_file(place.other / "SECOND.TXT"), kOld);
}

// File systems that cannot swap names (vfat before Linux 6.0, many FUSE ones), or can make
// no second name of a file either: each output keeps its old target the one way left to it,
// chosen before any target changes. Three outputs go in together and the last one fails,
// while every call of the run is failed in turn besides: each old target is then whole
// where it was, a target that did not exist is not there, and nothing else is left but
// an old version that could not be put back, which the failure names.
TEST(OutputFileFaults, WithoutSwapsOrLinksEveryOldTargetSurvivesAFailedSet) {
  struct Host {
    const char* what;
    int exchange_refused;
    int link_refused;
  };
  constexpr Host kHosts[] = {
      {"no swap of names (EINVAL)", EINVAL, 0},
      {"no swap of names (ENOSYS)", ENOSYS, 0},
      {"no swap, no hard links (EPERM)", EINVAL, EPERM},
      {"no swap, hard links only to another file system (EXDEV)", EOPNOTSUPP, EXDEV},
  };
  constexpr std::string_view kAlpha = "ALPHA.TXT as the last run left it\r\n";
  constexpr std::string_view kBravo = "BRAVO.TXT, older still\r\n";
  for (const Host& host : kHosts) {
    SCOPED_TRACE(host.what);
    struct Set {
      testkit::TempDir folder, tmp;
      testkit::EnvironmentGuard tmpdir{"TMPDIR", tmp.path()};
      testkit::FaultyFileSystem fs;
      std::vector<OutputFile> outputs;
      OutputFile* failed = nullptr;
      int err = 0;
    };
    // ALPHA.TXT and BRAVO.TXT exist, NEW.TXT does not, LAST.TXT fails to take its place.
    const auto run = [&](Set& set, const std::function<void(testkit::FaultyFileSystem&)>& also) {
      testkit::write_file(set.folder / "ALPHA.TXT", std::string(kAlpha));
      testkit::write_file(set.folder / "BRAVO.TXT", std::string(kBravo));
      if (host.exchange_refused != 0) set.fs.fail_on("", FileCall::exchange, host.exchange_refused);
      if (host.link_refused != 0) set.fs.fail_on("", FileCall::link, host.link_refused);
      set.fs.fail_on("LAST.TXT", FileCall::rename, EIO);
      also(set.fs);
      for (const char* name : {"ALPHA.TXT", "BRAVO.TXT", "NEW.TXT", "LAST.TXT"}) {
        Result<OutputFile> out = OutputFile::begin(set.folder / name, set.fs);
        if (!out) {
          set.err = out.error();
          return;
        }
        if ((set.err = out->write(std::as_bytes(std::span(kNew.data(), kNew.size())))) != 0) return;
        set.outputs.push_back(std::move(out).value());
      }
      std::vector<OutputFile*> all;
      for (OutputFile& out : set.outputs) all.push_back(&out);
      set.err = commit_together(all, &set.failed);
    };
    Set counted;
    run(counted, [](testkit::FaultyFileSystem&) {});
    ASSERT_NE(counted.err, 0);
    ASSERT_EQ(counted.failed, &counted.outputs.back());
    EXPECT_EQ(counted.outputs[0].copies_at_commit(), host.link_refused != 0);
    for (const FileCall call : kEveryCall) {
      for (int nth = 0; nth <= counted.fs.calls(call); ++nth) {
        SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(call) << ", number " << nth << ", on "
                                        << counted.fs.path_of(call, nth));
        Set set;
        run(set, [&](testkit::FaultyFileSystem& fs) {
          if (nth > 0) fs.fail_nth(call, nth, EXDEV);
        });
        EXPECT_NE(set.err, 0);
        const std::string told = set.failed != nullptr ? set.failed->failure().reason : std::string();
        std::vector<std::string> expected = {"ALPHA.TXT", "BRAVO.TXT"};
        for (const auto& [name, old] : {std::pair{"ALPHA.TXT", kAlpha}, std::pair{"BRAVO.TXT", kBravo}}) {
          if (testkit::read_file(set.folder / name) == old) continue;
          // Not put back: the failure says so, and where the old version is, whole.
          EXPECT_NE(told.find(set.folder / name + " could not be put back"), std::string::npos) << told;
          const std::size_t at = told.find(": its previous version is " + set.folder.path() + "/.");
          ASSERT_NE(at, std::string::npos) << told;
          const std::string kept = told.substr(at + 26, told.find(';', at) == std::string::npos
                                                            ? std::string::npos
                                                            : told.find(';', at) - at - 26);
          EXPECT_EQ(testkit::read_file(kept), old);
          expected.push_back(kept.substr(set.folder.path().size() + 1));
        }
        if (testkit::read_file(set.folder / "NEW.TXT")) {
          EXPECT_NE(told.find(set.folder / "NEW.TXT" + " could not be put back"), std::string::npos) << told;
          expected.push_back("NEW.TXT");
        }
        set.outputs.clear();
        // What could not be put back waits with the set's journal, for the next run.
        std::vector<std::string> left = testkit::names_in(set.folder.path());
        const std::size_t journals =
            std::erase_if(left, [](const std::string& name) { return name.ends_with(".journal"); });
        if (call != FileCall::remove || nth == 0) {  // a file not removed is a left-over besides
          EXPECT_EQ(journals, expected.size() > 2 ? 1u : 0u);
          std::sort(expected.begin(), expected.end());
          EXPECT_EQ(left, expected);
        }
        // The next run that begins the outputs puts every old target back and removes
        // whatever the set left, before it writes a byte.
        for (const char* name : {"ALPHA.TXT", "BRAVO.TXT", "NEW.TXT", "LAST.TXT"}) {
          ASSERT_TRUE(OutputFile::begin(set.folder / name));
        }
        EXPECT_EQ(testkit::read_file(set.folder / "ALPHA.TXT"), kAlpha);
        EXPECT_EQ(testkit::read_file(set.folder / "BRAVO.TXT"), kBravo);
        EXPECT_EQ(testkit::names_in(set.folder.path()), (std::vector<std::string>{"ALPHA.TXT", "BRAVO.TXT"}));
        EXPECT_EQ(testkit::names_in(set.tmp.path()), std::vector<std::string>{});
      }
    }
  }
}

// The journal of a set of outputs that fails to reach the disk fails the set before any
// target changes: every call of writing it failed in turn, both targets keep their old
// bytes, the failure names the journal, and nothing of it is left.
TEST(OutputFileFaults, AJournalThatCannotBeWrittenFailsTheSetWithEveryTargetOld) {
  constexpr std::string_view kCalls[] = {"the journal's file made", "locked", "looked at", "written",
                                         "synced", "its folder opened", "its folder synced"};
  const auto fault = [](testkit::FaultyFileSystem& fs, std::size_t i, const std::string& folder) {
    switch (i) {
      case 0: fs.fail_on(".journal", FileCall::open, EACCES); break;
      case 1: fs.fail_on(".journal", FileCall::lock, EIO); break;
      case 2: fs.fail_on(".journal", FileCall::inspect, EIO); break;
      case 3: fs.fail_on(".journal", FileCall::write, ENOSPC); break;
      case 4: fs.fail_on(".journal", FileCall::sync, EIO); break;
      case 5: fs.fail_on(folder, FileCall::open, EIO, 2); break;  // the first: the run's turn at the folder
      default: fs.fail_on(folder, FileCall::sync, EIO); break;
    }
  };
  for (std::size_t i = 0; i < std::size(kCalls); ++i) {
    SCOPED_TRACE(kCalls[i]);
    testkit::TempDir folder, tmp;
    testkit::EnvironmentGuard tmpdir("TMPDIR", tmp.path());
    testkit::write_file(folder / "ONE.TXT", std::string(kOld));
    testkit::write_file(folder / "TWO.TXT", std::string(kOld));
    testkit::FaultyFileSystem fs;
    fault(fs, i, folder.path());
    std::vector<OutputFile> outputs;
    for (const char* name : {"ONE.TXT", "TWO.TXT"}) {
      Result<OutputFile> out = OutputFile::begin(folder / name, fs);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->write(std::as_bytes(std::span(kNew.data(), kNew.size()))), 0);
      outputs.push_back(std::move(out).value());
    }
    OutputFile* failed = nullptr;
    EXPECT_NE(commit_together(std::vector<OutputFile*>{&outputs[0], &outputs[1]}, &failed), 0);
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(failed->failure().reason.find("the journal of its set, " + folder.path() + "/.outputs."),
              std::string::npos)
        << failed->failure().reason;
    for (const char* name : {"ONE.TXT", "TWO.TXT"}) EXPECT_EQ(testkit::read_file(folder / name), kOld) << name;
    EXPECT_EQ(testkit::names_in(folder.path()), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
    EXPECT_EQ(testkit::names_in(tmp.path()), std::vector<std::string>{});
  }
}

// A journal cut short anywhere, as a kill while it is written leaves it, is no journal:
// nothing of it is undone. Whole, it gives back every field.
TEST(SetJournal, CutShortAnywhereIsNoJournal) {
  journal::Set set;
  set.copies = {"/srv/bbs/.outputs.AAAAAAAAAAAA.journal", "/srv/www/.outputs.BBBBBBBBBBBB.journal"};
  set.entries.push_back({journal::Kept::exchange, "/srv/bbs/ALLFILES.TXT", "/srv/bbs/.ALLFILES.TXT.x.partial",
                         "/srv/bbs/.ALLFILES.TXT.x.partial", {2049, 77}, "", 0, {}});
  set.entries.push_back({journal::Kept::copy, "/srv/www/files.html", "", "", {}, "/srv/www/.files.html.y.partial",
                         123456789012ULL, {2050, 18446744073709551615ULL}});
  set.entries.push_back({journal::Kept::none, "/srv/bbs/NEW \n name", "/srv/bbs/.NEW.z.partial", "", {1, 2}, "", 0, {}});
  const std::string bytes = journal::encode(set);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(journal::decode(bytes.substr(0, cut))) << cut;
  }
  const std::optional<journal::Set> back = journal::decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->done);
  EXPECT_EQ(back->copies, set.copies);
  ASSERT_EQ(back->entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const journal::Entry& a = back->entries[i];
    const journal::Entry& b = set.entries[i];
    EXPECT_EQ(a.kept, b.kept);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.new_path, b.new_path);
    EXPECT_EQ(a.kept_path, b.kept_path);
    EXPECT_EQ(a.new_id, b.new_id);
    EXPECT_EQ(a.backup, b.backup);
    EXPECT_EQ(a.old_size, b.old_size);
    EXPECT_EQ(a.target_id, b.target_id);
  }
  // The mark of a set gone in whole is one byte, where the journal's own write puts it.
  std::string whole = bytes;
  whole[journal::kDoneAt] = 'D';
  ASSERT_TRUE(journal::decode(whole));
  EXPECT_TRUE(journal::decode(whole)->done);
  whole[journal::kDoneAt] = 'x';
  EXPECT_FALSE(journal::decode(whole));
  EXPECT_FALSE(journal::decode(bytes + "more"));
}

// A target's part of its new files' names is cut to the folder's limit on names, where
// ".<part>.<12 letters>.partial" takes 22 more, never inside a character.
TEST(NewFileNames, ThePartFitsTheLimitAndIsCutAtACharacter) {
  const struct {
    std::string_view name;
    std::size_t limit;
    std::optional<std::string> part;
  } cases[] = {
      {"ALLFILES.TXT", 255, "ALLFILES.TXT"},
      {"ALLFILES.TXT", 34, "ALLFILES.TXT"},
      {"ALLFILES.TXT", 33, "ALLFILES.TX"},
      {"ALLFILES.TXT", 23, "A"},
      {"ALLFILES.TXT", 22, std::nullopt},
      {"ALLFILES.TXT", 0, std::nullopt},
      {"\xC3\x84\xC3\x84.TXT", 25, "\xC3\x84"},         // not inside the second Ä
      {"\xC3\x84\xC3\x84.TXT", 24, "\xC3\x84"},
      {"\xC3\x84\xC3\x84.TXT", 23, ""},                 // nor inside the first
      {"\xE2\x82\xAC", 24, ""},                          // a euro sign of three bytes
      {"", 255, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.limit));
    EXPECT_EQ(names::name_part(c.name, c.limit), c.part);
  }
  // Windows counts in UTF-16 units, and a pair of them is one character.
  EXPECT_EQ(names::name_part(std::wstring_view(L"A\xD83D\xDE00" L"B"), 24), std::wstring(L"A"));
  EXPECT_EQ(names::name_part(std::wstring_view(L"A\xD83D\xDE00" L"B"), 25), std::wstring(L"A\xD83D\xDE00"));
  EXPECT_EQ(names::name_part(std::wstring_view(L"FBLIST.ANS"), 22), std::nullopt);
}

// The names a run makes, and the clean-up of a folder, which must tell a target's new file
// and a set's journal from every other name there: a sysop's own dot-file above all.
TEST(NewFileNames, MadeAndToldApart) {
  EXPECT_EQ(names::new_file_name("ALLFILES.TXT", "k3Jq9ZtXw0Lm"), ".ALLFILES.TXT.k3Jq9ZtXw0Lm.partial");
  EXPECT_EQ(names::new_file_name(std::wstring_view(L"\x00C4.TXT"), std::wstring_view(L"k3Jq9ZtXw0Lm")),
            L".\x00C4.TXT.k3Jq9ZtXw0Lm.partial");
  EXPECT_EQ(names::journal_name("AAAAAAAAAAAA"), ".outputs.AAAAAAAAAAAA.journal");
  EXPECT_EQ(names::with_unique("/srv/bbs/.LIST.TXT.AAAAAAAAAAAA.partial", "BBBBBBBBBBBB"),
            "/srv/bbs/.LIST.TXT.BBBBBBBBBBBB.partial");
  EXPECT_EQ(names::with_unique(std::wstring_view(L"C:\\BBS\\.L.AAAAAAAAAAAA.partial"), std::wstring_view(L"BBBBBBBBBBBB")),
            L"C:\\BBS\\.L.BBBBBBBBBBBB.partial");
  EXPECT_EQ(names::with_unique("short.partial", "BBBBBBBBBBBB"), std::nullopt);

  const struct {
    std::string_view entry;
    bool new_file;      // one of LIST.TXT's
    bool journal;
    std::string_view part, earlier;  // whose it may be, to the clean-up of the folder
  } cases[] = {
      {".LIST.TXT.k3Jq9ZtXw0Lm.partial", true, false, "LIST.TXT", "LIST.TXT.k3Jq9ZtXw0Lm"},
      {".LIST.TXT.partial", true, false, "", "LIST.TXT"},           // as earlier versions named it
      {".LIST.TXT.k3Jq9-tXw0Lm.partial", false, false, "", "LIST.TXT.k3Jq9-tXw0Lm"},
      {".LIST.TXT.k3Jq9ZtXw0L.partial", false, false, "", "LIST.TXT.k3Jq9ZtXw0L"},
      {".LIST.TXTxk3Jq9ZtXw0Lm.partial", false, false, "", "LIST.TXTxk3Jq9ZtXw0Lm"},
      {".OTHER.TXT.k3Jq9ZtXw0Lm.partial", false, false, "OTHER.TXT", "OTHER.TXT.k3Jq9ZtXw0Lm"},
      {"LIST.TXT.k3Jq9ZtXw0Lm.partial", false, false, "", ""},
      {".LIST.TXT.k3Jq9ZtXw0Lm.partia", false, false, "", ""},
      {".partial", false, false, "", ""},
      {".outputs.AAAAAAAAAAAA.journal", false, true, "", ""},
      {".outputs.AAAAAAAAAAA.journal", false, false, "", ""},
      {".outputs.AAAAAAAAAAA!.journal", false, false, "", ""},
      {".outputs.AAAAAAAAAAAA.partial", false, false, "outputs", "outputs.AAAAAAAAAAAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(names::is_new_file_name(c.entry, "LIST.TXT", "LIST.TXT"), c.new_file);
    EXPECT_EQ(names::is_journal_name(c.entry), c.journal);
    const names::Whose<std::string_view> whose = names::whose_new_file(c.entry);
    EXPECT_EQ(whose.part, c.part);
    EXPECT_EQ(whose.earlier, c.earlier);
    // The same in Windows' characters.
    const std::wstring wide(c.entry.begin(), c.entry.end());
    EXPECT_EQ(names::is_new_file_name(std::wstring_view(wide), L"LIST.TXT", L"LIST.TXT"), c.new_file);
    const names::Whose<std::wstring_view> wide_whose = names::whose_new_file(std::wstring_view(wide));
    EXPECT_EQ(wide_whose.part, std::wstring(c.part.begin(), c.part.end()));
    EXPECT_EQ(wide_whose.earlier, std::wstring(c.earlier.begin(), c.earlier.end()));
  }
  // The scratch files of a folder's swap of names, of no target's.
  EXPECT_FALSE(names::is_new_file_name(".swap.k3Jq9ZtXw0Lm.journal", "swap", {}));
  EXPECT_TRUE(names::is_new_file_name(".swap.k3Jq9ZtXw0Lm.partial", "swap", {}));
}

// Each of the host's random numbers gives one letter or digit, all 62 of them reached.
TEST(NewFileNames, UniqueCharsAreLettersAndDigits) {
  const unsigned int random[names::kUniqueChars] = {0, 1, 25, 26, 51, 52, 61, 62, 63, 123, 255, 4294967295u};
  EXPECT_EQ(names::unique_chars(random), "ABZaz09AB9HD");
}

// The room a copy needs where it cannot be reserved: its blocks, one more for every
// block / 8 of them (the file's own bookkeeping), and two, beyond what the file holds.
TEST(RoomCheck, CountsBlocksBookkeepingAndWhatTheFileHolds) {
  const struct {
    std::uint64_t size, block, held, free;
    int expected;
  } cases[] = {
      {4096, 4096, 0, 3 * 4096, 0},                 // one block and two
      {4096, 4096, 0, 3 * 4096 - 1, kDiskFull},
      {4097, 4096, 0, 4 * 4096, 0},                 // a byte more: a block more
      {4097, 4096, 0, 4 * 4096 - 1, kDiskFull},
      {0, 4096, 0, 2 * 4096, 0},                    // an empty output: the two alone
      {0, 4096, 0, 0, kDiskFull},
      {512 * 4096, 4096, 0, 515 * 4096, 0},         // 512 blocks take one of bookkeeping
      {512 * 4096, 4096, 0, 515 * 4096 - 1, kDiskFull},
      {511 * 4096, 4096, 0, 513 * 4096, 0},         // 511 take none
      {64 * 512, 512, 0, 67 * 512, 0},              // a block of 512 bytes keeps 64 in one
      {64 * 512, 512, 0, 67 * 512 - 1, kDiskFull},
      {4096, 4096, 3 * 4096, 0, 0},                 // held already: nothing more wanted
      {4096, 4096, 10 * 4096, 0, 0},
      {4096, 4096, 2 * 4096, 4096, 0},              // the rest of it free
      {4096, 4096, 2 * 4096, 4095, kDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes in blocks of " + std::to_string(c.block) + ", " +
                 std::to_string(c.held) + " held, " + std::to_string(c.free) + " free");
    EXPECT_EQ(room::check(c.size, c.block, c.held, c.free), c.expected);
  }
}

}  // namespace
}  // namespace host
