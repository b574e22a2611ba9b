#include "menu/command_line.h"

#include <array>
#include <string_view>

#include "host/command_line.h"
#include "host/diagnostic.h"

namespace menu {
namespace {

/// One entry of the command line's table, which the help prints too. A value option takes
/// "=VALUE" into its field, a switch sets its flag, an answer ends the reading at once with
/// its action, and the end of the options makes every later argument the data path.
struct Option {
  enum class Kind { value, flag, answer, end_of_options };
  std::array<std::string_view, 3> names;  // the first is the option's own; the others mean the same
  Kind kind;
  std::string_view value_name = {};  // value: the help's word for it
  std::optional<std::string> CommandLine::*value = nullptr;
  bool CommandLine::*flag = nullptr;
  Action action = Action::build;
  std::string_view help = {};  // each '\n' starts a line of its own under the first
};

constexpr Option kOptions[] = {
    {{"--templates"}, Option::Kind::value, "FOLDER", &CommandLine::templates, nullptr, Action::build,
     "the folder of HEADER.ANS, MIDDLE.ANS and FOOTER.ANS\n(default: the current folder)"},
    {{"--output"}, Option::Kind::value, "PATH", &CommandLine::output, nullptr, Action::build,
     "the menu to write\n(default: FBLIST.ANS in the current folder)"},
    {{"--check"}, Option::Kind::flag, {}, nullptr, &CommandLine::check, Action::build,
     "check FBASES.DAT, the templates, every area's .DIR\nfile and the menu's place; write and change nothing;\n"
     "tell every problem, the one that stops a build first"},
    {{"--keep-going"}, Option::Kind::flag, {}, nullptr, &CommandLine::keep_going, Action::build,
     "an area whose .DIR file does not open stays in the\nmenu with a count of 0, named on standard error;\n"
     "exit code 3"},
    {{"--quiet"}, Option::Kind::flag, {}, nullptr, &CommandLine::quiet, Action::build,
     "no warnings (a template left out), only problems"},
    {{"--help", "-h", "/?"}, Option::Kind::answer, {}, nullptr, nullptr, Action::help, "show this help"},
    {{"--version"}, Option::Kind::answer, {}, nullptr, nullptr, Action::version, "show the version"},
    {{"--"}, Option::Kind::end_of_options, {}, nullptr, nullptr, Action::build,
     "end of the options: the next argument is DATAPATH"},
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

// "/?" is the one option that starts like a path; a lone "-" is a path too.
bool is_option(std::string_view arg) { return (arg.size() > 1 && arg[0] == '-') || arg == "/?"; }

ParsedCommandLine error(const std::string& what) {
  return {std::nullopt, "marbeck: " + what + "; see 'marbeck --help'"};
}

const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    for (const std::string_view alias : option.names) {
      if (!alias.empty() && alias == name) return &option;
    }
  }
  return nullptr;
}

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  if (args.empty()) return {line, {}};
  line.action = Action::build;
  bool options_ended = false;
  bool operand_seen = false;
  for (const std::string& arg : args) {
    if (options_ended || !is_option(arg)) {
      if (operand_seen) return error(host::quoted(arg) + " is a second data path");
      operand_seen = true;
      line.data_path = arg;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const Option* option = find_option(name);
    if (option == nullptr) return error("unknown option " + host::quoted(arg));
    if (option->kind != Option::Kind::value && equals != std::string::npos) {
      return error("option " + host::quoted(name) + " takes no value");
    }
    switch (option->kind) {
      case Option::Kind::end_of_options:
        options_ended = true;
        break;
      case Option::Kind::answer: {
        // Nothing else happens, so nothing else of the line is kept.
        CommandLine answer;
        answer.action = option->action;
        return {answer, {}};
      }
      case Option::Kind::flag: {
        bool& flag = line.*(option->flag);
        if (flag) return error(host::quoted(arg) + " is given twice");
        flag = true;
        break;
      }
      case Option::Kind::value: {
        if (equals == std::string::npos || equals + 1 == arg.size()) {
          return error("option " + host::quoted(name) + " needs a value: " + std::string(name) + "=" +
                       std::string(option->value_name));
        }
        std::optional<std::string>& field = line.*(option->value);
        if (field) return error(host::quoted(arg) + ": " + std::string(name) + " is given twice");
        field = arg.substr(equals + 1);
        // Unquoted, C:\BBS\MENU reaches a Unix program as C:BBSMENU: the menu would go
        // elsewhere without a word.
        if (host::lost_its_backslashes(*field)) {
          return error(host::quoted(arg) + ": " + std::string(host::kLostBackslashesHint));
        }
        break;
      }
    }
  }
  if (!operand_seen) return error("no data path named");
  return {line, {}};
}

std::string help_text() {
  std::string out(kHelpStart);
  for (const Option& option : kOptions) {
    std::string names = "  ";
    for (const std::string_view alias : option.names) {
      if (alias.empty()) continue;
      if (names.size() > 2) names += ", ";
      names += alias;
    }
    if (option.kind == Option::Kind::value) {
      names += '=';
      names += option.value_name;
    }
    names.resize(kHelpColumn, ' ');
    out += names;
    for (const char c : option.help) {
      out.push_back(c);
      if (c == '\n') out.append(kHelpColumn, ' ');
    }
    out.push_back('\n');
  }
  out += kHelpEnd;
  return out;
}

}  // namespace menu
