// The bulletin as a caller's terminal shows it: its bytes fed to a terminal emulator
// (libvterm), and the rows and colours read back cell by cell.
#include "lister/bulletin_output.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "publish/output.h"
#include "testkit/pty_screen.h"

namespace lister {
namespace {

constexpr std::int64_t kNight = 1796169600;  // 2026-12-02T00:00:00Z

// ANSI's colour numbers, as the terminal reports them.
constexpr int kRed = 1, kGreen = 2, kYellow = 3, kCyan = 6, kGrey = 7;

// What the BBS's terminal gets: code page 437 above ASCII as its glyphs; control bytes and
// escape sequences as they are.
std::string for_the_terminal(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += host::cp437_glyph(b);
    }
  }
  return out;
}

std::string repeated(std::string_view glyph, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += glyph;
  return out;
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// Every line ends in CR LF, none holds another CR or LF, and none shows a glyph in the
// 80th column (a terminal that wraps there would show an empty line after it).
void expect_lines_fit(const std::string& bytes) {
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  std::size_t start = 0;
  int line = 1;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2, ++line) {
    const std::string_view text(bytes.data() + start, end - start);
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\x1b') {
        i = text.find_first_of("mJH", i);  // the bulletin's only sequences
        ASSERT_NE(i, std::string_view::npos) << "line " << line;
        continue;
      }
      ASSERT_GE(static_cast<unsigned char>(text[i]), 0x20) << "a control byte in line " << line;
      ++columns;
    }
    EXPECT_LE(columns, 79u) << "line " << line;
  }
  EXPECT_EQ(start, bytes.size());
}

struct Colour {
  int foreground;
  bool bold;
  bool operator==(const Colour&) const = default;
};

Colour colour_at(const testkit::VirtualTerminal& screen, int column, int row) {
  const testkit::ScreenCell cell = screen.cell(column, row);
  return {cell.foreground, cell.bold};
}

std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "colour " << c.foreground << (c.bold ? " bold" : "");
}

TEST(Bulletin, OnTheCallersScreenTheHeadingsNamesSizesAndDescriptionsHaveTheirColours) {
  const BulletinHead head{"Café Files", kNight, 7, "NEWFILES.TXT"};
  const std::vector<BulletinArea> areas = {
      {"Games", {{"DOOM1.ZIP", 2391040, "Doom shareware, episode one", {"Knee-deep in the dead.", "Needs a 386."}}}, 1},
      {"Empty", {}, 0},
      {"Utilities",
       {{"QEDIT.ZIP", 127, "Tiny editor with macros, a spelling checker and a help screen", {}},
        {"EVIL.ZIP", 9, "Clears\x1b[2J\x07your screen\x1b[31m", {}},
        {"NODESC.ZIP", 1500, "", {}}},
       3},
  };
  const std::string bytes = bulletin_text(head, areas, 4, 2391040 + 127 + 9 + 1500);
  expect_lines_fit(bytes);
  testkit::VirtualTerminal screen(80, 25);
  screen.feed(for_the_terminal(bytes));

  const std::vector<std::string> rows = {
      "╔" + repeated("═", 76) + "╗",
      "║" + blanks(33) + "Café Files" + blanks(33) + "║",
      "║" + blanks(11) + "New files since 2026-11-25 00:00 UTC (the last 7 days)" + blanks(11) + "║",
      "╚" + repeated("═", 76) + "╝",
      "",
      "── Games " + repeated("─", 60) + " 1 new ──",
      "DOOM1.ZIP     2.4 MB  Doom shareware, episode one",
      blanks(22) + "Knee-deep in the dead.",
      blanks(22) + "Needs a 386.",
      "",
      "── Utilities " + repeated("─", 56) + " 3 new ──",
      "QEDIT.ZIP      127 B  Tiny editor with macros, a spelling checker and a help",
      blanks(22) + "screen",
      "EVIL.ZIP         9 B  Clears [2J your screen [31m",
      "NODESC.ZIP    1.5 kB",
      "",
      repeated("─", 78),
      "4 new files, 2.4 MB in all.",
      "",
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string row = screen.row_text(static_cast<int>(r + 1));
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, rows[r]) << "row " << r + 1;
  }
  // The uploader's escape and bell reached nothing: the screen was not cleared again.
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_EQ(screen.cursor_row(), 19);
  EXPECT_EQ(screen.cursor_column(), 1);

  const struct {
    const char* what;
    int column, row;
    Colour colour;
  } cells[] = {
      {"the frame", 1, 1, {kCyan, false}},
      {"the frame's side", 78, 2, {kCyan, false}},
      {"the title", 35, 2, {kGreen, true}},
      {"the words of the date line", 13, 3, {kGrey, false}},
      {"the date", 29, 3, {kYellow, true}},
      {"an area's rule", 1, 6, {kCyan, false}},
      {"an area's name", 4, 6, {kYellow, true}},
      {"an area's count", 71, 6, {kCyan, false}},
      {"a file's name", 1, 7, {kGreen, true}},
      {"a file's size", 15, 7, {kRed, true}},
      {"a description", 23, 7, {kGrey, false}},
      {"an extended line", 23, 8, {kGrey, false}},
      {"a description's second line", 23, 13, {kGrey, false}},
      {"a description of an escape sequence", 36, 14, {kGrey, false}},
      {"the closing rule", 40, 17, {kCyan, false}},
      {"the totals", 1, 18, {kGrey, false}},
  };
  for (const auto& c : cells) EXPECT_EQ(colour_at(screen, c.column, c.row), c.colour) << c.what;
  // What the BBS shows next starts in the terminal's own colours.
  screen.feed("x");
  EXPECT_EQ(colour_at(screen, 1, 19), (Colour{-1, false}));
}

TEST(Bulletin, WithNothingNewItSaysSoUnderTheHead) {
  const struct {
    int days;
    const char* since;
    const char* nothing;
  } cases[] = {
      {7, "New files since 2026-11-25 00:00 UTC (the last 7 days)", "No file is new in the last 7 days."},
      {1, "New files since 2026-12-01 00:00 UTC (the last day)", "No file is new in the last day."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    // An area with files, none of them new, gets no section.
    const std::vector<BulletinArea> areas = {{"Games", {}, 0}};
    const std::string bytes = bulletin_text({"File listing", kNight, c.days, {}}, areas, 0, 0);
    expect_lines_fit(bytes);
    testkit::VirtualTerminal screen(80, 25);
    screen.feed(for_the_terminal(bytes));
    EXPECT_NE(screen.row_text(2).find("File listing"), std::string::npos);
    EXPECT_NE(screen.row_text(3).find(c.since), std::string::npos) << screen.row_text(3);
    EXPECT_EQ(screen.row_text(5), blanks(80));
    EXPECT_EQ(screen.row_text(6), c.nothing + blanks(80 - std::string_view(c.nothing).size()));
    EXPECT_EQ(screen.row_text(7), blanks(80));
    EXPECT_EQ(screen.cursor_row(), 7);
    EXPECT_EQ(colour_at(screen, 1, 6), (Colour{kGrey, false}));
  }
}

TEST(Bulletin, ATitleOutsideTheCodePageShowsWhatItCanAndALongOneIsCut) {
  const std::string long_title(100, 'T');
  const struct {
    std::string title;
    std::string shown;
  } cases[] = {
      {"Grüße € Files", "Grüße ? Files"},
      {long_title, std::string(74, 'T')},
  };
  for (const auto& c : cases) {
    const std::string bytes = bulletin_text({c.title, kNight, 7, {}}, {}, 0, 0);
    expect_lines_fit(bytes);
    testkit::VirtualTerminal screen(80, 25);
    screen.feed(for_the_terminal(bytes));
    EXPECT_NE(screen.row_text(2).find(c.shown), std::string::npos) << screen.row_text(2);
  }
}

// A night of 5,000 new files in two areas: 3,000 first seen the night before, then 500 more
// in the first area and 1,500 in the second. The newest 1,000, of those first seen together
// the first listed, are shown, under their areas in the listing's order.
TEST(Bulletin, OfFiveThousandNewFilesTheNewestThousandAreShownAndTheRestCounted) {
  publish::StringOut out;
  BulletinOutput bulletin(out, {"File listing", kNight, 7, "NEWFILES.TXT"});
  const auto add = [&](int number, std::int64_t first_seen, bool is_new) {
    std::string name = "N";
    name += std::to_string(number);
    name += ".ZIP";
    std::string description = "upload ";
    description += std::to_string(number);
    bulletin.add_file({.name = name, .size = 1000, .description = description, .extended = {},
                       .seen = {.known = true, .time = first_seen, .is_new = is_new}});
  };
  bulletin.begin_listing();
  bulletin.begin_area({.number = 0, .name = "Uploads", .dir_file = "UPLOADS.DIR"});
  add(-1, 0, false);  // known before: not new
  for (int i = 0; i < 3000; ++i) add(i, kNight - 86400, true);
  for (int i = 3000; i < 3500; ++i) add(i, kNight, true);
  bulletin.end_area({});
  bulletin.begin_area({.number = 1, .name = "More uploads", .dir_file = "MORE.DIR"});
  for (int i = 3500; i < 5000; ++i) add(i, kNight, true);
  add(5000, kNight - 2 * 86400, true);  // new, but older than all the others
  bulletin.end_area({});
  bulletin.end_listing();

  const std::string& bytes = out.text();
  expect_lines_fit(bytes);
  testkit::VirtualTerminal screen(80, 1100);
  screen.feed(for_the_terminal(bytes));
  const auto row = [&](int r) {
    std::string text = screen.row_text(r);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  const auto file_row = [](int number) {
    const std::string digits = std::to_string(number);
    std::string text = "N";
    text += digits;
    text += ".ZIP";
    text += blanks(12 - text.size());
    text += "  1.0 kB  upload ";
    return text += digits;
  };
  EXPECT_EQ(row(6), "── Uploads " + repeated("─", 48) + " 500 of 3500 new ──");
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(row(7 + i), file_row(3000 + i)) << "row " << 7 + i;
    EXPECT_EQ(colour_at(screen, 1, 7 + i), (Colour{kGreen, true}));
  }
  EXPECT_EQ(row(507), "");
  EXPECT_EQ(row(508), "── More uploads " + repeated("─", 43) + " 500 of 1501 new ──");
  for (int i = 0; i < 500; ++i) ASSERT_EQ(row(509 + i), file_row(3500 + i)) << "row " << 509 + i;
  EXPECT_EQ(row(1009), "");
  EXPECT_EQ(row(1010), repeated("─", 78));
  EXPECT_EQ(row(1011), "5001 new files, 5.0 MB in all.");
  EXPECT_EQ(row(1012), "The newest 1000 are shown, and 4001 more files are new: see NEWFILES.TXT.");
  EXPECT_EQ(row(1013), "");
  EXPECT_EQ(screen.cursor_row(), 1013);
}

// Each file newer than every one before it: every file is kept for a while, and the texts
// of those that stay, extended lines and all, must come through the many choices whole.
TEST(Bulletin, OfFilesEachNewerThanTheLastTheLastThousandAreShownWithTheirOwnTexts) {
  publish::StringOut out;
  BulletinOutput bulletin(out, {"File listing", kNight, 7, {}});
  bulletin.begin_listing();
  bulletin.begin_area({.number = 0, .name = "Uploads", .dir_file = "UPLOADS.DIR"});
  for (int i = 0; i < 5000; ++i) {
    const std::string number = std::to_string(i);
    const std::string name = "R" + number, description = "rising " + number, line = "line of " + number;
    // 0 to 3 extended lines, so that the files' texts differ in length and count.
    const std::vector<std::string_view> extended(static_cast<std::size_t>(i % 4), line);
    bulletin.add_file({.name = name, .size = 1, .description = description, .extended = extended,
                       .seen = {.known = true, .time = kNight - 5000 + i, .is_new = true}});
  }
  bulletin.end_area({});
  bulletin.end_listing();

  testkit::VirtualTerminal screen(80, 2700);
  screen.feed(for_the_terminal(out.text()));
  const auto shown = [&](int r) {
    std::string text = screen.row_text(r);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  int row = 7;
  for (int i = 4000; i < 5000; ++i) {
    const std::string number = std::to_string(i);
    std::string expected = "R" + number;
    expected += blanks(12 - expected.size()) + "     1 B  rising " + number;
    ASSERT_EQ(shown(row++), expected) << i;
    for (int k = 0; k < i % 4; ++k) ASSERT_EQ(shown(row++), blanks(22) + "line of " + number) << i;
  }
  EXPECT_EQ(shown(row), "");
  EXPECT_EQ(shown(row + 3), "The newest 1000 are shown, and 4000 more files are new.");
}

}  // namespace
}  // namespace lister
