// VELDRIN: the file lister of a Renegade BBS.
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "host/command_line.h"
#include "host/outcome.h"
#include "host/program_end.h"
#include "lister/run.h"

namespace {

// A message that cannot be written makes a failure of any run, --help's and --version's too:
// a script that reads them must not take nothing for an answer.
host::Outcome unwritten(const host::Outcome& outcome, int /*dos_error*/) {
  return {outcome.exit_code != 0 ? outcome.exit_code : 1, {}};
}

}  // namespace

int main(int argc, char** argv) {
  host::begin_program();
  const std::vector<std::string> args = host::program_arguments(argc, argv);
  host::Outcome outcome;
  {
    console::StdioConsole console;
    outcome = lister::run(args, console.console());
  }
  // The message goes out after the console has given the terminal back, so it stands below
  // the last screen as plain text.
  return host::end_program(outcome, {"veldrin", unwritten});
}
