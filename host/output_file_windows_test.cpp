// Outputs replaced whole on Windows, where a file held open without delete sharing cannot
// be replaced: what the BBS's callers see while a listing is rebuilt.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/dos_error.h"
#include "host/output_file.h"
#include "host/windows_host.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace host {
namespace {

int write(OutputFile& out, std::string_view text) { return out.write(std::as_bytes(std::span(text.data(), text.size()))); }

// A caller reading the target meanwhile, as a download does.
struct Reader {
  Reader(const std::string& path, DWORD sharing)
      : handle(::CreateFileW(windows::wide_from_utf8(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Reader() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE handle;
};

TEST(WindowsOutputs, TargetChangesOnlyAtCommitAndADiscardLeavesNoTrace) {
  testkit::TempDir dir;
  const std::string target = dir / "ALLFILES.TXT";
  testkit::write_file(target, "old");
  {
    auto out = OutputFile::begin(target);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_FALSE(out->writes_in_place());
    EXPECT_EQ(write(out.value(), "new\r\n"), 0);
    EXPECT_EQ(testkit::read_file(target), "old");
    EXPECT_EQ(out->commit(), 0);
  }
  EXPECT_EQ(testkit::read_file(target), "new\r\n");
  {
    auto out = OutputFile::begin(target);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(write(out.value(), "half"), 0);
  }  // dropped unfinished
  EXPECT_EQ(testkit::read_file(target), "new\r\n");
  EXPECT_TRUE(testkit::new_files(dir.path(), "ALLFILES.TXT").empty());
}

// Windows replaces a file that others hold open only where they share deleting, and not
// always then (Wine never does): after a short wait the new bytes go into the target.
TEST(WindowsOutputs, ATargetHeldOpenGetsTheNewBytesAllTheSame) {
  for (const DWORD sharing : {static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
                              static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
    SCOPED_TRACE(sharing);
    testkit::TempDir dir;
    const std::string target = dir / "ALLFILES.TXT";
    testkit::write_file(target, "the old listing");
    {
      Reader reader(target, sharing);
      ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
      auto out = OutputFile::begin(target);
      ASSERT_TRUE(out.ok());
      EXPECT_EQ(write(out.value(), "new"), 0);
      EXPECT_EQ(out->commit(), 0);
      EXPECT_EQ(testkit::read_file(target), "new");
    }
    // The old target, removed where it stepped aside, goes with the reader's last handle.
    EXPECT_TRUE(testkit::new_files(dir.path(), "ALLFILES.TXT").empty());
  }
}

TEST(WindowsOutputs, RefusedTargets) {
  testkit::TempDir dir;
  ASSERT_TRUE(::CreateDirectoryW(windows::wide_from_utf8(dir / "SUB").c_str(), nullptr));
  EXPECT_EQ(OutputFile::begin(dir / "SUB").error(), kAccessDenied);
  testkit::write_file(dir / "LOCKED.TXT", "keep");
  ASSERT_TRUE(::SetFileAttributesW(windows::wide_from_utf8(dir / "LOCKED.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(OutputFile::begin(dir / "LOCKED.TXT").error(), kAccessDenied);
  EXPECT_EQ(OutputFile::begin(dir / "NODIR\\OUT.TXT").error(), kPathNotFound);
}

// Two runs on one target at once each write a new file of their own; the target is the
// whole output of the one that commits last.
TEST(WindowsOutputs, TwoRunsOnOneTargetEachWriteTheirOwn) {
  testkit::TempDir dir;
  testkit::write_file(dir / "OUT.TXT", "old");
  auto first = OutputFile::begin(dir / "OUT.TXT");
  auto second = OutputFile::begin(dir / "OUT.TXT");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(testkit::new_files(dir.path(), "OUT.TXT").size(), 2u);
  EXPECT_EQ(write(first.value(), "the first run's output"), 0);
  EXPECT_EQ(write(second.value(), "the second's"), 0);
  EXPECT_EQ(second->commit(), 0);
  EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "the second's");
  EXPECT_EQ(first->commit(), 0);
  EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "the first run's output");
  EXPECT_TRUE(testkit::new_files(dir.path(), "OUT.TXT").empty());
}

// New files left by killed runs (under this version's names and the earlier one) go; one
// that a live run holds open stays, and changes nothing.
TEST(WindowsOutputs, LeftOverNewFilesGoUnlessARunHoldsThem) {
  testkit::TempDir dir;
  const std::string held = dir / ".OUT.TXT.HeldByARun01.partial";
  for (const std::string& name : {dir / ".OUT.TXT.partial", dir / ".OUT.TXT.LeftByAKill0.partial", held}) {
    testkit::write_file(name, "left behind");
  }
  testkit::write_file(dir / ".OUT.TXT.notours.partial", "another kind of file");
  Reader run(held, FILE_SHARE_READ | FILE_SHARE_DELETE);
  ASSERT_NE(run.handle, INVALID_HANDLE_VALUE);
  auto out = OutputFile::begin(dir / "OUT.TXT");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(write(out.value(), "x"), 0);
  EXPECT_EQ(out->commit(), 0);
  EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "x");
  EXPECT_EQ(testkit::new_files(dir.path(), "OUT.TXT"),
            (std::vector<std::string>{".OUT.TXT.HeldByARun01.partial", ".OUT.TXT.notours.partial"}));
}

// A name as long as the volume takes still gets a new file beside it, its own part cut.
TEST(WindowsOutputs, ATargetOfTheLongestNameIsReplacedWhole) {
  testkit::TempDir dir;
  const std::string target = dir / std::string(250, 'L');
  testkit::write_file(target, "old");
  auto out = OutputFile::begin(target);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_FALSE(out->copies_at_commit());
  EXPECT_EQ(write(out.value(), "new"), 0);
  EXPECT_EQ(testkit::read_file(target), "old");
  EXPECT_EQ(out->commit(), 0);
  EXPECT_EQ(testkit::read_file(target), "new");
  EXPECT_TRUE(testkit::new_files(dir.path(), "LLL").empty());
}

// A target with another hard link keeps it: both names show the new output, and only
// after the commit.
TEST(WindowsOutputs, BothNamesOfAHardLinkedTargetShowTheNewOutput) {
  testkit::TempDir dir;
  testkit::write_file(dir / "ALL.TXT", "old listing");
  ASSERT_TRUE(::CreateHardLinkW(windows::wide_from_utf8(dir / "DOWNLOAD.TXT").c_str(),
                                windows::wide_from_utf8(dir / "ALL.TXT").c_str(), nullptr));
  testkit::write_file(dir / ".ALL.TXT.LeftByAKill0.partial", "left behind");  // goes with a copying run too
  {
    auto dropped = OutputFile::begin(dir / "ALL.TXT");
    ASSERT_TRUE(dropped.ok());
    EXPECT_EQ(write(dropped.value(), "half"), 0);
  }
  auto out = OutputFile::begin(dir / "ALL.TXT");
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_TRUE(out->copies_at_commit());
  EXPECT_EQ(write(out.value(), "new"), 0);
  EXPECT_EQ(testkit::read_file(dir / "DOWNLOAD.TXT"), "old listing");
  EXPECT_EQ(out->commit(), 0);
  EXPECT_EQ(testkit::read_file(dir / "ALL.TXT"), "new");
  EXPECT_EQ(testkit::read_file(dir / "DOWNLOAD.TXT"), "new");
  EXPECT_TRUE(testkit::new_files(dir.path(), "ALL.TXT").empty());
}

TEST(WindowsOutputs, ADeviceIsWrittenInPlace) {
  auto out = OutputFile::begin("NUL");
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_TRUE(out->writes_in_place());
  EXPECT_EQ(write(out.value(), "gone"), 0);
  EXPECT_EQ(out->commit(), 0);
}

constexpr std::string_view kOld = "the previous output, which must survive every failure\r\n";
constexpr std::string_view kNew = "the new output, longer than the previous one, in two writes\r\n";

enum class Way { replace, copy, held };

const char* way_name(Way way) { return way == Way::replace ? "replace" : way == Way::copy ? "copy" : "held"; }

// A target in its own folder, with a temporary folder of its own; copied into where it has
// a second name (in another folder), or where a caller holds it open without letting it be
// deleted, so that it cannot be replaced (Wine never replaces a file held open).
struct Place {
  explicit Place(Way way, bool own_temporary_folder = true) {
    if (own_temporary_folder) temp.emplace("TMP", tmp.path());
    testkit::write_file(target(), std::string(kOld));
    if (way == Way::copy) {
      EXPECT_TRUE(::CreateHardLinkW(windows::wide_from_utf8(second()).c_str(), windows::wide_from_utf8(target()).c_str(),
                                    nullptr));
    }
    if (way == Way::held) reader.emplace(target(), FILE_SHARE_READ | FILE_SHARE_WRITE);
  }
  std::string target() const { return folder / "LIST.TXT"; }
  std::string second() const { return other / "SECOND.TXT"; }
  // Every name of the target holds `bytes`, and no other file is beside it or in the
  // temporary folder.
  void holds(std::string_view bytes) const {
    EXPECT_EQ(testkit::read_file(target()), bytes);
    if (testkit::exists(second())) {
      EXPECT_EQ(testkit::read_file(second()), bytes);
    }
    EXPECT_EQ(testkit::names_in(folder.path()), std::vector<std::string>{"LIST.TXT"});
    if (temp) {
      EXPECT_EQ(testkit::names_in(tmp.path()), std::vector<std::string>{});
    }
  }
  testkit::TempDir folder, other, tmp;
  std::optional<testkit::EnvironmentGuard> temp;
  std::optional<Reader> reader;
};

// begin, two writes and commit through `fs`: 0 or the DOS number of the first failure,
// and what the failure told.
struct Put {
  int err = 0;
  std::string reason;
};

Put put(const std::string& target, FileSystem& fs) {
  Result<OutputFile> out = OutputFile::begin(target, fs);
  if (!out) return {out.error(), out.detail().reason};
  for (const std::string_view half : {kNew.substr(0, 20), kNew.substr(20)}) {
    if (const int err = write(out.value(), half); err != 0) return {err, out->failure().reason};
  }
  const int err = out->commit();
  return {err, err != 0 ? out->failure().reason : std::string()};
}

// The host error each kind of call is failed with, and the DOS number the sysop then sees:
// a full disk where bytes go, a refusal where files are opened, else the disk's own error.
std::pair<int, int> fault_for(FileCall call) {
  switch (call) {
    case FileCall::write:
    case FileCall::reserve:
    case FileCall::truncate:
    case FileCall::sync: return {ERROR_DISK_FULL, kDiskFull};
    case FileCall::open:
    case FileCall::rename: return {ERROR_ACCESS_DENIED, kAccessDenied};
    default: return {testkit::io_error(), kGeneralFailure};
  }
}

// A copy into a hard-linked target, each host call of it failing in turn: the run fails
// with the call's error and both names keep the old bytes (those the copy had overwritten
// already put back), or, for the turn that two runs take, the copy goes on. A failure in
// the temporary folder names that folder, not the target's disk.
TEST(WindowsOutputFaults, EveryCallOfACopyFailingInTurn) {
  constexpr FileCall kEveryCall[] = {FileCall::open,     FileCall::inspect, FileCall::read,  FileCall::write,
                                     FileCall::reserve,  FileCall::truncate, FileCall::sync, FileCall::set_mode,
                                     FileCall::lock,     FileCall::rename,  FileCall::remove, FileCall::close,
                                     FileCall::list};
  // In order: the target, the new bytes' file in the temporary folder, the old bytes' file
  // beside the target, the set's journal beside it; the two writes of the new bytes, then
  // the old bytes kept, the journal, the copy and the journal's mark of the set whole.
  const std::set<std::pair<FileCall, int>> in_temporary_folder = {
      {FileCall::open, 2}, {FileCall::write, 1}, {FileCall::write, 2}};
  testkit::FaultyFileSystem counted;
  {
    Place place(Way::copy);
    ASSERT_EQ(put(place.target(), counted).err, 0);
    place.holds(kNew);
    ASSERT_EQ(counted.calls(FileCall::rename), 0);
    ASSERT_EQ(counted.calls(FileCall::open), 4);
    ASSERT_EQ(counted.calls(FileCall::write), 6);
    ASSERT_EQ(counted.calls(FileCall::remove), 2);
  }
  for (const FileCall call : kEveryCall) {
    for (int nth = 1; nth <= counted.calls(call); ++nth) {
      SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(call) << ", number " << nth << ", on "
                                      << counted.path_of(call, nth));
      Place place(Way::copy);
      testkit::FaultyFileSystem fs;
      const auto [host_error, dos_error] = fault_for(call);
      fs.fail_nth(call, nth, host_error);
      const Put got = put(place.target(), fs);
      if (call == FileCall::lock) {
        EXPECT_EQ(got.err, 0) << "a volume without locks still takes the copy";
        place.holds(kNew);
        continue;
      }
      if (call == FileCall::list) {
        EXPECT_EQ(got.err, 0) << "a folder that cannot be read now is looked through by a later run";
        place.holds(kNew);
        continue;
      }
      if (call == FileCall::open && nth == 3) {
        EXPECT_EQ(got.err, 0) << "the old bytes wait in the temporary folder instead";
        place.holds(kNew);
        continue;
      }
      if (call == FileCall::remove) {
        // The set is in place: the old bytes' file or the journal marked whole stays, for
        // the next run to remove.
        EXPECT_EQ(got.err, 0);
        EXPECT_EQ(testkit::read_file(place.target()), kNew);
        EXPECT_EQ(testkit::read_file(place.second()), kNew);
        EXPECT_EQ(testkit::names_in(place.folder.path()).size(), 2u);
        continue;
      }
      EXPECT_EQ(got.err, dos_error);
      place.holds(kOld);
      if (in_temporary_folder.contains({call, nth})) {
        EXPECT_NE(got.reason.find(place.tmp.path()), std::string::npos) << got.reason;
      }
    }
  }
}

// A target held open without delete sharing is copied into after a short wait; when the
// copy fails, its old bytes go back.
TEST(WindowsOutputFaults, AHeldTargetWhoseCopyFailsKeepsItsOldBytes) {
  Place place(Way::held);
  testkit::FaultyFileSystem fs;
  fs.fail_on("\\LIST.TXT", FileCall::sync, ERROR_DISK_FULL);  // the copy's, not the new file's own
  EXPECT_EQ(put(place.target(), fs).err, kDiskFull);
  EXPECT_EQ(fs.calls(FileCall::truncate), 1);
  place.holds(kOld);
}

// Two runs copying into one target take turns from the old bytes kept to the end: the
// second keeps the bytes that the first put there, and putting them back leaves the
// first's output, not the one before both.
TEST(WindowsOutputFaults, TwoCopiesIntoOneTargetTakeTurns) {
  Place place(Way::copy);
  auto first = OutputFile::begin(place.target());
  auto second = OutputFile::begin(place.target());
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE(first->copies_at_commit() && second->copies_at_commit());
  EXPECT_EQ(write(first.value(), "the first run's output"), 0);
  EXPECT_EQ(write(second.value(), "the second's"), 0);
  ASSERT_EQ(first->prepare(), 0);
  std::atomic<bool> prepared{false};
  std::thread other([&] {
    EXPECT_EQ(second->prepare(), 0);
    prepared = true;
  });
  ::Sleep(300);
  EXPECT_FALSE(prepared) << "the second run did not wait for its turn";
  EXPECT_EQ(first->install(), 0);
  first->settle();
  other.join();
  EXPECT_EQ(testkit::read_file(place.target()), "the first run's output");
  EXPECT_EQ(second->install(), 0);
  EXPECT_EQ(testkit::read_file(place.second()), "the second's");
  EXPECT_EQ(second->put_back(), 0);
  EXPECT_EQ(testkit::read_file(place.target()), "the first run's output");
  EXPECT_EQ(testkit::read_file(place.second()), "the first run's output");
}

// Outputs put in place together: when the last one fails at its last step, the first, in
// place already (renamed, copied into, or copied into a held target), goes back, and both
// targets hold their old bytes and no other file; with nothing failing, all are new.
TEST(WindowsOutputs, OneThatFailsLastPutsTheOthersBack) {
  for (const Way first_way : {Way::replace, Way::copy, Way::held}) {
    SCOPED_TRACE(way_name(first_way));
    for (const bool fails : {true, false}) {
      Place last(Way::replace, false), first(first_way);
      testkit::FaultyFileSystem fs;
      if (fails) fs.fail_on(last.target(), FileCall::rename, ERROR_WRITE_FAULT);
      std::vector<OutputFile> outputs;
      for (const std::string& target : {first.target(), last.target()}) {
        auto out = OutputFile::begin(target, fs);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(write(out.value(), kNew), 0);
        outputs.push_back(std::move(out).value());
      }
      EXPECT_EQ(outputs[0].copies_at_commit(), first_way == Way::copy);
      OutputFile* failed = nullptr;
      EXPECT_EQ(commit_together(std::vector<OutputFile*>{&outputs[0], &outputs[1]}, &failed),
                fails ? windows::dos_error_from_windows(ERROR_WRITE_FAULT) : 0);
      EXPECT_EQ(failed, fails ? &outputs[1] : nullptr);
      outputs.clear();
      first.reader.reset();  // its old target goes with it, once settled
      for (const Place* place : {&first, &last}) place->holds(fails ? kOld : kNew);
    }
  }
}

}  // namespace
}  // namespace host
