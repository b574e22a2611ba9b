// MARBECK: writes FBLIST.ANS, the BBS's menu of file areas, from the templates in the
// current folder. Usage: MARBECK <Renegade data path>
#include <span>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/diagnostic.h"
#include "host/ending.h"
#include "host/outcome.h"
#include "host/standard_streams.h"
#include "host/writer.h"
#include "menu/failure.h"
#include "menu/run.h"

namespace {

// 0, or the DOS error number of a failed write.
int write_standard_output(const std::string& text) {
  host::Writer out = host::Writer::standard_output();
  out.write(text);
  return out.finish();
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C stops the build where it stands. A run started with interrupts ignored (a
  // background job) keeps ignoring them.
  host::set_interrupt_exit_code(host::kInterruptExitCode);
  // Complaints go out byte for byte; a closed standard output is a failed write to report,
  // not a reason to die silently.
  host::prepare_standard_streams();

  const std::vector<std::string> args = host::program_arguments(argc, argv);
  const host::Outcome outcome = menu::run(args);
  const int err = write_standard_output(outcome.message);
  host::write_diagnostics(outcome.diagnostics, outcome.message);
  // A run-time error report carries its number as the exit code already; a complaint that
  // could not be written becomes a failed operation of its own.
  if (err == 0 || !menu::is_complaint(outcome)) return outcome.exit_code;
  const host::Outcome failed = menu::runtime_error(err, "write standard output");
  write_standard_output(failed.message);
  const std::string diagnostic = menu::program_line("cannot write standard output: " + host::dos_error_text(err));
  host::write_diagnostics(std::span(&diagnostic, 1), failed.message);
  return failed.exit_code;
}
