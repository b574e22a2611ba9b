// The BBS goes on writing while the lister reads: another process appends file records to
// the area's .DIR file and rewrites EXTENDED.DAT in place. The run completes and lists
// exactly the records that were there when the area began.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "e2e/e2e_support.h"

namespace {

constexpr unsigned kInitialRecords = 20000;  // record 0 and 19,999 files
constexpr unsigned kExtendedRecords = 100;

std::string file_name(unsigned record) {
  char name[16];
  std::snprintf(name, sizeof name, "R%07u.ZIP", record);
  return name;
}

std::string file_record(unsigned record) {
  return testkit::file_record(file_name(record), "file " + std::to_string(record), record % 1000,
                              record % kExtendedRecords);
}

std::string extended_record(unsigned k, unsigned generation) {
  std::vector<std::string> lines;
  for (unsigned line = 1; line <= 3; ++line) {
    lines.push_back("line " + std::to_string(line) + " of " + std::to_string(k) + ", generation " +
                    std::to_string(generation));
  }
  return testkit::extended_record(lines);
}

// Appends records and rewrites EXTENDED.DAT until it is killed.
[[noreturn]] void keep_writing(const std::string& data) {
  const int dir = ::open((data + "/BIG.DIR").c_str(), O_WRONLY | O_APPEND);
  const int ext = ::open((data + "/EXTENDED.DAT").c_str(), O_WRONLY);
  for (unsigned n = kInitialRecords, generation = 1;; ++n, ++generation) {
    const std::string rec = file_record(n);
    if (::write(dir, rec.data(), rec.size()) != static_cast<ssize_t>(rec.size())) ::_exit(3);
    const unsigned k = generation % kExtendedRecords;
    const std::string ext_rec = extended_record(k, generation);
    if (::pwrite(ext, ext_rec.data(), ext_rec.size(), static_cast<off_t>(k * ext_rec.size())) < 0) ::_exit(4);
  }
}

TEST(ConcurrentBbs, ListerListsTheRecordsCountedWhenTheAreaBegan) {
  testkit::TempDir dir;
  std::string dir_bytes = testkit::file_record("", "", 0);
  for (unsigned r = 1; r < kInitialRecords; ++r) dir_bytes += file_record(r);
  std::string ext_bytes;
  for (unsigned k = 0; k < kExtendedRecords; ++k) ext_bytes += extended_record(k, 0);
  testkit::write_file(dir / "DATA/BIG.DIR", dir_bytes);
  testkit::write_file(dir / "DATA/EXTENDED.DAT", ext_bytes);
  testkit::write_file(dir / "DATA/FBASES.DAT", testkit::area_record("Busy", "BIG"));
  testkit::write_file(dir / "LISTER.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n0\r\n0\r\n");

  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) keep_writing(dir / "DATA");
  ::usleep(20000);  // let the writer get going
  const testkit::RunResult r = e2e::run_lister(dir);
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 0);
  const std::string listing = *testkit::read_file(dir / "OUT.TXT");
  const std::uint64_t final_records = testkit::read_file(dir / "DATA/BIG.DIR")->size() / 146;
  EXPECT_GT(final_records, kInitialRecords) << "the writer appended nothing";

  // The area is listed twice; each section holds records 1 to its count, in order, each with
  // three extended lines of its own extended record.
  std::size_t at = 0;
  unsigned previous = 0;
  int sections = 0;
  const std::string totals = "Totals: ";
  for (std::size_t end = listing.find(totals); end != std::string::npos; end = listing.find(totals, end + 1)) {
    const std::size_t in = listing.find(" bytes in ", end);
    ASSERT_NE(in, std::string::npos);
    const unsigned files = static_cast<unsigned>(std::strtoul(listing.c_str() + in + 10, nullptr, 10));
    ++sections;
    EXPECT_GE(files + 1, kInitialRecords);
    EXPECT_LE(files + 1, final_records);
    EXPECT_GE(files, previous);  // the second pass began later
    previous = files;
    for (unsigned rec = 1; rec <= files; ++rec) {
      const std::string line = "\r\n" + file_name(rec) + "  ";
      const std::size_t found = listing.find(line, at);
      ASSERT_NE(found, std::string::npos) << rec;
      const std::string k = std::to_string(rec % kExtendedRecords);
      const std::string ext = "\r\n" + std::string(24, ' ') + "line 1 of " + k + ", generation ";
      EXPECT_EQ(listing.find(ext, found + 1), listing.find("\r\n" + std::string(24, ' '), found + 1)) << rec;
      at = found + 1;
    }
    EXPECT_LT(at, end);
    EXPECT_GT(listing.find("\r\n" + file_name(files + 1), at), end);
    at = end;
  }
  EXPECT_EQ(sections, 2);
}

}  // namespace
