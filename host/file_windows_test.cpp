// Files and paths on Windows: the sharing modes the BBS meets, the error numbers, the
// character set of names and the drive letters.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/dos_error.h"
#include "host/file.h"
#include "host/writer.h"
#include "host/paths.h"
#include "host/windows_host.h"
#include "testkit/testkit.h"

namespace host {
namespace {

// Another program's open of `path`, as the BBS holds its data files.
struct OtherProgram {
  OtherProgram(const std::string& path, DWORD access, DWORD sharing)
      : handle(::CreateFileW(windows::wide_from_utf8(path).c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OtherProgram() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE handle;
};

TEST(WindowsErrors, KeepDosNumbersAndMapDiskFullAndDeviceErrors) {
  struct Case { DWORD error; int want; };
  constexpr Case kCases[] = {
      {ERROR_FILE_NOT_FOUND, 2}, {ERROR_PATH_NOT_FOUND, 3}, {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},  {ERROR_SHARING_VIOLATION, 32}, {ERROR_LOCK_VIOLATION, 32},
      {ERROR_BROKEN_PIPE, 160},  {ERROR_NOT_ENOUGH_MEMORY, 162}, {ERROR_INVALID_PARAMETER, 162},
      {ERROR_DISK_FULL, 101},    {ERROR_HANDLE_DISK_FULL, 101}, {ERROR_WRITE_PROTECT, 150},
      {ERROR_NOT_READY, 152},    {ERROR_CRC, 154},              {ERROR_GEN_FAILURE, 162},
      {ERROR_INVALID_NAME, 3},   {ERROR_DIRECTORY, 3},          {0, 162},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(windows::dos_error_from_windows(c.error), c.want);
  }
}

TEST(WindowsFiles, ReportMissingFileMissingFolderFolderInPlaceAndDevices) {
  testkit::TempDir dir;
  testkit::write_file(dir / "DATA\\PLAIN", "x");
  ASSERT_TRUE(::CreateDirectoryW(windows::wide_from_utf8(dir / "DATA\\SUB").c_str(), nullptr));
  struct Case { std::string path; int want; };
  const Case kCases[] = {
      {dir / "DATA\\NONE.DIR", kFileNotFound},
      {dir / "NODIR\\NONE.DIR", kPathNotFound},
      {dir / "DATA\\PLAIN\\NONE.DIR", kPathNotFound},  // a file where a folder should be
      {dir / "DATA\\SUB", kAccessDenied},              // a folder where a file should be
      {dir / "DATA\\NUL", kAccessDenied},              // a device under any folder
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    for (Access access : {Access::at_offsets, Access::in_order}) {
      auto f = File::open_existing(c.path, access);
      ASSERT_FALSE(f.ok());
      EXPECT_EQ(f.error(), c.want);
    }
  }
  EXPECT_EQ(Writer::replacing(dir / "NODIR\\OUT").error(), kPathNotFound);
  EXPECT_EQ(Writer::replacing(dir / "DATA\\SUB").error(), kAccessDenied);
}

TEST(WindowsFiles, DataFilesOpenBesideABbsThatWritesThem) {
  testkit::TempDir dir;
  const std::string path = dir / "FBASES.DAT";
  testkit::write_file(path, std::string(237, 'a'));
  {
    // The BBS writes the file and lets others read and write.
    OtherProgram bbs(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(bbs.handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(File::open_existing(path, Access::at_offsets).ok());
  }
  {
    // A program that lets others only read: reading is still let.
    OtherProgram reader(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(File::open_existing(path, Access::at_offsets).ok());
  }
  {
    // While the programs read, the BBS may still open the file for writing.
    auto lister = File::open_existing(path, Access::at_offsets);
    ASSERT_TRUE(lister.ok());
    OtherProgram bbs(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(bbs.handle, INVALID_HANDLE_VALUE);
  }
}

TEST(WindowsFiles, PositionedReadsAndReadsPastTheEnd) {
  testkit::TempDir dir;
  testkit::write_file(dir / "A.DIR", "0123456789");
  auto f = File::open_existing(dir / "A.DIR", Access::at_offsets);
  ASSERT_TRUE(f.ok());
  std::byte buffer[4];
  ReadResult r = f->read_at(8, buffer);
  EXPECT_EQ(r.bytes, 2u);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(static_cast<char>(buffer[0]), '8');
  r = f->read_at(0x1'0000'0002ull, buffer);  // an offset that 32 bits would wrap to 2
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(f->size(), 10u);
}

TEST(WindowsFiles, ReadOnlyAttributeRefusesWritingButNotReading) {
  testkit::TempDir dir;
  const std::string path = dir / "FBASES.DAT";
  testkit::write_file(path, "x");
  ASSERT_TRUE(::SetFileAttributesW(windows::wide_from_utf8(path).c_str(), FILE_ATTRIBUTE_READONLY));
  DWORD attributes = ::GetFileAttributesW(windows::wide_from_utf8(path).c_str());
  if (OtherProgram probe(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE); probe.handle != INVALID_HANDLE_VALUE) {
    // Wine run by root keeps the attribute in permission bits that root may ignore.
    GTEST_SKIP() << "this host lets the read-only attribute be written through";
  }
  ASSERT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(File::open_existing(path, Access::at_offsets).ok());
  EXPECT_EQ(Writer::replacing(path).error(), kAccessDenied);
}

TEST(WindowsPaths, NamesAreCodePage437WhateverTheMachinesCodePage) {
  testkit::TempDir dir;
  // "MÄRCHEN.DIR" as the BBS spells it: 0x8E is Ä in code page 437 (and Ž in 1252).
  const std::wstring on_disk = windows::wide_from_utf8(dir.path()) + L"\\M\u00C4RCHEN.DIR";
  const HANDLE h = ::CreateFileW(on_disk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ::WriteFile(h, "abc", 3, &done, nullptr);
  ::CloseHandle(h);
  auto f = File::open_existing(dir.path() + "\\M\x8E" "RCHEN.DIR", Access::at_offsets);
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(f->size(), 3u);
  // Letter case and "/" are Windows' own affair.
  EXPECT_TRUE(File::open_existing(dir.path() + "/m\x8E" "rchen.dir", Access::at_offsets).ok());
}

TEST(WindowsPaths, DriveLettersMapThroughTheEnvironmentWhenSet) {
  testkit::TempDir dir;
  testkit::write_file(dir / "BBS\\DATA\\FBASES.DAT", "x");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"DOS_DRIVE_Q", windows::wide_from_utf8(dir.path()).c_str()));
  EXPECT_EQ(resolve_dos_path("q:\\BBS\\DATA\\"), dir.path() + "\\BBS\\DATA\\");
  EXPECT_TRUE(File::open_existing("Q:\\BBS\\DATA\\fbases.dat", Access::at_offsets).ok());
  EXPECT_TRUE(File::open_existing("Q:BBS/DATA/FBASES.DAT", Access::at_offsets).ok());
  ASSERT_TRUE(::SetEnvironmentVariableW(L"DOS_DRIVE_Q", nullptr));
  EXPECT_EQ(resolve_dos_path("Q:\\BBS"), "Q:\\BBS");
}

TEST(WindowsFiles, DiskFullIsError101) {
  // Wine's drive Z: is the Linux root, where /dev/full takes nothing.
  auto f = Writer::replacing("Z:\\dev\\full");
  if (!f.ok()) GTEST_SKIP() << "no Z:\\dev\\full here: " << f.error();
  f->write("x");
  EXPECT_EQ(f->finish(), kDiskFull);
}

}  // namespace
}  // namespace host
