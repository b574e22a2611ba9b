// VELDRIN: the file lister of a Renegade BBS.
#include <string>
#include <vector>

#include "lister/run.h"
#include "console/stdio_console.h"
#include "host/terminal.h"

namespace {

// Messages go out after the console has given the terminal back, so they stand below the
// last screen as plain text.
void write_message(const std::string& message) { host::write_all(1, message); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  lister::Outcome outcome;
  {
    console::StdioConsole console;
    outcome = lister::run(args, console.console());
  }
  write_message(outcome.message);
  return outcome.exit_code;
}
