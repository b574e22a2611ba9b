// VELDRIN: the file lister of a Renegade BBS.
#include <string>
#include <vector>

#include "host/writer.h"
#include "lister/run.h"
#include "console/stdio_console.h"

namespace {

// Messages go out after the console has given the terminal back, so they stand below the
// last screen as plain text.
// A message that cannot be written changes nothing: the exit code tells the same.
void write_message(const std::string& message) {
  host::Writer out = host::Writer::standard_output();
  out.write(message);
  out.finish();
}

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
