// A path typed on the command line is the host's text (UTF-8 here), as every Unix tool
// takes it; a path of the configuration file stays code page 437, spelt in UTF-8 on the disk.
#include <filesystem>

#include "e2e/e2e_support.h"

namespace {

using testkit::TempDir;

TEST(CommandLinePaths, AreHostTextWhereTheConfigurationIsCodePage437) {
  TempDir dir;
  e2e::make_sample_folder(dir);
  std::filesystem::create_directories(dir / "U8");
  // "caf\x82" is "café" in code page 437.
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/U8/caf\x82.txt\r\n0\r\n");
  testkit::RunOptions options;
  options.cwd = dir.path();
  const testkit::RunResult lister =
      testkit::run_program(VELDRIN_PATH, {"RUN.CFG", "--html=U8/caf\xc3\xa9.html"}, options);
  e2e::expect_clean_end(lister);
  EXPECT_EQ(lister.exit_code, 0) << lister.err;

  options.cwd = dir / "MENU";
  const testkit::RunResult menu =
      testkit::run_program(MARBECK_PATH, {dir / "DATA", "--output=../U8/m\xc3\xa9nu.ans"}, options);
  e2e::expect_clean_end(menu);
  EXPECT_EQ(menu.exit_code, 0) << menu.err;

  EXPECT_EQ(testkit::names_in(dir / "U8"),
            (std::vector<std::string>{"caf\xc3\xa9.html", "caf\xc3\xa9.txt", "m\xc3\xa9nu.ans"}));
}

}  // namespace
