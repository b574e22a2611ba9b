#include "host/file.h"
#include "host/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/paths.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace host {
namespace {

// A failure the DOS numbers have no name for is a general failure, never the host's own
// number passed off as a DOS one (EPIPE's 32 would read "in use by another program"); the
// sysop's line still tells the host's reason.
TEST(DosErrors, AnUnknownHostErrorIsAGeneralFailureWithTheHostsReason) {
  testkit::TempDir dir;
  testkit::write_file(dir / "GAMES.DIR", std::string(146, 'a'));
  testkit::FaultyFileSystem fs;
  fs.fail_on("GAMES.DIR", FileCall::read, EBADMSG);
  auto file = File::open_existing(dir / "GAMES.DIR", Access::at_offsets, fs);
  ASSERT_TRUE(file.ok());
  std::array<std::byte, 146> record{};
  const ReadResult got = file->read_at(0, record);
  EXPECT_EQ(got.error, kGeneralFailure);
  const FailureDetail detail = file->failure();
  EXPECT_EQ(failure_line({"veldrin", "read", "GAMES.DIR", got.error, &detail, std::nullopt, std::nullopt, std::nullopt}),
            "veldrin: cannot read " + (dir / "GAMES.DIR") + ": " + std::strerror(EBADMSG));
}

class OpenFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { forget_folder_listings(); }
  testkit::TempDir dir;
};

TEST_F(OpenFailureTest, ReportsMissingFileMissingFolderAndFolderInPlace) {
  testkit::write_file(dir / "DATA/PLAIN", "x");
  ::mkdir((dir / "DATA/SUB").c_str(), 0755);
  struct Case { std::string path; int want; };
  const Case kCases[] = {
      {dir / "DATA/NONE.DIR", kFileNotFound},
      {dir / "NODIR/NONE.DIR", kPathNotFound},
      {dir / "DATA/PLAIN/NONE.DIR", kPathNotFound},  // a file where a folder should be
      {dir / "DATA/SUB", kAccessDenied},             // a folder where a file should be
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    for (Access access : {Access::at_offsets, Access::in_order}) {
      auto f = File::open_existing(c.path, access);
      ASSERT_FALSE(f.ok());
      EXPECT_EQ(f.error(), c.want);
    }
  }
  EXPECT_EQ(Writer::replacing(dir / "NODIR/OUT").error(), kPathNotFound);
  EXPECT_EQ(Writer::replacing(dir / "DATA/SUB").error(), kAccessDenied);
}

// A read-only file opens, for it is only read; one that may not be read is refused.
// Permission bits do not bind root, so the check runs as an unprivileged user.
TEST_F(OpenFailureTest, ReadOnlyFileOpensAndAnUnreadableOneIsRefusedForAnUnprivilegedUser) {
  const std::string read_only = dir / "FBASES.DAT", unreadable = dir / "GAMES.DIR";
  testkit::write_file(read_only, std::string(237, 'a'));
  testkit::write_file(unreadable, std::string(146, 'a'));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
  struct Context { std::string read_only, unreadable; } context{read_only, unreadable};
  const int code = testkit::run_unprivileged(
      [](void* p) {
        const auto& c = *static_cast<Context*>(p);
        if (!File::open_existing(c.read_only, Access::at_offsets).ok()) return 10;
        return File::open_existing(c.unreadable, Access::at_offsets).error();
      },
      &context);
  EXPECT_EQ(code, kAccessDenied);
}

// A FIFO in the place of a data file hangs nothing: no writer is waited for at the open,
// which refuses it, for it holds no records to read where they stand.
TEST_F(OpenFailureTest, FifoInPlaceOfADataFileIsRefusedWithoutHanging) {
  ASSERT_EQ(::mkfifo((dir / "EXTENDED.DAT").c_str(), 0644), 0);
  EXPECT_EQ(File::open_existing(dir / "EXTENDED.DAT", Access::at_offsets).error(), kAccessDenied);
}

// Read in order, a FIFO gives what its writer writes, though the writer comes only after
// the open and the first read; its end is the writer's end.
TEST_F(OpenFailureTest, AFifoReadInOrderWaitsForItsWriter) {
  const std::string fifo = dir / "LISTER.CFG";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  auto file = File::open_existing(fifo, Access::in_order);
  ASSERT_TRUE(file.ok()) << file.error();
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::usleep(200'000);
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    [[maybe_unused]] auto n = ::write(fd, "C:\\DATA\\\r\n", 10);
    ::_exit(0);
  }
  std::string got;
  std::array<std::byte, 4> bytes{};
  for (ReadResult r; (r = file->read(bytes)).bytes > 0;) got.append(reinterpret_cast<const char*>(bytes.data()), r.bytes);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_EQ(got, "C:\\DATA\\\r\n");
}

TEST(FileWrites, DiskFullIsError101) {
  auto f = Writer::replacing("/dev/full");
  ASSERT_TRUE(f.ok());
  f->write("x");
  EXPECT_EQ(f->finish(), kDiskFull);
}

}  // namespace
}  // namespace host
