// MARBECK: writes FBLIST.ANS, the BBS's menu of file areas, from the templates in the
// current folder (or those --templates and --output name). Usage: MARBECK <Renegade data path>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/ending.h"
#include "host/outcome.h"
#include "host/program_end.h"
#include "menu/run.h"

namespace {

// A run-time error report carries its number as the exit code already; any other message
// that could not be written becomes a failed operation of its own.
host::Outcome unwritten(const host::Outcome& outcome, int dos_error) {
  if (outcome.kind == host::Message::report) return outcome;
  return menu::runtime_error(dos_error, "write standard output");
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C stops the build where it stands. A run started with interrupts ignored (a
  // background job) keeps ignoring them.
  host::set_interrupt_exit_code(host::kInterruptExitCode);
  host::begin_program();
  const std::vector<std::string> args = host::program_arguments(argc, argv);
  return host::end_program(menu::run(args), {"marbeck", unwritten});
}
