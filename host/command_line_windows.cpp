// The wide command line: the narrow argv of the C runtime is in the machine's ANSI code
// page, which loses every character outside it and is not the BBS's code page anyway.
#include "host/command_line.h"
#include "host/paths.h"
#include "host/windows_host.h"

// The C runtime's own split of the wide command line, the same rules as for argv.
struct _startupinfo;
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards, _startupinfo* info);

namespace host {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int wide_argc = 0;
  wchar_t** wide_argv = nullptr;
  wchar_t** wide_env = nullptr;
  int new_mode = 0;
  if (__wgetmainargs(&wide_argc, &wide_argv, &wide_env, 0, reinterpret_cast<_startupinfo*>(&new_mode)) < 0 ||
      wide_argv == nullptr) {
    std::vector<std::string> args;  // the narrow ones are better than none
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  std::vector<std::string> args;
  for (int i = 1; i < wide_argc; ++i) args.push_back(windows::utf8_from_wide(wide_argv[i]));
  return args;
}

// A path typed on the command line names the file of exactly its characters, any of
// them, as every Windows program takes it; only the configuration's and the BBS's paths
// are code page 437.
std::string dos_path_from_argument(std::string_view argument) {
  note_host_text(argument);
  return std::string(argument);
}

bool lost_its_backslashes(std::string_view) { return false; }

}  // namespace host
