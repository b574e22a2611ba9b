// How a program ends: what its run hands back to main, which alone ends it.
#pragma once

#include <string>
#include <vector>

namespace host {

/// The exit code of a program stopped by Ctrl-C (or Ctrl-Break): at a typed answer of the
/// lister's dialogue, and anywhere in the menu builder's run.
inline constexpr int kInterruptExitCode = 255;

/// What an Outcome's message is, for the end of a program that cannot write it.
enum class Message {
  /// Help, usage, a failure's message, a complaint: one that is lost makes the program
  /// end as a failure of its own (see ProgramEnd).
  text,
  /// The menu builder's run-time error report: it tells a failure already, and its exit
  /// code is the failure's number, lost message or not.
  report,
};

/// The exit code, and the bytes to write on standard output once the console has given the
/// terminal back (no line end is added): a program's message, complaint or run-time error
/// report.
struct Outcome {
  int exit_code = 0;
  std::string message;
  /// Ctrl-\ at a typed answer: the program ends as SIGQUIT ends it, or with `exit_code`
  /// where that signal is ignored or the host has none.
  bool quit = false;
  /// Lines for standard error, each without its line end, in the order they arose: the
  /// warnings of a run that went on, and what failed with the host path it was on and the
  /// host's reason (or what is wrong with a command line). None after a clean success.
  std::vector<std::string> diagnostics = {};
  Message kind = Message::text;
};

}  // namespace host
