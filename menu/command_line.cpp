/*
 * Turns marbeck's arguments into a CommandLine or a one-line error, and puts together the help
 * text. One option table drives both: the reader stores values through its member pointers, and
 * the help lines are made from the same rows. Arguments that are no option come back through a
 * callback, which keeps the data path. Nothing here touches a file, so a path that does not exist
 * still parses.
 */
#include "menu/command_line.h"

#include <string_view>

#include "host/diagnostic.h"
#include "host/option_parser.h"

namespace menu {
namespace {

using host::options::Kind;
using Option = host::options::Option<CommandLine>;

// A row's kind goes with the field it fills: a path row points at an optional string, a flag row
// at a bool, and an answer row holds an Action as an int, which parse_command_line casts back.
constexpr Option kOptions[] = {
    {.name = "--templates", .kind = Kind::path,
     .help = "the folder of HEADER.ANS, MIDDLE.ANS and FOOTER.ANS\n(default: the current folder)\n",
     .value_name = "FOLDER", .value = &CommandLine::templates},
    {.name = "--output", .kind = Kind::path, .help = "the menu to write\n(default: FBLIST.ANS in the current folder)\n",
     .value_name = "PATH", .value = &CommandLine::output},
    {.name = "--check", .kind = Kind::flag,
     .help = "check FBASES.DAT, the templates, every area's .DIR\nfile and the menu's place; write and change nothing;\n"
             "tell every problem, the one that stops a build first\n",
     .flag = &CommandLine::check},
    {.name = "--keep-going", .kind = Kind::flag,
     .help = "an area whose .DIR file does not open stays in the\nmenu with a count of 0, named on standard error;\n"
             "exit code 3\n",
     .flag = &CommandLine::keep_going},
    {.name = "--quiet", .kind = Kind::flag, .help = "no warnings (a template left out), only problems\n",
     .flag = &CommandLine::quiet},
    {.name = "--help", .kind = Kind::answer, .help = "show this help\n", .answer = static_cast<int>(Action::help),
     .aliases = {"-h", "/?"}},
    {.name = "--version", .kind = Kind::answer, .help = "show the version\n", .answer = static_cast<int>(Action::version)},
    {.name = "--", .kind = Kind::end_of_options, .help = "end of the options: the next argument is DATAPATH\n"},
};

constexpr std::string_view kHelpStart =
    "Usage: marbeck [OPTIONS] DATAPATH\n"
    "Writes FBLIST.ANS in the current folder from the templates there: HEADER.ANS,\n"
    "then MIDDLE.ANS once for every file area of the BBS whose data folder is\n"
    "DATAPATH (%1 the area's name, %2 the number of records in its .DIR file),\n"
    "then FOOTER.ANS. For example:\n"
    "  marbeck 'C:\\BBS\\DATA'\n"
    "FBLIST.ANS is replaced only when the build succeeds.\n"
    "\n"
    "Options, before or after DATAPATH:\n";

// This text and kHelpStart are fixed, so a change to exit codes or defaults must be made here by
// hand; only the option lines follow the table.
constexpr std::string_view kHelpEnd =
    "\n"
    "A failure is told on standard output as always, and on standard error with\n"
    "the path that was tried and the reason.\n"
    "\n"
    "Exit codes: 0 FBLIST.ANS written (--check: a build would start cleanly); 1 no\n"
    "data path given, a mistyped command line, FBASES.DAT or MIDDLE.ANS not found,\n"
    "or a problem --check found; 2 to 254 a run-time error, its number; 3 also\n"
    "FBLIST.ANS written with --keep-going, an area counted 0; 255 Ctrl-C.\n";

// Where the options' help begins on its line.
constexpr std::size_t kHelpColumn = 22;

// The empty command_line marks the failure.
ParsedCommandLine error(const std::string& what) {
  return {std::nullopt, "marbeck: " + what + "; see 'marbeck --help'"};
}

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  // This must come before the operand check, or a bare "marbeck" would end as "no data path named"
  // instead of Action::usage.
  if (args.empty()) return {line, {}};
  line.action = Action::build;
  bool operand_seen = false;
  // An empty return accepts the argument. For "A B", A is stored and B is refused. The flag, not
  // data_path, marks the first one, so an empty path counts too.
  const auto operand = [&](const std::string& arg, bool) {
    if (operand_seen) return host::quoted(arg) + " is a second data path";
    operand_seen = true;
    line.data_path = arg;
    return std::string();
  };
  const host::options::Reading reading = host::options::read<CommandLine>(args, kOptions, line, operand);
  // Tested before the missing path, so "--help" alone succeeds. The fresh CommandLine drops
  // whatever options or path were read earlier.
  if (reading.answer) {
    CommandLine answer;
    answer.action = static_cast<Action>(*reading.answer);
    return {answer, {}};
  }
  if (!reading.error.empty()) return error(reading.error);
  // Reached by "--quiet" alone, for example.
  if (!operand_seen) return error("no data path named");
  return {line, {}};
}

std::string help_text() {
  return std::string(kHelpStart) + host::options::help_lines<CommandLine>(kOptions, kHelpColumn) + std::string(kHelpEnd);
}

}  // namespace menu
