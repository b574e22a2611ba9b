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
  // A drive letter and a colon with no separator after it: C:\WWW\files.html as
  // C:WWWfiles.html.
  if (argument.size() >= 3 && argument[1] == ':') {
    const char letter = argument[0];
    const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (is_letter && argument[2] != '\\' && argument[2] != '/') return true;
  }
  // A relative path that climbed out of folders: ..\..\www\files.html as ....wwwfiles.html,
  // ..\www\files.html as ..wwwfiles.html. Three dots, or two and a name straight after them,
  // begin no name a sysop gives a file.
  if (argument.starts_with("...")) return true;
  return argument.size() > 2 && argument.starts_with("..") && argument[2] != '/' && argument[2] != '\\';
}

}  // namespace host
