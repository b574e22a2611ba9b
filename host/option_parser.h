// The options of a command line as both programs read them: a table of rows, each an
// option with its names, its kind, where its value goes and its lines of help, read into
// the program's own command line. The help text is made from the same table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/command_line.h"
#include "host/diagnostic.h"

namespace host::options {

/// What an option is: a value ("--title=TEXT"), a path, whose value is looked at for the
/// shape a shell leaves of an unquoted DOS path; a switch; an answer, which ends the reading
/// at once with an action of the program's (help, version); or the end of the options.
enum class Kind { value, path, flag, answer, end_of_options };

/// One row of a program's table, `Line` being its command line.
template <class Line>
struct Option {
  std::string_view name;  // "--json"
  Kind kind;
  std::string_view help;  // its lines, each ended by "\n"; empty: not in the help
  std::string_view value_name = {};                   // a value's word in the help: "PATH"
  std::optional<std::string> Line::*value = nullptr;  // where a value goes
  bool Line::*flag = nullptr;                         // what a switch sets
  int answer = 0;                                     // an answer's action, the program's own
  std::array<std::string_view, 2> aliases = {};       // other names of the same: "-h", "/?"
  bool run_only = false;  // about the run alone, which the program's other modes refuse
  // What is wrong with a value (it is not UTF-8, say), or nothing.
  std::optional<std::string> (*check)(std::string_view value) = nullptr;
};

/// How the reading ended: with an answer, with what is wrong with the line (one line, the
/// program's name and the pointer to the help still to be put around it), or with `line`
/// filled in.
struct Reading {
  std::optional<int> answer;
  std::string error;
  std::optional<std::string> first_run_only;  // the first option given that is about the run alone
};

/// "/?" is the one option that starts like a path; a lone "-" is a path too.
inline bool is_option(std::string_view arg) { return (arg.size() > 1 && arg[0] == '-') || arg == "/?"; }

/// Reads `args` into `line` by `table`; every argument that is no option (and every one
/// after the end of the options) goes to `operand`, which says what is wrong with it, if
/// anything.
template <class Line>
Reading read(std::span<const std::string> args, std::span<const Option<Line>> table, Line& line,
             const std::function<std::string(const std::string& arg, bool options_ended)>& operand) {
  Reading reading;
  bool options_ended = false;
  const auto fail = [&](std::string what) {
    reading.error = std::move(what);
    return reading;
  };
  for (const std::string& arg : args) {
    if (options_ended || !is_option(arg)) {
      if (std::string wrong = operand(arg, options_ended); !wrong.empty()) return fail(std::move(wrong));
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const auto row = std::find_if(table.begin(), table.end(), [&](const Option<Line>& option) {
      return option.name == name || std::find(option.aliases.begin(), option.aliases.end(), name) != option.aliases.end();
    });
    if (row == table.end()) return fail("unknown option " + quoted(arg));
    const Option<Line>& option = *row;
    const bool takes_value = option.kind == Kind::value || option.kind == Kind::path;
    if (!takes_value && equals != std::string::npos) return fail("option " + quoted(name) + " takes no value");
    switch (option.kind) {
      case Kind::end_of_options:
        options_ended = true;
        continue;
      case Kind::answer:
        // Nothing else happens, so nothing else of the line is kept.
        line = Line{};
        reading.answer = option.answer;
        return reading;
      case Kind::flag: {
        bool& flag = line.*(option.flag);
        if (flag) return fail(quoted(arg) + " is given twice");
        flag = true;
        break;
      }
      case Kind::value:
      case Kind::path: {
        if (equals == std::string::npos || equals + 1 == arg.size()) {
          return fail("option " + quoted(name) + " needs a value: " + std::string(name) + "=" +
                      std::string(option.value_name));
        }
        std::optional<std::string>& field = line.*(option.value);
        if (field) return fail(quoted(arg) + ": " + std::string(name) + " is given twice");
        field = arg.substr(equals + 1);
        // Unquoted, C:\WWW\files.html reaches a Unix program as C:WWWfiles.html: written
        // there, it would leave the real file stale without a word.
        if (option.kind == Kind::path && lost_its_backslashes(*field)) {
          return fail(quoted(arg) + ": " + std::string(kLostBackslashesHint));
        }
        if (option.check != nullptr) {
          if (std::optional<std::string> wrong = option.check(*field)) return fail(quoted(arg) + ": " + *wrong);
        }
        break;
      }
    }
    if (option.run_only && !reading.first_run_only) reading.first_run_only = arg;
  }
  return reading;
}

/// The options' lines of the help: each row's names ("--help, -h, /?", "--json=PATH") and
/// its first line of help from `column` on (two blanks after names that reach it), its
/// other lines under that.
template <class Line>
std::string help_lines(std::span<const Option<Line>> table, std::size_t column) {
  std::string text;
  for (const Option<Line>& option : table) {
    if (option.help.empty()) continue;
    std::string left = "  ";
    left += option.name;
    for (const std::string_view alias : option.aliases) {
      if (alias.empty()) continue;
      left += ", ";
      left += alias;
    }
    if (option.kind == Kind::value || option.kind == Kind::path) {
      left += '=';
      left += option.value_name;
    }
    left.resize(std::max(left.size() + 2, column), ' ');
    std::string_view help = option.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      text += left;
      text += help.substr(0, end + 1);
      left.assign(column, ' ');
    }
  }
  return text;
}

}  // namespace host::options
