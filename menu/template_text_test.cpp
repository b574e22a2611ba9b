// The template language of MIDDLE.ANS and the line rules of HEADER.ANS and FOOTER.ANS.
#include "menu/template_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace menu {
namespace {

using namespace std::string_literals;

struct PassCase {
  std::string text, name;
  std::uint32_t count;
  std::string want;
};

TEST(MiddlePass, ReplacesOnlyPercentOneAndTwo) {
  const PassCase cases[] = {
      {"%1 (%2)\r\n", "Games", 11, "Games (11)\r\n"},
      {"%2 files", "", 0, "0 files"},
      {"[%1]", "", 5, "[]"},                        // an empty name writes nothing
      {"%1%1%2%2", "ab", 7, "abab77"},
      {"%%1 %3 %a %%", "x", 1, "%%1 %3 %a %%"},     // the byte after % is not looked at again
      {"100%", "x", 1, "100%"},                     // a final % stays
      {"%", "x", 1, "%"},
      {"%\x1A%1", "x", 1, "%"},                     // % before the end mark is the last byte
      {"AB\x1A" "CD%1", "x", 1, "AB"},              // nothing after 0x1A is used
      {"\x1A%1", "x", 1, ""},
      {"", "x", 1, ""},
      {"%1", "%2 and %1", 9, "%2 and %1"},          // the name is not expanded again
      {"%\r\n", "x", 1, "%\r\n"},
      {"%4294967295", "x", 0, "%4294967295"},
      {"%2", "x", 4294967295u, "4294967295"},       // a count beyond int32 stays positive
      {"\x1B[1;33m%1\x1B[0m\0\x80\xFF\r\n\n\r"s, "\xB0\x00"s, 3, "\x1B[1;33m\xB0\x00\x1B[0m\0\x80\xFF\r\n\n\r"s},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(middle_pass(c.text, c.name, c.count), c.want);
  }
}

TEST(MiddlePass, PassesEveryByteValueThrough) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != '%' && b != 0x1A) all.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(middle_pass(all, "x", 1), all);
  for (int b = 0; b < 256; ++b) {
    if (b == '1' || b == '2') continue;
    const std::string pair = {'%', static_cast<char>(b)};
    EXPECT_EQ(middle_pass(pair, "x", 1), b == 0x1A ? "%" : pair) << b;
  }
}

TEST(CopiedLines, EveryLineEndsInCrLf) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\r\n"},                                   // an empty template still gives a line
      {"\x1A", "\r\n"},
      {"A\r\nB", "A\r\nB\r\n"},                       // the last line gets its CR LF
      {"A\r\nB\r\n", "A\r\nB\r\n"},                   // and none is added behind a final one
      {"A\rB\r\n", "A\r\nB\r\n"},                     // a lone CR ends a line
      {"A\r\rB", "A\r\n\r\nB\r\n"},
      {"A\r\n\r\n", "A\r\n\r\n"},
      {"A\r\n\nB", "A\r\n\nB\r\n"},                   // only one LF belongs to the line end
      {"A\nB\nC", "A\nB\nC\r\n"},                     // an LF alone is a byte of the line
      {"AB\x1A" "CD\r\nEF", "AB\r\n"},
      {"A\r\n\x1A" "B", "A\r\n"},
      {"A\r\x1A", "A\r\n"},
      {"\x1B[0m\0\xDB\r\n"s, "\x1B[0m\0\xDB\r\n"s},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(copied_lines(text), want);
  }
}

TEST(CopiedLines, KeepsTheFirst255BytesOfALine) {
  const std::string head(255, 'h');
  EXPECT_EQ(copied_lines(head + std::string(45, 't') + "\r\nB"), head + "\r\nB\r\n");
  EXPECT_EQ(copied_lines(head), head + "\r\n");
  // Lines ended by LF alone are one line, cut like any other.
  std::string lf_lines;
  for (int i = 0; i < 100; ++i) lf_lines += "line\n";
  EXPECT_EQ(copied_lines(lf_lines), lf_lines.substr(0, 255) + "\r\n");
}

TEST(CopiedLines, PiecesOfAnySizeGiveTheSameLines) {
  const std::string text = "A\r\n\r\rB\nC\r" + std::string(300, 'x') + "\r\n\r\nD\x1A" "E\r\n";
  const std::string want = copied_lines(text);
  for (std::size_t piece = 1; piece <= 4; ++piece) {
    for (std::size_t start = 0; start < piece; ++start) {
      LineCopier copier;
      std::string got = copier.feed(text.substr(0, start));
      for (std::size_t at = start; at < text.size(); at += piece) got += copier.feed(text.substr(at, piece));
      got += copier.finish();
      EXPECT_EQ(got, want) << "piece " << piece << " start " << start;
    }
  }
}

}  // namespace
}  // namespace menu
