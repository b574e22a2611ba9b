// Both programs on the committed sample BBS, as a sysop runs them: with C: mapped to a
// folder and every path written the DOS way. The outputs are the committed
// examples/ALLFILES.TXT and examples/FBLIST.ANS, the same on every host, so the Linux and
// the Windows programs agree byte for byte. (The listing's sections are those worked out
// by hand in veldrin_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

namespace {

const std::string kSample = SAMPLE_DIR;

// A copy of the sample as drive C: (BBS\DATA, the menu templates in MENU, LISTER.CFG).
struct SampleDrive {
  testkit::TempDir c;
  SampleDrive() {
    for (const std::string_view name : testkit::kSampleDataFiles) {
      const std::string data_file = "BBS/DATA/" + std::string(name);
      testkit::write_file(c / data_file, testkit::read_file(kSample + "/" + data_file).value());
    }
    for (const char* name : {"HEADER.ANS", "MIDDLE.ANS", "FOOTER.ANS"}) {
      testkit::write_file(c / "MENU/" + name, testkit::read_file(kSample + "/MENU/" + name).value());
    }
    testkit::write_file(c / "LISTER.CFG", testkit::read_file(kSample + "/LISTER.CFG").value());
  }
  testkit::RunOptions in(const std::string& folder, std::string stdin_data = {}) const {
    testkit::RunOptions options;
    options.cwd = folder;
    options.env = {"DOS_DRIVE_C=" + c.path()};
    options.stdin_data = std::move(stdin_data);
    return options;
  }
};

TEST(SampleOutputs, ListingIsTheCommittedOne) {
  SampleDrive drive;
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"LISTER.CFG"}, drive.in(drive.c.path()));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");  // no console: nothing drawn, nothing said
  EXPECT_EQ(testkit::read_file(drive.c / "BBS/ALLFILES.TXT"), testkit::read_file(kSample + "/ALLFILES.TXT"));
}

TEST(SampleOutputs, MenuIsTheCommittedOne) {
  SampleDrive drive;
  const testkit::RunResult r = testkit::run_program(MARBECK_PATH, {"C:\\BBS\\DATA"}, drive.in(drive.c / "MENU"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testkit::read_file(drive.c / "MENU/FBLIST.ANS"), testkit::read_file(kSample + "/FBLIST.ANS"));
}

TEST(SampleOutputs, DialogueWritesTheConfigurationAsTyped) {
  SampleDrive drive;
  // Areas 0 and 2 of three; the data path gets its final "\".
  const testkit::RunResult r = testkit::run_program(
      VELDRIN_PATH, {"/C"}, drive.in(drive.c.path(), "NEW.CFG\nC:\\BBS\\DATA\nC:\\BBS\\ALLFILES.TXT\nYNy"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testkit::read_file(drive.c / "NEW.CFG"), "C:\\BBS\\DATA\\\r\nC:\\BBS\\ALLFILES.TXT\r\n0\r\n2\r\n");
}

}  // namespace
