/*
 * Exercises RecordFile on real files in a temporary directory: counting, reading at offsets, the
 * end of the file, failed reads and missing files. Most files are filled by numbered_records,
 * whose letters show which record a read brought back. The failure test puts a FaultyFileSystem
 * between the reader and the host.
 */
#include "records/record_file.h"
#include "records/layouts.h"

#include <gtest/gtest.h>

#include <array>

#include "host/dos_error.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace records {
namespace {

// Record i is filled with the letter 'A' + i, so its first byte identifies it; the tail of 'z'
// stands for an incomplete record.
std::string numbered_records(std::size_t count, std::size_t size, std::size_t tail = 0) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += std::string(size, static_cast<char>('A' + i));
  return out + std::string(tail, 'z');
}

TEST(RecordFile, CountsWholeRecordsOnly) {
  testkit::TempDir dir;
  struct Case { std::size_t length; std::uint32_t want; };
  // With records of 146 bytes, 538 is 3 records and 100 bytes over, and 750 is 5 records and 20
  // over.
  constexpr Case kCases[] = {{0, 0}, {100, 0}, {146, 1}, {538, 3}, {750, 5}};
  for (const Case& c : kCases) {
    testkit::write_file(dir / "AREA.DIR", std::string(c.length, 'x'));
    auto f = RecordFile::open(dir / "AREA.DIR", kFileRecordSize);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->record_count(), c.want) << c.length;
  }
}

TEST(RecordFile, ReadsRecordsAtTheirOffsetsAndStopsAtTheEnd) {
  testkit::TempDir dir;
  // The file has 3 * 237 + 100 = 811 bytes. Record 3 starts at 711, so reading it brings only the
  // 100 tail bytes.
  testkit::write_file(dir / "FBASES.DAT", numbered_records(3, 237, 100));
  auto f = RecordFile::open(dir / "FBASES.DAT", 237);
  ASSERT_TRUE(f.ok());
  std::array<std::byte, 237> rec{};

  EXPECT_FALSE(f->at_end());
  EXPECT_TRUE(f->read_record(1, rec).whole());
  EXPECT_EQ(rec[0], std::byte{'B'});
  EXPECT_FALSE(f->at_end());
  EXPECT_TRUE(f->read_record(2, rec).whole());
  EXPECT_FALSE(f->at_end());  // a partial record still follows
  EXPECT_EQ(f->read_record(3, rec).status, RecordRead::Status::partial);
  EXPECT_EQ(rec[0], std::byte{'z'});
  EXPECT_TRUE(f->at_end());
}

TEST(RecordFile, NumbersBeyondTheEndReadNothingInsteadOfWrapping) {
  testkit::TempDir dir;
  testkit::write_file(dir / "EXTENDED.DAT", numbered_records(2, 204));
  auto f = RecordFile::open(dir / "EXTENDED.DAT", 204);
  ASSERT_TRUE(f.ok());
  std::array<std::byte, 204> rec{};
  // A filler that the file does not contain, so the last check can tell that no read touched the
  // buffer.
  rec.fill(std::byte{'#'});
  // 21053722 * 204 wraps to 8 in 32 bits, inside record 0.
  for (std::uint32_t n : {2u, 21053722u, 0xFFFFFFFEu}) {
    // Record 2 would start at 408, exactly the file's size, which already counts as the end.
    EXPECT_EQ(f->read_record(n, rec).status, RecordRead::Status::end) << n;
    EXPECT_TRUE(f->at_end());
  }
  EXPECT_EQ(rec[0], std::byte{'#'});
}

TEST(RecordFile, EmptyFileIsAtItsEndAtOnce) {
  testkit::TempDir dir;
  testkit::write_file(dir / "FBASES.DAT", "");
  auto f = RecordFile::open(dir / "FBASES.DAT", 237);
  ASSERT_TRUE(f.ok());
  // Position 0 is already at size 0, so no read is needed first.
  EXPECT_TRUE(f->at_end());
  std::array<std::byte, 237> rec{};
  EXPECT_EQ(f->read_record(0, rec).status, RecordRead::Status::end);
}

TEST(RecordFile, AFailedReadSaysSoWithItsErrorNumber) {
  testkit::TempDir dir;
  testkit::write_file(dir / "FBASES.DAT", numbered_records(3, 237));
  testkit::FaultyFileSystem fs;
  // The 2 lets the first read through and fails from the second on, which shows that the error
  // belongs to that read and not to opening.
  fs.fail_on("FBASES.DAT", host::FileCall::read, testkit::io_error(), 2);
  auto f = RecordFile::open(dir / "FBASES.DAT", 237, fs);
  ASSERT_TRUE(f.ok());
  std::array<std::byte, 237> rec{};
  EXPECT_TRUE(f->read_record(0, rec).whole());
  const RecordRead failed = f->read_record(1, rec);
  EXPECT_TRUE(failed.failed());
  EXPECT_EQ(failed.error, host::kGeneralFailure);
}

TEST(RecordFile, OpenNeverCreatesAFile) {
  testkit::TempDir dir;
  auto f = RecordFile::open(dir / "GAMES.DIR", 146);
  EXPECT_EQ(f.error(), host::kFileNotFound);
  EXPECT_FALSE(testkit::exists(dir / "GAMES.DIR"));
}

}  // namespace
}  // namespace records
