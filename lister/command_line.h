// veldrin's command line: what the sysop asked for, read from the arguments alone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lister {

/// The exit code of a run that put every output in place with areas left out (--keep-going).
inline constexpr int kAreasLeftOutExitCode = 3;

/// A file first seen less than this many days before the run is new (--new-days).
inline constexpr int kDefaultNewDays = 7;
inline constexpr int kMostNewDays = 3650;

/// The page title when the command line names none.
inline constexpr std::string_view kDefaultTitle = "File listing";

/// What the program does. `usage` is a command line without any argument, as veldrin has
/// always answered it; `help` and `version` answer an option.
enum class Action { usage, help, version, configure, list };

/// A command line that makes sense. Paths and the title are the arguments' bytes as given.
struct CommandLine {
  Action action = Action::usage;
  std::string config_path;  // list: the first argument that is no option
  std::optional<std::string> json_path;
  std::optional<std::string> html_path;
  std::optional<std::string> html_pages_path;  // a folder
  std::optional<std::string> utf8_path;
  std::optional<std::string> title;
  std::optional<std::string> state_path;  // --state: when each file was first seen
  std::optional<std::string> new_path;    // --new: NEWFILES
  std::optional<std::string> atom_path;   // --atom: the feed of the new files
  std::optional<std::string> bulletin_path;  // --bulletin: the new files as the BBS's ANSI bulletin
  std::optional<std::string> site;        // --site: the page's address, for the feed's links
  std::optional<std::string> download;    // --download: the URL template of the page's file links
  std::optional<std::string> new_days_text;  // --new-days as given
  int new_days = kDefaultNewDays;            // and as a number
  bool check = false;  // --check: look at everything the run needs, write nothing
  bool quiet = false;  // --quiet: no warnings, only failures
  bool keep_going = false;  // --keep-going: an area that cannot be read is left out

  bool operator==(const CommandLine&) const = default;
};

/// Either a command line or the one line (no line end) that says what is wrong with it.
struct ParsedCommandLine {
  std::optional<CommandLine> command_line;
  std::string error;
};

/// Reads the arguments after the program name. Options may stand before or after the
/// configuration file, and "--" ends them. As before options existed, only the first
/// argument that is no option counts: "/C" or "/c" there starts the dialogue, anything
/// else names the configuration file, and the arguments after it are ignored. "--help",
/// "-h" and "/?" ask for the help text, "--version" for the version, each at once when
/// it is reached. An unknown option, a value missing or given twice, or an export asked
/// of the dialogue is an error naming the argument.
ParsedCommandLine parse_command_line(std::span<const std::string> args);

/// The help text for `--help`, with its final line end.
std::string_view help_text();

}  // namespace lister
