// For the tests of marbeck's run and build: a folder to run it in, with the BBS data folder
// BBS/ inside it, as a sysop keeps the menu templates beside the data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/outcome.h"
#include "menu/run.h"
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

  /// Lets every user read and write everything in the folder, as a sysop may.
  void open_to_all() const {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(path())) {
      if (!entry.is_symlink()) fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
    }
  }

  /// The menu builder's run in this folder, in this process, with `args` (the data path
  /// when none are given): what main would write and end with.
  host::Outcome run(std::optional<std::vector<std::string>> args = std::nullopt) const {
    const testkit::CurrentFolder here(path());
    return menu::run(args ? *args : std::vector<std::string>{data_path()});
  }

  /// The built marbeck run in this folder, for what only a whole program shows.
  testkit::RunResult run_program(std::optional<std::vector<std::string>> args = std::nullopt,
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

/// The complaints, written out by hand.
inline const std::string kUsage =
    "\r\n        You Fucked up\r\nRun with the parameter thingy like this:\r\n\r\n"
    "MARBECK.EXE <Renegade data path>\r\n\r\nfor example: MARBECK C:\\RENEGADE\\DATA \r\n";
inline const std::string kMiddleMissing =
    "\r\n        You Fucked up\r\n\r\nCant Find MIDDLE.ANS\r\n\r\nGet right next time you dumbshit\r\n\r\n";

inline std::string fbases_missing(const std::string& shown_path) {
  return "\r\n        You Fucked up\r\n\r\nCant Find " + shown_path + "\r\n\r\nGet right next time you dumbshit\r\n\r\n";
}

// A BBS of two good areas, with MIDDLE.ANS and a header, ready to run.
inline void write_good_bbs(const MenuFolder& f) {
  f.put_data("FBASES.DAT", testkit::area_record("Games", "GAMES") + testkit::area_record("Utils", "UTILS"));
  f.put_data("GAMES.DIR", dir_file(2));
  f.put_data("UTILS.DIR", dir_file(1));
  f.put("HEADER.ANS", "head");
  f.put("MIDDLE.ANS", "%1 %2\r\n");
  f.put("FOOTER.ANS", "foot");
}

}  // namespace menu::test
