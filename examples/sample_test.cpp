// The sample BBS in the repo is what its description makes, so tests that use either agree.
#include <gtest/gtest.h>

#include "testkit/testkit.h"

TEST(SampleBbs, CommittedFilesAreWhatTheDescriptionMakes) {
  testkit::TempDir dir;
  const auto description = testkit::read_file(std::string(SAMPLE_DIR) + "/sample_bbs.txt");
  ASSERT_TRUE(description);
  testkit::write_bbs(dir.path(), *description);
  for (const std::string_view name : testkit::kSampleDataFiles) {
    SCOPED_TRACE(name);
    const auto committed = testkit::read_file(std::string(SAMPLE_DIR) + "/BBS/DATA/" + std::string(name));
    ASSERT_TRUE(committed);
    EXPECT_EQ(testkit::read_file(dir / name), committed);
  }
  EXPECT_EQ(testkit::read_file(dir / "NEWUP.DIR"), "");
}
