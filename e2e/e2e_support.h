// A fixture BBS and the three ways of running the tools on it, shared by the tests that
// run both programs on damaged, changing or guarded data.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace e2e {

// A tool of the test machine by its names, or "" (the test then skips, unless CI asks that
// every tool be there).
inline std::string find_tool(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  for (const char* name : names) {
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', start), dirs.size());
      const std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return {};
}

#define REQUIRE_TOOL(var, ...)                                                          \
  const std::string var = e2e::find_tool({__VA_ARGS__});                                   \
  if (var.empty()) {                                                                    \
    if (std::getenv("TESTS_REQUIRE_TOOLS") != nullptr) FAIL() << "missing: " #__VA_ARGS__; \
    GTEST_SKIP() << "not installed: " #__VA_ARGS__;                                     \
  }


/// The sample BBS in <dir>/DATA, a lister configuration <dir>/LISTER.CFG of all three areas
/// writing <dir>/OUT.TXT, and the sample menu templates in <dir>/MENU.
inline void make_sample_folder(const testkit::TempDir& dir) {
  const std::string sample = SAMPLE_DIR;
  testkit::write_bbs(dir / "DATA", *testkit::read_file(sample + "/sample_bbs.txt"));
  testkit::write_file(dir / "LISTER.CFG", dir.path() + "/DATA/\r\n" + dir.path() + "/OUT.TXT\r\n0\r\n1\r\n2\r\n");
  for (const char* name : {"HEADER.ANS", "MIDDLE.ANS", "FOOTER.ANS"}) {
    testkit::write_file(dir / "MENU/" + name, *testkit::read_file(sample + "/MENU/" + name));
  }
}

inline testkit::RunResult run_lister(const testkit::TempDir& dir, const std::string& cfg = "LISTER.CFG") {
  testkit::RunOptions options;
  options.cwd = dir.path();
  return testkit::run_program(VELDRIN_PATH, {cfg}, options);
}

/// "veldrin /C" answering NEW.CFG, the data folder, OUT.TXT, then `keys` for the areas.
inline testkit::RunResult run_wizard(const testkit::TempDir& dir, const std::string& keys) {
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.stdin_data = "NEW.CFG\n" + dir.path() + "/DATA\nOUT.TXT\n" + keys;
  return testkit::run_program(VELDRIN_PATH, {"/C"}, options);
}

inline testkit::RunResult run_menu(const testkit::TempDir& dir) {
  testkit::RunOptions options;
  options.cwd = dir / "MENU";
  return testkit::run_program(MARBECK_PATH, {dir / "DATA"}, options);
}

/// `text` with every "{dir}" in it replaced by the test's folder.
inline std::string in(const testkit::TempDir& dir, std::string text) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.path());
  return text;
}

inline std::vector<std::string> in(const testkit::TempDir& dir, const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) out.push_back(in(dir, text));
  return out;
}

/// A file as a test found it.
struct FileState {
  std::string bytes;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

/// Every file under `folder`, its subfolders' too, by its path below it: what a run must
/// leave as it was, to the byte and the modification time.
inline std::map<std::string, FileState> snapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, FileState> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) continue;
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    out[fs::relative(entry.path(), folder).string()] = {testkit::read_file(entry.path().string()).value_or("?"),
                                                         st.st_size, st.st_mtim};
  }
  return out;
}

/// A run ended by itself: no signal, no sanitizer report.
inline void expect_clean_end(const testkit::RunResult& r) {
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

}  // namespace e2e
