#include "host/program_end.h"

#include <string>
#include <vector>

#include "host/diagnostic.h"
#include "host/ending.h"
#include "host/output_file.h"
#include "host/standard_streams.h"
#include "host/writer.h"

namespace host {
namespace {

// 0, or the DOS error number of a failed write; `reason` then holds the host's.
int write_standard_output(std::string_view text, std::string& reason) {
  Writer out = Writer::standard_output();
  out.write(text);
  const int err = out.finish();
  if (err != 0) reason = out.failure().reason.empty() ? dos_error_text(err) : out.failure().reason;
  return err;
}

}  // namespace

void begin_program() {
  prepare_standard_streams();
  prepare_output_files();
}

int end_program(const Outcome& outcome, const ProgramEnd& how) {
  std::string reason;
  const int err = write_standard_output(outcome.message, reason);
  if (err == 0) {
    write_diagnostics(outcome.diagnostics, outcome.message);
    if (outcome.quit) raise_quit();
    return outcome.exit_code;
  }
  Outcome instead = how.unwritten(outcome, err);
  if (instead.exit_code == 0) instead.exit_code = 1;
  if (!instead.message.empty() && instead.message != outcome.message) {
    std::string ignored;
    write_standard_output(instead.message, ignored);
  }
  std::vector<std::string> lines = outcome.diagnostics;
  lines.push_back(program_line(how.program, "cannot write standard output: " + reason));
  // Nothing of the message arrived where it would run into these lines.
  write_diagnostics(lines, {});
  if (outcome.quit) raise_quit();
  return instead.exit_code;
}

}  // namespace host
