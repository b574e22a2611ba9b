// The state of first-seen times: what it reads, what it refuses, and what it tells of a file.
#include "lister/seen_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lister {
namespace {

// The run's clock for the reader and for see(). The expected times below are worked out from it:
// 1797552000 is kNow less 8 * 86400, and 1797638401 is a second more than kNow less 7 * 86400, so
// a change here means new numbers and dates there.
constexpr std::int64_t kNow = 1798243200;  // 2026-12-26T00:00:00Z

// One reading's result. When ok is false, files stays empty, so ok is asserted before files is
// asked about anything.
struct Read {
  bool ok;
  int line;
  std::string error;
  SeenFiles files;
};

// Reads `text` as a state, fed in pieces of `piece` bytes.
Read read_state(std::string_view text, std::size_t piece = 7) {
  StateReader reader(kNow);
  bool ok = true;
  // The loop ends at the first piece the reader refuses, and finish() is then not called. An empty
  // text feeds nothing, so finish() alone has to refuse it. A piece of 0 would never move on.
  for (std::size_t at = 0; ok && at < text.size(); at += piece) ok = reader.feed(text.substr(at, piece));
  ok = ok && reader.finish();
  Read read{ok, reader.error_line(), reader.error(), {}};
  if (ok) read.files = std::move(reader).take();
  return read;
}

TEST(StateReader, RefusesADamagedStateAtItsFirstBadLine) {
  const std::string head = "veldrin-state 2\nfeed\turn:uuid:1b4e28ba-2fa1-4d2e-883f-0016d3cca427\n";
  // Its first 30 bytes are the time (20), a tab and GAMES.DIR (9), so the case cut inside a line
  // stops before the second tab.
  const std::string good = "2026-12-24T03:00:00Z\tGAMES.DIR\tDOOM1.ZIP\t2391040\n";
  const struct {
    const char* what;
    std::string text;
    int line;
    std::string error;
  } cases[] = {
      {"an empty file", "", 1, "the file is empty, with no \"veldrin-state 2\" line"},
      {"a later format", "veldrin-state 3\nend 0\n", 1,
       "not a veldrin state of a version this one reads (\"veldrin-state 2\" expected)"},
      {"no feed line", "veldrin-state 2\nend 0\n", 2, "no \"feed\" line with the feed's urn:uuid: id"},
      {"a feed id that is no UUID", "veldrin-state 2\nfeed\turn:uuid:1b4e28ba\nend 0\n", 2,
       "no \"feed\" line with the feed's urn:uuid: id"},
      {"cut after the feed line", head, 3, "the file ends before its \"end\" line: it was cut short"},
      {"cut inside a line", head + good.substr(0, 30), 3, "the file ends inside a line: it was cut short"},
      {"cut after a line", head + good, 4, "the file ends before its \"end\" line: it was cut short"},
      {"a count that does not match", head + good + "end 2\n", 4, "the \"end\" line counts 2 files, the file holds 1"},
      {"a line after the end", head + "end 0\n" + good, 4, "a line after the \"end\" line"},
      {"an area line without a name", head + "area\t\nend 0\n", 3, "no .DIR file's name"},
      {"an area line in the old format", "veldrin-state 1\narea\tGAMES.DIR\nend 0\n", 2, "not four fields apart by tabs"},
      {"three fields", head + "-\tGAMES.DIR\t1\n", 3, "not four fields apart by tabs"},
      {"five fields", head + "-\tGAMES.DIR\tA\t1\t2\n", 3, "not four fields apart by tabs"},
      {"blanks for a tab", head + "- GAMES.DIR A 1\n", 3, "not four fields apart by tabs"},
      {"no time", head + "yesterday\tGAMES.DIR\tA\t1\n", 3, "no time of the form 2026-12-24T03:00:00Z, nor \"-\""},
      {"a day that is not", head + "2026-02-29T00:00:00Z\tGAMES.DIR\tA\t1\n", 3,
       "no time of the form 2026-12-24T03:00:00Z, nor \"-\""},
      // Told at the first such line, with the latest time of the whole file.
      {"in the future", head + "2026-12-27T00:00:01Z\tGAMES.DIR\tA\t1\n" + good + "2027-01-05T12:00:00Z\tGAMES.DIR\tB\t1\n" +
       "end 3\n", 3,
       "a time more than a day after the run's clock: the state's latest time is 2027-01-05T12:00:00Z, the run's "
       "clock 2026-12-26T00:00:00Z"},
      {"in the future, then damaged", head + "2026-12-28T00:00:00Z\tGAMES.DIR\tA\t1\n" + good + "- GAMES.DIR B 1\n", 3,
       "a time more than a day after the run's clock: the state's latest time is 2026-12-28T00:00:00Z, the run's "
       "clock 2026-12-26T00:00:00Z"},
      {"a raw blank in a name", head + "-\tGAMES.DIR\tA B\t1\n", 3, "no file name of up to 12 bytes"},
      {"a bad escape", head + "-\tGAMES.DIR\tA%4\t1\n", 3, "no file name of up to 12 bytes"},
      {"a name too long", head + "-\tGAMES.DIR\tABCDEFGHIJKLM\t1\n", 3, "no file name of up to 12 bytes"},
      {"no .DIR name", head + "-\t\tA\t1\n", 3, "no .DIR file's name"},
      {"a size too large", head + "-\tGAMES.DIR\tA\t4294967296\n", 3, "no size in bytes"},
      {"a signed size", head + "-\tGAMES.DIR\tA\t+1\n", 3, "no size in bytes"},
      {"CR LF line ends", head + "-\tGAMES.DIR\tA\t1\r\nend 1\r\n", 3, "no size in bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = read_state(c.text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.line, c.line);
    EXPECT_EQ(read.error, c.error);
  }
}

TEST(StateReader, ReadsBackEveryByteOfEveryName) {
  // All 256 byte values, in names of up to 12 bytes, in one area whose .DIR name has them too.
  std::string text = "veldrin-state 1\n";  // the version before, which has no feed line
  std::vector<std::string> names;
  // Steps of 12 give 22 names: the first holds bytes 0 to 11, with NUL, tab and LF among them, the
  // last only 252 to 255. b is also the file's size, which the look-up below rebuilds as i * 12.
  for (int b = 0; b < 256; b += 12) {
    std::string name;
    for (int k = b; k < b + 12 && k < 256; ++k) name.push_back(static_cast<char>(k));
    names.push_back(name);
    SeenFiles::append_line(text, kNow - 60, "G\x01 %.DIR", name, static_cast<std::uint32_t>(b));
  }
  // The 16 bytes left out are the format line with its LF, which has a blank of its own. The end
  // line has one too, so it is added only after this check.
  for (const char c : text.substr(16)) {
    EXPECT_TRUE(c == '\t' || c == '\n' || (c > 0x20 && c < 0x7F)) << "a raw byte " << int(c);
  }
  text += "end " + std::to_string(names.size()) + "\n";
  Read read = read_state(text, 5);
  ASSERT_TRUE(read.ok) << read.line << ": " << read.error;
  const std::uint16_t area = read.files.area("g\x01 %.dir");  // case-blind
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The time kNow - 60 shows that the line written above was found. A name that came back
    // changed would count as a new file in an area the state names, and get kNow.
    const publish::FirstSeen seen = read.files.see(area, names[i], static_cast<std::uint32_t>(i * 12), kNow, 7);
    EXPECT_EQ(seen.time, kNow - 60) << i;
  }
}

// The cases fix the rule: a name and size the state holds keep their time in whichever area they
// are asked for. Any other file is new at kNow in an area the state names, and of the baseline,
// with no time, in one it does not.
TEST(SeenFiles, TellsOfAFileByItsNameCaseBlindAndItsSize) {
  const std::string text =
      "veldrin-state 1\n"
      "2026-12-18T00:00:00Z\tGAMES.DIR\tOLD.ZIP\t10\n"   // eight days before: old
      "2026-12-19T00:00:01Z\tGAMES.DIR\tWEEK.ZIP\t20\n"  // a second less than seven days: new
      "-\tGAMES.DIR\tBASE.ZIP\t30\n"
      "end 3\n";
  Read read = read_state(text);
  ASSERT_TRUE(read.ok) << read.error;
  SeenFiles& seen = read.files;
  const std::uint16_t games = seen.area("games.dir");
  const std::uint16_t other = seen.area("OTHER.DIR");
  const struct {
    const char* what;
    std::uint16_t area;
    const char* name;
    std::uint32_t size;
    std::optional<std::int64_t> time;
    bool is_new;
  } cases[] = {
      {"old", games, "OLD.ZIP", 10, 1797552000, false},
      {"renamed in case only", games, "old.zip", 10, 1797552000, false},
      {"within the days", games, "WEEK.ZIP", 20, 1797638401, true},
      {"before the state began", games, "BASE.ZIP", 30, std::nullopt, false},
      {"uploaded again with another size", games, "OLD.ZIP", 11, kNow, true},
      {"not seen before", games, "NEW.ZIP", 1, kNow, true},
      {"moved from another area", other, "OLD.ZIP", 10, 1797552000, false},
      {"moved, and new where it was", other, "week.zip", 20, 1797638401, true},
      {"another size in an area the state does not name: of its baseline", other, "OLD.ZIP", 11, std::nullopt,
       false},
      {"not seen before, in an area the state does not name: of its baseline", other, "NEW.ZIP", 1, std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one SeenFiles: asking for OLD.ZIP with size 11 must not disturb the entry of
    // size 10, which the later case in OTHER.DIR still finds. known is true even where there is no
    // time.
    const publish::FirstSeen got = seen.see(c.area, c.name, c.size, kNow, 7);
    EXPECT_TRUE(got.known);
    EXPECT_EQ(got.time, c.time);
    EXPECT_EQ(got.is_new, c.is_new);
  }
  // A state edited by hand, its areas' lines apart and out of order, reads the same.
  Read edited = read_state(
      "veldrin-state 1\n-\tGAMES.DIR\tB.ZIP\t1\n-\tUTILS.DIR\tU.ZIP\t2\n"
      "2026-12-25T00:00:00Z\tGAMES.DIR\tA.ZIP\t3\nend 3\n");
  ASSERT_TRUE(edited.ok) << edited.error;
  const std::uint16_t edited_games = edited.files.area("GAMES.DIR");
  EXPECT_EQ(edited.files.see(edited_games, "A.ZIP", 3, kNow, 7).time, kNow - 86400);
  EXPECT_EQ(edited.files.see(edited_games, "B.ZIP", 1, kNow, 7).time, std::nullopt);
  // The state has U.ZIP with 2 bytes, so 3 bytes make it another file, and GAMES.DIR is an area
  // the state names.
  EXPECT_TRUE(edited.files.see(edited_games, "U.ZIP", 3, kNow, 7).is_new);
  EXPECT_FALSE(edited.files.see(edited.files.area("UTILS.DIR"), "U.ZIP", 2, kNow, 7).is_new);

  // With no state yet, every file is of the baseline.
  SeenFiles baseline;
  const publish::FirstSeen first = baseline.see(baseline.area("GAMES.DIR"), "NEW.ZIP", 1, kNow, 7);
  EXPECT_EQ(first.time, std::nullopt);
  EXPECT_FALSE(first.is_new);
}

// The end line counts file lines only: 2 here, beside three area lines.
TEST(SeenFiles, KeepsTheFeedIdAndTheAreasItNamesEmptyOrNot) {
  Read read = read_state(
      "veldrin-state 2\n"
      "feed\turn:uuid:1B4E28BA-2FA1-4D2E-883F-0016D3CCA427\n"
      "area\tGAMES.DIR\n"
      "-\tGAMES.DIR\tA.ZIP\t1\n"
      "area\tEMPTY.DIR\n"
      "area\tUTILS.DIR\n"
      "2026-12-25T00:00:00Z\tUTILS.DIR\tU.ZIP\t2\n"
      "end 2\n");
  ASSERT_TRUE(read.ok) << read.line << ": " << read.error;
  SeenFiles& seen = read.files;
  ASSERT_TRUE(seen.feed_id());
  EXPECT_EQ(publish::uuid_text(*seen.feed_id()), "1b4e28ba-2fa1-4d2e-883f-0016d3cca427");
  // The first upload to an area listed before while empty is new.
  const publish::FirstSeen first = seen.see(seen.area("EMPTY.DIR"), "FIRST.ZIP", 3, kNow, 7);
  // The area line alone makes EMPTY.DIR an area the state names. Without it the file would be of
  // the baseline and have no time.
  EXPECT_EQ(first.time, kNow);
  EXPECT_TRUE(first.is_new);
  // A run that lists the games only keeps the other areas as they were, each with its line.
  std::vector<bool> listed(3, false);
  listed[seen.area("games.dir")] = true;
  publish::StringOut out;
  // The count is of file lines, so EMPTY.DIR's area line adds nothing to it. FIRST.ZIP is not in
  // the text: asking see() about a file does not add it to the kept lines.
  EXPECT_EQ(seen.write_kept_lines(out, listed), 1u);
  EXPECT_EQ(out.text(), "area\tEMPTY.DIR\narea\tUTILS.DIR\n2026-12-25T00:00:00Z\tUTILS.DIR\tU.ZIP\t2\n");
}

}  // namespace
}  // namespace lister
