/*
 * Tells one fixed series of calls to a plain recorder and to recorders behind OutputsAside, then
 * compares the written records. This shows that batching loses, reorders or alters nothing, even
 * for texts whose storage is gone by the time the thread tells them. A second test stops without
 * end_listing and checks what has arrived by then.
 */
#include "lister/outputs_aside.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lister {
namespace {

// Writes down every call, with every text it is told, as one line.
class Recording final : public publish::Output {
 public:
  explicit Recording(std::vector<std::string>& calls) : calls_(calls) {}
  void plan_areas(std::span<const publish::ListedArea> areas) override {
    std::ostringstream call;
    call << "plan " << areas.size();
    calls_.push_back(call.str());
  }
  void begin_listing() override { calls_.push_back("begin"); }
  void begin_area(const publish::ListedArea& area) override {
    std::ostringstream call;
    call << "area " << area.number << ' ' << area.name << ' ' << area.dir_file;
    calls_.push_back(call.str());
  }
  void add_file(const publish::ListedFile& file) override {
    std::ostringstream call;
    call << "file " << file.name << ' ' << file.size << " [" << file.description << ']';
    for (const std::string_view line : file.extended) call << " [" << line << ']';
    // A file that is known but has no time is written as -1, so it differs from one that is not
    // known at all.
    if (file.seen.known) call << " seen " << file.seen.time.value_or(-1) << (file.seen.is_new ? " new" : "");
    calls_.push_back(call.str());
  }
  void end_area(const publish::AreaTotals& totals) override {
    std::ostringstream call;
    call << "end " << totals.bytes << ' ' << totals.files;
    calls_.push_back(call.str());
  }
  void end_listing() override { calls_.push_back("done"); }

 private:
  std::vector<std::string>& calls_;
};

// The same calls, told to `out`: enough files for several batches, big texts, texts with
// NUL bytes, empty ones, extended lines and first-seen times.
void tell(publish::Output& out) {
  const publish::ListedArea areas[] = {{.number = 3, .name = "Games", .dir_file = "GAMES.DIR"},
                                       {.number = 0, .name = "", .dir_file = "EMPTY.DIR"},
                                       {.number = 7, .name = std::string_view("a\0b", 3), .dir_file = "X.DIR"}};
  out.plan_areas(areas);
  out.begin_listing();
  // Longer than the 128 KB text limit, so the file that carries it fills a batch by itself.
  const std::string long_text(300000, 'd');
  for (const publish::ListedArea& area : areas) {
    out.begin_area(area);
    const int files = area.number == 3 ? 2500 : area.number == 7 ? 2 : 0;
    for (int i = 0; i < files; ++i) {
      // The name lives for one round of the loop only, so a view kept past add_file would show up
      // as wrong text.
      std::string name = std::to_string(i);
      name.append(".ZIP");
      const std::string_view lines[] = {"one", "", "three"};
      publish::ListedFile file;
      file.name = name;
      file.size = static_cast<std::uint32_t>(i) * 1000u;
      file.description = i == 7 ? std::string_view(long_text) : std::string_view("A file");
      // File 6 gets one line and file 3 gets three, the middle one empty; file 1 gets none.
      if (i % 3 == 0) file.extended = std::span(lines, i % 2 == 0 ? 1u : 3u);
      // File 10 is new, file 5 has a time but is not new, and file 6 falls to the next line:
      // known, without a time.
      if (i % 5 == 0) file.seen = {.known = true, .time = i, .is_new = i % 10 == 0};
      if (i % 5 == 1) file.seen.known = true;
      out.add_file(file);
    }
    // 2500 files give 10,000,000,000,000 bytes, which a 32-bit total could not carry.
    out.end_area({.bytes = static_cast<std::uint64_t>(files) * 4000000000u, .files = static_cast<std::uint32_t>(files)});
  }
  out.end_listing();
}

TEST(OutputsAside, EveryOutputIsToldTheSameCallsInTheSameOrder) {
  std::vector<std::string> direct, first, second;
  Recording recording(direct);
  tell(recording);
  {
    OutputsAside aside;
    aside.add(std::make_unique<Recording>(first));
    aside.add(std::make_unique<Recording>(second));
    tell(aside);
    // Told everything by the time end_listing returns.
    EXPECT_EQ(first.back(), "done");
    // Reading the records here needs no lock, because end_listing has waited for the thread to
    // finish the last batch.
    EXPECT_EQ(second.back(), "done");
  }
  // Plan, begin and done make 3, the three areas' starts and ends 6, and the files 2502.
  ASSERT_EQ(direct.size(), 2511u);
  EXPECT_EQ(first, direct);
  EXPECT_EQ(second, direct);
}

TEST(OutputsAside, ARunThatEndsHalfWayLeavesTheOutputsWithWhatTheyWereTold) {
  std::vector<std::string> told;
  {
    OutputsAside aside;
    aside.add(std::make_unique<Recording>(told));
    aside.begin_listing();
    aside.begin_area({.number = 1, .name = "A", .dir_file = "A.DIR"});
    publish::ListedFile file;
    file.name = "F.ZIP";
    file.size = 1;
    file.description = "d";
    // The first batch holds the area and 511 files, the next eight 512 files each. That makes 4607
    // files handed over; the last 393 never fill a batch and are dropped.
    for (int i = 0; i < 5000; ++i) aside.add_file(file);
  }  // goes without end_listing, as a run that stops at a problem
  // The destructor has joined the thread by now, so the record can no longer change.
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), "begin");
  // At most begin, the area and all 5000 files can have been told.
  EXPECT_LE(told.size(), 5002u);
  for (std::size_t i = 2; i < told.size(); ++i) EXPECT_EQ(told[i], "file F.ZIP 1 [d]");
}

}  // namespace
}  // namespace lister
