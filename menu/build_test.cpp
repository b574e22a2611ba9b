// FBLIST.ANS as marbeck writes it: the header's lines, one MIDDLE.ANS pass per area in
// file order, the footer's lines, and nothing else.
#include "menu/walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menu/template_text.h"
#include "menu/test_folder.h"
#include "testkit/testkit.h"

namespace menu {
namespace {

using test::dir_file;
using test::MenuFolder;

// Four areas: Games with 11 records (1606 bytes), Utils with an empty .DIR file, Partial
// with 3 records and a partial one (538 bytes), and a nameless area whose dir_name is empty,
// so its .DIR file is the one named ".DIR".
void write_four_areas(const MenuFolder& f) {
  f.put_data("FBASES.DAT", testkit::area_record("Games", "GAMES") + testkit::area_record("Utils", "UTILS") +
                               testkit::area_record("Partial", "PART") + testkit::area_record("", ""));
  f.put_data("GAMES.DIR", dir_file(11));
  f.put_data("UTILS.DIR", "");
  f.put_data("PART.DIR", dir_file(3, 100));
  f.put_data(".DIR", dir_file(1));
}

struct BuildCase {
  const char* what;
  std::optional<std::string> header, middle, footer;
  std::string want;
};

TEST(BuildMenu, WritesHeaderThenOnePassPerAreaThenFooter) {
  const BuildCase cases[] = {
      {"with header and footer", "\x1B[2J\r\nTitle", "%1 (%2)\r\n", "Bye\r\n",
       "\x1B[2J\r\nTitle\r\nGames (11)\r\nUtils (0)\r\nPartial (3)\r\n (1)\r\nBye\r\n"},
      {"passes without a line end run together", std::nullopt, "%1 (%2)", std::nullopt,
       "Games (11)Utils (0)Partial (3) (1)"},
      {"only header and footer around an empty MIDDLE.ANS", "", "", "F", "\r\nF\r\n"},
      {"text after 0x1A is never used", std::nullopt, "AB\x1A" "CD", std::nullopt, "ABABABAB"},
      {"names alone", "H\r\n", "[%1]", std::nullopt,
       "H\r\n[Games][Utils][Partial][]"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuFolder f;
    write_four_areas(f);
    if (c.header) f.put("HEADER.ANS", *c.header);
    f.put("MIDDLE.ANS", *c.middle);
    if (c.footer) f.put("FOOTER.ANS", *c.footer);
    const host::Outcome r = f.run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.message, "");  // a build writes nothing at all on standard output
    EXPECT_EQ(f.menu(), c.want);
  }
}

TEST(BuildMenu, TemplatesLargerThanOneReadKeepTheirRules) {
  MenuFolder f;
  f.put_data("FBASES.DAT", testkit::area_record("G", "GAMES") + testkit::area_record("U", "GAMES"));
  f.put_data("GAMES.DIR", "");
  std::string header, header_lines;
  for (int i = 0; i < 400; ++i) {
    header += std::string(300, static_cast<char>('a' + i % 26)) + "\r\n";
    header_lines += std::string(255, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  const std::string body(100'000, 'm');
  f.put("HEADER.ANS", header + "\x1A" "lost\r\n");
  f.put("MIDDLE.ANS", "%1" + body + "%\x1A" "%1");
  const host::Outcome r = f.run();
  EXPECT_EQ(r.exit_code, 0) << r.message;
  EXPECT_EQ(f.menu(), header_lines + "G" + body + "%" + "U" + body + "%");
}

TEST(BuildMenu, FindsEveryNameCaseBlindAndReplacesTheOldMenu) {
  MenuFolder f;
  testkit::write_file(f / "Data/fbases.dat", testkit::area_record("Games", "games"));
  testkit::write_file(f / "Data/Games.Dir", dir_file(2));
  f.put("header.ans", "h");
  f.put("Middle.Ans", "%1=%2\r\n");
  f.put("footer.ANS", "f");
  f.put("fblist.ans", std::string(5000, 'o'));  // longer than the new menu

  // The sysop writes the data path the DOS way.
  const host::Outcome r = f.run(std::vector<std::string>{f.path() + "\\DATA"});
  EXPECT_EQ(r.exit_code, 0) << r.message;
  EXPECT_EQ(testkit::read_file(f / "fblist.ans"), "h\r\nGames=2\r\nf\r\n");
  // The old menu's name is kept: no second menu beside it.
  EXPECT_EQ(testkit::names_in(f.path()),
            (std::vector<std::string>{"BBS", "Data", "Middle.Ans", "fblist.ans", "footer.ANS", "header.ans"}));
}

}  // namespace
}  // namespace menu
