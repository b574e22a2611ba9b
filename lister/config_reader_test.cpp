#include "lister/config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace lister {
namespace {

using namespace std::string_literals;

// Every line that the reader gives for a configuration file of `bytes`, up to the first
// empty one.
std::vector<std::string> lines_of(std::string_view bytes) {
  testkit::TempDir dir;
  testkit::write_file(dir / "T.CFG", bytes);
  host::Result<host::File> file = host::File::open_existing(dir / "T.CFG", host::Access::in_order);
  EXPECT_TRUE(file.ok());
  ConfigStream config(std::move(file).value());
  std::vector<std::string> lines;
  for (std::string line = read_config_line(config); !line.empty(); line = read_config_line(config)) {
    lines.push_back(line);
  }
  return lines;
}

TEST(ConfigReader, LineEndsAndEndOfDataReadAlike) {
  const std::vector<std::string> want = {"C:\\DATA\\", "OUT.TXT", "7"};
  const std::string_view variants[] = {
      "C:\\DATA\\\r\nOUT.TXT\r\n7\r\n",
      "C:\\DATA\\\nOUT.TXT\n7\n",                // LF alone
      "C:\\DATA\\\r\r\r\nOUT.TXT\r\n7\r\r\n",    // CRs in a row before the LF
      "C:\\DATA\\\r\nOUT.TXT\r\n7\r\n\x1A",      // a DOS end-of-file byte after the last line
      "C:\\DATA\\\r\nOUT.TXT\r\n7",              // the last line without a line end
      "C:\\D\rATA\\\r\nOUT.TXT\r\n\r7\r\n",      // a CR inside a line is dropped too
      "C:\\DATA\\\r\nOUT.TXT\r\n7\x1A\r\n9\r\n", // nothing after 0x1A is read
  };
  for (std::string_view bytes : variants) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(lines_of(bytes), want);
  }
}

TEST(ConfigReader, ReadingOnAtTheEndKeepsGivingEmptyLines) {
  testkit::TempDir dir;
  testkit::write_file(dir / "T.CFG", "C:\\\r\n\r\n7");
  auto file = host::File::open_existing(dir / "T.CFG", host::Access::in_order);
  ASSERT_TRUE(file.ok());
  ConfigStream config(std::move(file).value());
  for (std::string_view want : {"C:\\", "", "7", "", "", ""}) EXPECT_EQ(read_config_line(config), want);
}

TEST(ConfigReader, EmptyAndShortFilesGiveEmptyLines) {
  EXPECT_TRUE(lines_of("").empty());
  EXPECT_TRUE(lines_of("\x1A" "C:\\\r\n").empty());
  EXPECT_EQ(lines_of("C:\\\r\n"), std::vector<std::string>{"C:\\"});
}

TEST(ConfigReader, LongLinesComeWhole) {
  // No piece of 254 characters is taken as a line of its own, however long the line.
  const std::string long_path = "C:\\" + std::string(300, 'D') + "\\";
  const std::string long_number = std::string(5000, ' ') + "3";
  EXPECT_EQ(lines_of(long_path + "\r\n" + long_number + "\r\n"), (std::vector<std::string>{long_path, long_number}));
}

TEST(ConfigReader, ZeroByteEndsTheTextOfItsLine) {
  EXPECT_EQ(lines_of("C:\\DATA\\\0junk\r\nOUT\r\n"s), (std::vector<std::string>{"C:\\DATA\\", "OUT"}));
}

TEST(ConfigReader, AreaNumberIsASigned16BitDecimal) {
  struct Case {
    std::string_view line;
    std::int16_t want;
  };
  const Case cases[] = {
      {"7", 7},
      {"  \t\v\f7", 7},     // leading blanks and bytes 9 to 13 skipped
      {"7 Games", 7},       // the rest of the line ignored
      {"+7", 7},
      {"-7", -7},
      {"    ", 0},          // a non-empty line without digits selects area 0
      {"Games", 0},
      {"- 7", 0},           // nothing is skipped after the sign
      {"+-7", 0},
      {"65543", 7},         // taken modulo 65536
      {"32767", 32767},
      {"32768", -32768},
      {"-32769", 32767},
      {"99999999999999999999", -1},  // 10^20 - 1 is 65535 modulo 65536
      {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_area_number(c.line), c.want);
  }
}

}  // namespace
}  // namespace lister
