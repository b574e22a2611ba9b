/*
 * Turns a parsed command line into an outcome: a mistyped line, usage, help and version are
 * answered at once, and only a build or check goes on to the walk.
 */
#include "menu/run.h"

#include "menu/command_line.h"
#include "menu/places.h"
#include "menu/walk.h"

namespace menu {
namespace {

// A nightly job whose line lost its argument, or was mistyped, must notice.
constexpr int kUsageExitCode = 1;

}  // namespace

host::Outcome run(const std::vector<std::string>& args, host::FileSystem& fs) {
  const ParsedCommandLine parsed = parse_command_line(args);
  if (!parsed.command_line) {
    // The message stays empty, so a mistyped line shows only on standard error.
    host::Outcome out{kUsageExitCode, {}};
    out.diagnostics.push_back(parsed.error);
    return out;
  }
  const CommandLine& line = *parsed.command_line;
  switch (line.action) {
    case Action::usage: return {kUsageExitCode, usage_complaint()};
    case Action::help: return {0, help_text()};
    case Action::version: return {0, "marbeck " PROJECT_VERSION_TEXT "\n"};
    // A check comes this way too: line.check, not the action, picks the mode below.
    case Action::build: break;
  }
  return walk(Places::of(line), line.check ? Mode::check : Mode::build, {line.quiet, line.keep_going}, fs);
}

}  // namespace menu
