#include "host/command_line.h"

namespace host {

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string dos_path_from_argument(std::string_view argument) { return std::string(argument); }

}  // namespace host
