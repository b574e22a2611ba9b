// MARBECK: writes FBLIST.ANS, the BBS's menu of file areas, from the templates in the
// current folder. Usage: MARBECK <Renegade data path>
#include <string>
#include <vector>

#include "menu/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return menu::run(args);
}
