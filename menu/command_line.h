// marbeck's command line: what the sysop asked for, read from the arguments alone.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace menu {

/// What the program does. `usage` is a command line without any argument, as marbeck has
/// always answered it; `help` and `version` answer an option.
enum class Action { usage, help, version, build };

/// A command line that makes sense. Paths are the arguments' bytes as given.
struct CommandLine {
  Action action = Action::usage;
  std::string data_path;                 // build: the argument that is no option
  std::optional<std::string> templates;  // --templates=FOLDER, else the current folder
  std::optional<std::string> output;     // --output=PATH, else FBLIST.ANS in the current folder
  bool check = false;                    // --check: look at everything a build needs, write nothing
  bool quiet = false;                    // --quiet: no warnings, only problems
  bool keep_going = false;               // --keep-going: an area whose .DIR does not open counts 0

  bool operator==(const CommandLine&) const = default;
};

/// Either a command line or the one line (no line end) that says what is wrong with it.
struct ParsedCommandLine {
  std::optional<CommandLine> command_line;
  std::string error;
};

/// Reads the arguments after the program name. Options may stand before or after the data
/// path, and "--" ends them. "--help", "-h" and "/?" ask for the help text, "--version" for
/// the version, each at once when it is reached. An unknown option, a value missing or given
/// twice, a second data path or none at all is an error naming the argument.
ParsedCommandLine parse_command_line(std::span<const std::string> args);

/// The help text for `--help`, with its final line end; its options are the table's.
std::string help_text();

}  // namespace menu
