// Outputs replaced whole on Windows, where a file held open without delete sharing cannot
// be replaced: what the BBS's callers see while a listing is rebuilt.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/dos_error.h"
#include "host/output_file.h"
#include "host/windows_host.h"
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
  EXPECT_FALSE(testkit::exists(dir / ".ALLFILES.TXT.partial"));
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
    Reader reader(target, sharing);
    ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
    auto out = OutputFile::begin(target);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(write(out.value(), "new"), 0);
    EXPECT_EQ(out->commit(), 0);
    EXPECT_EQ(testkit::read_file(target), "new");
    EXPECT_FALSE(testkit::exists(dir / ".ALLFILES.TXT.partial"));
  }
}

TEST(WindowsOutputs, RefusedTargetsAndASecondRunOnTheSameTarget) {
  testkit::TempDir dir;
  ASSERT_TRUE(::CreateDirectoryW(windows::wide_from_utf8(dir / "SUB").c_str(), nullptr));
  EXPECT_EQ(OutputFile::begin(dir / "SUB").error(), kAccessDenied);
  testkit::write_file(dir / "LOCKED.TXT", "keep");
  ASSERT_TRUE(::SetFileAttributesW(windows::wide_from_utf8(dir / "LOCKED.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(OutputFile::begin(dir / "LOCKED.TXT").error(), kAccessDenied);
  EXPECT_EQ(OutputFile::begin(dir / "NODIR\\OUT.TXT").error(), kPathNotFound);

  auto first = OutputFile::begin(dir / "OUT.TXT");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(OutputFile::begin(dir / "OUT.TXT").error(), kAccessDenied);
  first->discard();
  // A new file left by a killed run is taken over.
  testkit::write_file(dir / ".OUT.TXT.partial", "left behind");
  auto again = OutputFile::begin(dir / "OUT.TXT");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(write(again.value(), "x"), 0);
  EXPECT_EQ(again->commit(), 0);
  EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), "x");
}

TEST(WindowsOutputs, ADeviceIsWrittenInPlace) {
  auto out = OutputFile::begin("NUL");
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_TRUE(out->writes_in_place());
  EXPECT_EQ(write(out.value(), "gone"), 0);
  EXPECT_EQ(out->commit(), 0);
}

}  // namespace
}  // namespace host
