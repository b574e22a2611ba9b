// Whatever mode either tool runs in, and however the run ends, no data file of the BBS
// changes: same bytes, same size, same modification time; and data that may only be read
// is read as fully as any.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "e2e/e2e_support.h"

namespace {

using e2e::snapshot;

TEST(DataFiles, NoModeOfEitherToolChangesThem) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  // A copy of the data with one more area, whose .DIR file is missing, so that the menu
  // builder fails on it.
  for (const std::string_view name : testkit::kSampleDataFiles) {
    testkit::write_file(dir / ("BROKEN/" + std::string(name)), *testkit::read_file(dir / ("DATA/" + std::string(name))));
  }
  testkit::write_file(dir / "BROKEN/FBASES.DAT",
                      *testkit::read_file(dir / "DATA/FBASES.DAT") + testkit::area_record("Lost", "LOST"));
  testkit::write_file(dir / "BROKEN.CFG", dir.path() + "/BROKEN/\r\n" + dir.path() + "/OUT2.TXT\r\n3\r\n");
  const auto before = snapshot(dir / "DATA");
  const auto broken_before = snapshot(dir / "BROKEN");
  ASSERT_EQ(before.size(), 5u);
  testkit::RunOptions in_menu;
  in_menu.cwd = dir / "MENU";

  struct Mode { const char* what; testkit::RunResult result; int want_exit; };
  const Mode modes[] = {
      {"listing", e2e::run_lister(dir), 0},
      {"listing of a missing .DIR", e2e::run_lister(dir, "BROKEN.CFG"), 1},
      {"usage", testkit::run_program(VELDRIN_PATH, {}), 1},
      {"dialogue", e2e::run_wizard(dir, "YNYY"), 0},
      {"menu", e2e::run_menu(dir), 0},
      {"menu ending in a run-time error", testkit::run_program(MARBECK_PATH, {dir / "BROKEN"}, in_menu), 2},
      {"menu usage", testkit::run_program(MARBECK_PATH, {}), 1},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.what);
    e2e::expect_clean_end(m.result);
    EXPECT_EQ(m.result.exit_code, m.want_exit) << m.result.out;
  }
  EXPECT_TRUE(testkit::exists(dir / "OUT.TXT"));
  EXPECT_TRUE(testkit::exists(dir / "NEW.CFG"));
  EXPECT_TRUE(testkit::exists(dir / "MENU/FBLIST.ANS"));
  EXPECT_TRUE(snapshot(dir / "DATA") == before);
  EXPECT_TRUE(snapshot(dir / "BROKEN") == broken_before);
}

// Their owner's runs leave even the data files' times of last access as they were; an
// access time older than the modification time is one that any read would move.
TEST(DataFiles, TheirOwnersRunsLeaveTheirAccessTimes) {
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  std::map<std::string, timespec> times;
  for (const std::string_view name : testkit::kSampleDataFiles) {
    const std::string path = dir / ("DATA/" + std::string(name));
    const timespec old[2] = {{.tv_sec = 631152000, .tv_nsec = 0}, {.tv_sec = 0, .tv_nsec = UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    times[path] = st.st_atim;
  }
  e2e::expect_clean_end(e2e::run_lister(dir));
  e2e::expect_clean_end(e2e::run_menu(dir));
  for (const auto& [path, before] : times) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, before.tv_sec) << path;
  }
}

TEST(DataFiles, TheMenuOfReadOnlyDataIsTheSameForAnUnprivilegedUser) {
  // As root, who may write everything.
  testkit::TempDir dir;
  e2e::make_sample_folder(dir);
  const testkit::RunResult as_root = e2e::run_menu(dir);
  ASSERT_EQ(as_root.exit_code, 0) << as_root.out;
  const std::optional<std::string> root_menu = testkit::read_file(dir / "MENU/FBLIST.ANS");
  ASSERT_EQ(root_menu, testkit::read_file(std::string(SAMPLE_DIR) + "/FBLIST.ANS"));
  std::filesystem::remove(dir / "MENU/FBLIST.ANS");

  // The data and the templates as a user who may read them but not write them meets
  // them; the menu's folder takes the new menu.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "DATA")) ::chmod(entry.path().c_str(), 0444);
  for (const auto& entry : std::filesystem::directory_iterator(dir / "MENU")) ::chmod(entry.path().c_str(), 0444);
  ::chmod((dir / "DATA").c_str(), 0555);
  ::chmod((dir / "MENU").c_str(), 0777);
  const auto before = snapshot(dir / "DATA");
  testkit::RunOptions options;
  options.cwd = dir / "MENU";
  options.unprivileged = true;
  const testkit::RunResult r = testkit::run_program(MARBECK_PATH, {dir / "DATA"}, options);
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testkit::read_file(dir / "MENU/FBLIST.ANS"), root_menu);
  EXPECT_TRUE(snapshot(dir / "DATA") == before);
  ::chmod((dir / "DATA").c_str(), 0755);  // for the folder's removal
}

}  // namespace
