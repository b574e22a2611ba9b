// VELDRIN: the file lister of a Renegade BBS.
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "host/command_line.h"
#include "host/ending.h"
#include "host/outcome.h"
#include "host/standard_streams.h"
#include "host/writer.h"
#include "lister/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = host::program_arguments(argc, argv);
  host::Outcome outcome;
  {
    console::StdioConsole console;
    outcome = lister::run(args, console.console());
  }
  // The message goes out after the console has given the terminal back, so it stands below
  // the last screen as plain text. One that cannot be written changes nothing: the exit
  // code tells the same.
  host::Writer out = host::Writer::standard_output();
  out.write(outcome.message);
  out.finish();
  host::write_diagnostics(outcome.diagnostics, outcome.message);
  if (outcome.quit) host::raise_quit();
  return outcome.exit_code;
}
