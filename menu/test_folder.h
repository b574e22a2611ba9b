// For the tests that run the built marbeck: a folder to run it in, with the BBS data folder
// BBS/ inside it, as a sysop keeps the menu templates beside the data.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace menu::test {

class MenuFolder {
 public:
  MenuFolder() { std::filesystem::create_directory(dir_ / "BBS"); }

  std::string path() const { return dir_.path(); }
  std::string data_path() const { return dir_ / "BBS"; }
  std::string operator/(std::string_view name) const { return dir_ / name; }
  std::string data(std::string_view name) const { return dir_ / ("BBS/" + std::string(name)); }

  void put(std::string_view name, std::string_view bytes) const { testkit::write_file(*this / name, bytes); }
  void put_data(std::string_view name, std::string_view bytes) const { testkit::write_file(data(name), bytes); }
  std::optional<std::string> menu() const { return testkit::read_file(*this / "FBLIST.ANS"); }

  /// Lets the user nobody read and write everything in the folder, as a sysop may.
  void open_to_all() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path())) {
      if (!entry.is_symlink()) ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    }
  }

  /// Runs marbeck in this folder with `args`, the data path when none are given.
  testkit::RunResult run(std::optional<std::vector<std::string>> args = std::nullopt,
                         testkit::RunOptions options = {}) const {
    options.cwd = path();
    return testkit::run_program(MARBECK_PATH, args ? *args : std::vector<std::string>{data_path()}, options);
  }

 private:
  testkit::TempDir dir_;
};

/// The bytes of a .DIR file of `count` whole records and `extra` bytes of a partial one.
inline std::string dir_file(std::size_t count, std::size_t extra = 0) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    name += ".ZIP";
    out += testkit::file_record(name, "a file", 1000);
  }
  return out + std::string(extra, 'p');
}

}  // namespace menu::test
