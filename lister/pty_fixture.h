// What the pseudo-terminal tests of veldrin share: a BBS folder made to measure and the
// area lines a run shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace lister_pty {

// A BBS with `areas` areas of `files` files each (AREA0.DIR ...), or as many as
// `files_in` says for an area, and a configuration that lists the areas `listed`, or all
// of them in order.
struct Bbs {
  testkit::TempDir dir;
  Bbs(int areas, int files, const std::string& listing = "", const std::vector<int>& listed = {},
      const std::function<int(int)>& files_in = {}) {
    std::string description;
    for (int a = 0; a < areas; ++a) {
      description += "area AREA" + std::to_string(a) + " Area number " + std::to_string(a) + "\n";
      const int count = files_in ? files_in(a) : files;
      for (int f = 0; f < count; ++f) description += "file F" + std::to_string(f) + ".ZIP 1000 A file\n";
    }
    testkit::write_bbs(dir / "DATA", description);
    std::string config = dir.path() + "/DATA/\r\n" + (listing.empty() ? dir / "ALL.TXT" : listing) + "\r\n";
    if (listed.empty()) {
      for (int a = 0; a < areas; ++a) config += std::to_string(a) + "\r\n";
    } else {
      for (int a : listed) config += std::to_string(a) + "\r\n";
    }
    testkit::write_file(dir / "LISTER.CFG", config);
  }
  std::string config() const { return dir / "LISTER.CFG"; }
};

inline std::string padded(std::string text, std::size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

// The line of an area: its .DIR file, and "Files:" with the count when `files` >= 0.
inline std::string area_line(int area, int files) {
  std::string line = "Processing Area: AREA" + std::to_string(area) + ".DIR";
  line.resize(34, ' ');
  line += "Files:";
  if (files >= 0) {
    line += ' ';
    line += std::to_string(files);
  }
  return padded(line);
}

}  // namespace lister_pty
