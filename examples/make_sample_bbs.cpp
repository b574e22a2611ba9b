// Writes a BBS data folder from its readable description:
//   make_sample_bbs <description file> <data folder>
#include <iostream>

#include "testkit/testkit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample_bbs <description file> <data folder>\n";
    return 2;
  }
  const auto description = testkit::read_file(argv[1]);
  if (!description) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    testkit::write_bbs(argv[2], *description);
  } catch (const std::exception& e) {
    std::cerr << "make_sample_bbs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
