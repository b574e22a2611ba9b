// Writes a large BBS for the benchmarks:
//   make_big_bbs <folder> [areas=500] [files per area=2000]
// A third of the files have an extended description. Also writes <folder>/LISTER.CFG, which
// lists every area into <folder>/ALLFILES.TXT.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testkit/testkit.h"

// Generates the data files for `areas` areas of `files` files each, with contents that depend only
// on the arguments. Area and directory records are gathered in strings and written whole, while
// extended descriptions are streamed out as they are made. The folder must exist already, since
// opening a stream does not create it.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_big_bbs <folder> [areas] [files per area]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long areas = argc > 2 ? std::atol(argv[2]) : 500;
  const long files = argc > 3 ? std::atol(argv[3]) : 2000;

  std::string fbases;
  std::ofstream extended(folder + "/EXTENDED.DAT", std::ios::binary | std::ios::trunc);
  std::ofstream cfg(folder + "/LISTER.CFG", std::ios::binary | std::ios::trunc);
  if (!extended || !cfg) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  cfg << folder << "/\r\n" << folder << "/ALLFILES.TXT\r\n";
  // Runs on across all areas because they share EXTENDED.DAT: with 2000 files per area, the first
  // area takes indexes 0-666 and the second starts at 667.
  std::uint32_t next_extended = 0;
  for (long a = 0; a < areas; ++a) {
    char dir_name[32];
    std::snprintf(dir_name, sizeof dir_name, "AREA%04ld", a);
    fbases += testkit::area_record("Benchmark area number " + std::to_string(a), dir_name);
    cfg << a << "\r\n";
    std::string dir = testkit::file_record("", "", 0);  // the BBS's header record
    for (long f = 0; f < files; ++f) {
      char name[32];
      // Numbering continues from area to area, so names stay distinct: with 2000 files, area 1
      // starts at F0002000.ZIP.
      std::snprintf(name, sizeof name, "F%07ld.ZIP", a * files + f);
      std::uint32_t index = 0xFFFFFFFF;
      if (f % 3 == 0) {
        index = next_extended++;
        const std::string rec = testkit::extended_record(
            {"An extended description line of fifty characters.", "A second line, somewhat shorter.",
             "And a third."});
        extended.write(rec.data(), static_cast<std::streamsize>(rec.size()));
      }
      // Sizes vary but stay below 8000000: file 1011 gives 8006109, which wraps to 6109.
      dir += testkit::file_record(name, "A one-line description of the file, as uploaded",
                                  static_cast<std::uint32_t>((f * 7919) % 8000000), index);
    }
    testkit::write_file(folder + "/" + dir_name + ".DIR", dir);
  }
  testkit::write_file(folder + "/FBASES.DAT", fbases);
  return extended && cfg ? 0 : 1;
}
