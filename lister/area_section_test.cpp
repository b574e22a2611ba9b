/*
 * Runs write_area_section on small files made byte by byte and compares the listing and the
 * console with expected text. write_section puts the bytes into a temporary folder, opens them as
 * record files, sends the section through a Writer and returns both results as a Written. The
 * tests join kHeaderRecord and testkit records into input, and build the expected listing around
 * head, ext_line and kRule, so that they spell out little beyond file lines and totals.
 */
#include "lister/area_section.h"

#include <gtest/gtest.h>

#include <string>

#include "lister/listing_format.h"
#include "testkit/testkit.h"

namespace lister {
namespace {

// Marks a file without extended lines; 0 cannot, since it names the first record of EXTENDED.DAT.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
const std::string kRule = std::string(78, '\xC4') + "\r\n";
// The fill is not zero, so a loop that started at record 0 would add a visible line and raise the
// file count.
const std::string kHeaderRecord(146, '\x55');  // record 0 of a .DIR file: the BBS's own

struct Written {
  std::string listing;
  console::Console console;
};

// One section of an area named "Area" whose .DIR file and EXTENDED.DAT hold the bytes given,
// written with the console's cursor on row 3 as the run leaves it.
Written write_section(const std::string& dir_bytes, const std::string& extended_bytes) {
  // Declared first and so destroyed last, after the record files and the writer opened on paths
  // inside it.
  testkit::TempDir dir;
  testkit::write_file(dir / "AREA.DIR", dir_bytes);
  testkit::write_file(dir / "EXTENDED.DAT", extended_bytes);
  auto dir_file = records::RecordFile::open(dir / "AREA.DIR", 146);
  auto extended = records::RecordFile::open(dir / "EXTENDED.DAT", 204);
  auto out = host::Writer::replacing(dir / "LIST.TXT");
  EXPECT_TRUE(dir_file.ok() && extended.ok() && out.ok());

  Written written;
  written.console.clear_screen();
  written.console.print("\r\n\r\nProcessing Area: AREA.DIR");
  // The counter goes to column 42 of whatever row the cursor is on, so the cursor must stand on
  // the area's row before the call.
  written.console.move_cursor(35, 3);
  written.console.print("Files:");
  write_area_section(out.value(), "Area", dir_file.value(), extended.value(), written.console);
  // The target gets its content only at a finish that succeeds, so this comes before the read.
  EXPECT_EQ(out->finish(), 0);
  written.listing = testkit::read_file(dir / "LIST.TXT").value_or("(unreadable)");
  return written;
}

// Made by the formatter, so the tests do not pin its wording; the name must match the one in
// write_section.
std::string head() {
  std::string out;
  append_section_head(out, "Area");
  return out;
}

std::string ext_line(std::string_view text) { return std::string(24, ' ') + std::string(text) + "\r\n"; }

TEST(AreaSection, ListsEveryRecordAfterRecordZeroWithItsExtendedLines) {
  const std::string dir_bytes = kHeaderRecord +
                                testkit::file_record("DOOM1.ZIP", "Doom", 2391040, 1) +
                                testkit::file_record("QEDIT.ZIP", "Editor", 127) +
                                testkit::file_record("FIRST.ZIP", "Index 0", 401, 0) +
                                testkit::file_record("CUT.ZIP", "Line 2 empty", 5, 2) +
                                std::string(100, 'p');  // a partial record is not listed
  // A record's place is its index: 0 is "zero", 1 the four lines, 2 the record whose empty second
  // line hides the third.
  const std::string extended = testkit::extended_record({"zero"}) +
                               testkit::extended_record({"one", "two", "three", "four"}) +
                               testkit::extended_record({"kept", "", "never shown"});
  const Written w = write_section(dir_bytes, extended);
  EXPECT_EQ(w.listing, head() +
                           "DOOM1.ZIP   2391040  Doom\r\n" + ext_line("one") + ext_line("two") + ext_line("three") +
                           ext_line("four") +
                           "QEDIT.ZIP       127  Editor\r\n"
                           "FIRST.ZIP       401  Index 0\r\n" + ext_line("zero") +
                           "CUT.ZIP         5  Line 2 empty\r\n" + ext_line("kept") +
                           kRule + "Totals: 2391573 bytes in 4 file(s)\r\n");

  // The counter ends on the file count, at column 42 of the area line, in light red.
  EXPECT_EQ(w.console.row_text(3).substr(34, 10), "Files: 4  ");
  EXPECT_EQ(w.console.cell(42, 3), (console::Cell{'4', console::kLightRed}));
  EXPECT_EQ(w.console.cursor_row(), 3);
}

// Sizes 0, 145, 146 and 147 hold one whole record at most, and the loop starts at 1 and stays
// below the record count, so it never runs.
TEST(AreaSection, FewerThanTwoRecordsGiveAnEmptySection) {
  for (const std::string& dir_bytes : {std::string(), std::string(145, 'x'), kHeaderRecord, kHeaderRecord + "x"}) {
    SCOPED_TRACE(dir_bytes.size());
    const Written w = write_section(dir_bytes, "");
    EXPECT_EQ(w.listing, head() + kRule + "Totals: 0 bytes in 0 file(s)\r\n");
    EXPECT_EQ(w.console.row_text(3).substr(34), "Files:" + std::string(40, ' '));  // no counter
  }
}

TEST(AreaSection, ExtendedIndexWithoutCompleteRecordGivesNoLines) {
  // EXTENDED.DAT: one record, then half of another. A file after one with extended lines
  // must not show that file's lines again.
  const std::string extended = testkit::extended_record({"mine"}) + testkit::extended_record({"half"}).substr(0, 100);
  // Index 1 is the half record, 70000 lies past the end, and 0xFFFFFFFE is the value just below
  // kNone. These reads must count as incomplete, not failed, or the section would stop early.
  const std::string dir_bytes = kHeaderRecord + testkit::file_record("A.ZIP", "a", 1, 0) +
                                testkit::file_record("HALF.ZIP", "b", 2, 1) +
                                testkit::file_record("FAR.ZIP", "c", 3, 70000) +
                                testkit::file_record("HUGE.ZIP", "d", 4, 0xFFFFFFFE) +
                                testkit::file_record("NONE.ZIP", "e", 5, kNone);
  const Written w = write_section(dir_bytes, extended);
  EXPECT_EQ(w.listing, head() + "A.ZIP         1  a\r\n" + ext_line("mine") +
                           "HALF.ZIP         2  b\r\n"
                           "FAR.ZIP         3  c\r\n"
                           "HUGE.ZIP         4  d\r\n"
                           "NONE.ZIP         5  e\r\n" +
                           kRule + "Totals: 15 bytes in 5 file(s)\r\n");
}

TEST(AreaSection, TextEndsAtAZeroByteAndSizesUseTheWholeLastBlockByte) {
  using namespace std::string_literals;
  std::string largest = testkit::file_record("MAX.ZIP", "largest", 65535u * 128u);
  largest[78] = '\xFF';  // last_block_bytes 255, added whole: 65535 * 128 + 255
  // The s suffix keeps the zero byte and what follows it; a plain literal would end there.
  const std::string dir_bytes = kHeaderRecord + testkit::file_record("AB\0CD.ZIP"s, "desc\0hidden"s, 9, 0) + largest;
  const std::string extended = testkit::extended_record({"shown\0hidden"s, "next"});
  const Written w = write_section(dir_bytes, extended);
  // 65535 * 128 = 8388480, plus 255 is 8388735, and 9 more give the total. The zero byte cuts only
  // its own line, so "next" still follows.
  EXPECT_EQ(w.listing, head() + "AB         9  desc\r\n" + ext_line("shown") + ext_line("next") +
                           "MAX.ZIP   8388735  largest\r\n" + kRule + "Totals: 8388744 bytes in 2 file(s)\r\n");
}

// 600 * 8388607 = 5033164200, above 4294967295; a 32-bit sum would show 738196904.
TEST(AreaSection, ByteTotalDoesNotWrapAt32Bits) {
  std::string dir_bytes = kHeaderRecord;
  for (int i = 0; i < 600; ++i) dir_bytes += testkit::file_record("BIG.ZIP", "", 8388607);
  const Written w = write_section(dir_bytes, "");
  EXPECT_TRUE(w.listing.ends_with(kRule + "Totals: 5033164200 bytes in 600 file(s)\r\n"));
  EXPECT_EQ(w.console.row_text(3).substr(41, 4), "600 ");
}

}  // namespace
}  // namespace lister
