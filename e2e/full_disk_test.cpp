// A full disk under an output that is copied into (a folder without write permission, a
// target of several names), on a file system that cannot reserve room (ext2): the old
// output stays byte for byte, and with it every other output of the run.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

// A 2 MB ext2 file system loop-mounted at <dir>/DISK, filled but for `room` bytes.
class SmallDisk {
 public:
  explicit SmallDisk(const TempDir& dir) : mount_point_(dir / "DISK") {
    fs::create_directories(mount_point_);
    const std::string image = dir / "disk.img";
    testkit::write_file(image, std::string(2 * 1024 * 1024, '\0'));
    mounted_ = std::system(("mkfs.ext2 -q -F " + image + " >/dev/null 2>&1 && mount -o loop " + image + " " +
                            mount_point_ + " >/dev/null 2>&1")
                               .c_str()) == 0;
    if (mounted_) ::chmod(mount_point_.c_str(), 0777);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  std::string operator/(std::string_view name) const { return mount_point_ + "/" + std::string(name); }

  // Fills the disk, then frees `room` bytes of the filler.
  void fill_but(off_t room) const {
    const std::string filler = *this / "FILLER";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(64 * 1024, 'f');
    off_t size = 0;
    for (ssize_t put; (put = ::write(fd, block.data(), block.size())) > 0;) size += put;
    ::fsync(fd);
    (void)!::ftruncate(fd, size > room ? size - room : 0);
    ::fsync(fd);
    ::close(fd);
  }

 private:
  std::string mount_point_;
  bool mounted_ = false;
};

#define REQUIRE_SMALL_DISK(disk)                                                                       \
  if (!testkit::running_as_root() || !(disk).mounted()) {                                              \
    if (std::getenv("TESTS_REQUIRE_TOOLS") != nullptr) FAIL() << "no ext2 file system can be mounted"; \
    GTEST_SKIP() << "no ext2 file system can be mounted here (needs root, mkfs.ext2, a loop device)";  \
  }

const std::string kOld = [] {
  std::string old;
  for (int i = 0; i < 400; ++i) old += "last night's output, line " + std::to_string(i) + "\r\n";
  return old;
}();

struct Case {
  const char* name;
  const char* program;
  bool big;           // a new output much larger than the room left
  bool hard_link;     // the target has a second name (else its folder is mode 555, the run nobody's)
  bool json_on_disk;  // the listing goes beside the BBS and the JSON to the small disk
  int exit_code;
  bool beside = false;  // neither: the new file is made beside its target, on the small disk
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FullDisk : public testing::TestWithParam<Case> {};

TEST_P(FullDisk, KeepsEveryOldOutput) {
  const Case& c = GetParam();
  TempDir dir;
  SmallDisk disk(dir);
  REQUIRE_SMALL_DISK(disk);
  e2e::make_sample_folder(dir);
  const bool lister = std::string(c.program) == VELDRIN_PATH;
  // 3,000 files in each of the three areas, or 3,000 areas for the menu: an output of some
  // 300 KB, far past the room.
  std::string big;
  for (const char* area : {"GAMES Games", "UTILS Utilities", "TEXT Texts"}) {
    for (int i = 0; i < (lister ? 1 : 1000); ++i) big += std::string("area ") + area + "\n";
    for (int file = 0; file < (lister ? 3000 : 1); ++file) {
      big += "file F" + std::to_string(file) + ".ZIP 1234 A file of the area\n";
    }
  }
  if (c.big) testkit::write_bbs(dir / "DATA", big);
  fs::create_directories(dir / "TMP");
  ::chmod((dir / "TMP").c_str(), 0777);

  const std::string folder = disk / (lister ? "OUT" : "MENU");
  const std::string target = folder + (lister ? "/OUT.TXT" : "/FBLIST.ANS");
  const std::string listing = c.json_on_disk ? dir / "OUT.TXT" : target;
  const std::string json = folder + "/files.json";
  fs::create_directories(folder);
  for (const char* name : {"HEADER.ANS", "MIDDLE.ANS", "FOOTER.ANS"}) {
    if (!lister) fs::copy_file(dir / "MENU/" + name, folder + "/" + name);
  }
  const std::vector<std::string> outputs =
      c.json_on_disk ? std::vector<std::string>{listing, json} : std::vector<std::string>{target};
  for (const std::string& path : outputs) {
    testkit::write_file(path, kOld);
    ::chmod(path.c_str(), 0666);
    if (c.hard_link && path != dir / "OUT.TXT") fs::create_hard_link(path, path + ".second");
  }
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/DATA/\r\n" + listing + "\r\n0\r\n1\r\n2\r\n");
  if (!c.hard_link && !c.beside) ::chmod(folder.c_str(), 0555);
  disk.fill_but(c.big ? 64 * 1024 : 512 * 1024);
  const auto names = testkit::names_in(folder);

  testkit::RunOptions options;
  options.cwd = lister ? dir.path() : folder;
  options.unprivileged = !c.hard_link && !c.beside;
  options.env = {"TMPDIR=" + dir / "TMP"};
  std::vector<std::string> args = {dir / "DATA"};
  if (lister) args = c.json_on_disk ? std::vector<std::string>{"RUN.CFG", "--json=" + json}
                                    : std::vector<std::string>{"RUN.CFG"};
  const testkit::RunResult r = testkit::run_program(c.program, args, options);

  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
  if (c.exit_code != 0) {
    EXPECT_NE(r.err.find("disk full"), std::string::npos) << r.err;
    for (const std::string& path : outputs) EXPECT_EQ(testkit::read_file(path), kOld) << path;
  } else {
    for (const std::string& path : outputs) EXPECT_NE(testkit::read_file(path), kOld) << path;
  }
  EXPECT_EQ(testkit::names_in(folder), names);
  EXPECT_EQ(testkit::names_in(dir / "TMP"), std::vector<std::string>{});
  ::chmod(folder.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FullDisk,
    testing::Values(Case{"ListingInAFolderNotWritable", VELDRIN_PATH, true, false, false, 1},
                    Case{"HardLinkedListing", VELDRIN_PATH, true, true, false, 1},
                    Case{"ListingThatFits", VELDRIN_PATH, false, true, false, 0},
                    Case{"HardLinkedJsonAfterTheListing", VELDRIN_PATH, true, true, true, 1},
                    // The exports' writes go to the disk beside the walk: a failure there
                    // still ends the run with nothing replaced.
                    Case{"NewJsonBesideItsTarget", VELDRIN_PATH, true, false, true, 1, true},
                    Case{"HardLinkedMenu", MARBECK_PATH, true, true, false, 101},
                    Case{"MenuThatFits", MARBECK_PATH, false, true, false, 0}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// A full temporary folder, where a copied listing waits: the diagnostic names that folder,
// not the listing's disk, and the listing stays.
TEST(FullDisk, ATemporaryFolderThatIsFullIsNamed) {
  TempDir dir;
  SmallDisk disk(dir);
  REQUIRE_SMALL_DISK(disk);
  e2e::make_sample_folder(dir);
  std::string big = "area GAMES Games\n";
  for (int file = 0; file < 9000; ++file) big += "file F" + std::to_string(file) + ".ZIP 1234 A file of the area\n";
  testkit::write_bbs(dir / "DATA", big);
  testkit::write_file(dir / "OUT.TXT", kOld);
  std::filesystem::create_hard_link(dir / "OUT.TXT", dir / "SECOND.TXT");
  testkit::write_file(dir / "RUN.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n0\r\n");
  disk.fill_but(64 * 1024);
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = {"TMPDIR=" + disk / ""};
  const testkit::RunResult r = testkit::run_program(VELDRIN_PATH, {"RUN.CFG"}, options);
  e2e::expect_clean_end(r);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Error writing output file.");
  EXPECT_EQ(r.err, "veldrin: cannot write " + dir / "OUT.TXT" + ": disk full in the temporary folder " + disk / "" +
                       "\n");
  EXPECT_EQ(testkit::read_file(dir / "OUT.TXT"), kOld);
}

}  // namespace
