#include "host/command_line.h"

#include "host/paths.h"

namespace host {

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

// A path typed in the shell is in the host's own text (UTF-8 on a UTF-8 system), as every
// Unix tool takes it; only the configuration's and the BBS's paths are code page 437.
std::string dos_path_from_argument(std::string_view argument) {
  note_host_text(argument);
  return std::string(argument);
}

bool lost_its_backslashes(std::string_view argument) {
  if (argument.size() < 3 || argument[1] != ':') return false;
  const char letter = argument[0];
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return is_letter && argument[2] != '\\' && argument[2] != '/';
}

}  // namespace host
