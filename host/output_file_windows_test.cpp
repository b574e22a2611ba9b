// Outputs replaced whole on Windows, where a file held open without delete sharing cannot
// be replaced: what the BBS's callers see while a listing is rebuilt.
#include <windows.h>

#include <gtest/gtest.h>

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

// Outputs put in place together: when the last one fails at its last step, the first, in
// place already, goes back, and both targets hold their old bytes and no other file.
TEST(WindowsOutputs, OneThatFailsLastPutsTheOthersBack) {
  testkit::TempDir dir;
  const std::string first = dir / "ALLFILES.TXT", last = dir / "FILES.JSON";
  for (const std::string& target : {first, last}) testkit::write_file(target, "old");
  testkit::FaultyFileSystem fs;
  fs.fail_on("FILES.JSON", FileCall::rename, ERROR_WRITE_FAULT);
  std::vector<OutputFile> outputs;
  for (const std::string& target : {first, last}) {
    auto out = OutputFile::begin(target, fs);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(write(out.value(), "new"), 0);
    outputs.push_back(std::move(out).value());
  }
  OutputFile* failed = nullptr;
  EXPECT_EQ(commit_together(std::vector<OutputFile*>{&outputs[0], &outputs[1]}, &failed),
            windows::dos_error_from_windows(ERROR_WRITE_FAULT));
  EXPECT_EQ(failed, &outputs[1]);
  for (const std::string& target : {first, last}) EXPECT_EQ(testkit::read_file(target), "old");
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"ALLFILES.TXT", "FILES.JSON"}));
}

}  // namespace
}  // namespace host
