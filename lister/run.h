// The lister's entry: the command line, one run over the configured areas, and the
// messages and exit codes with which it ends.
#pragma once

#include <span>
#include <string>

#include "lister/console.h"

namespace lister {

/// How the program ends: the exit code and the bytes to write on standard output once the
/// console has given the terminal back (no line end is added).
struct Outcome {
  int exit_code = 0;
  std::string message;
};

/// The program's title, as the usage text and the run's first screen line show it.
inline constexpr std::string_view kBanner = "Veldrin v1.1";

/// Runs the lister for the arguments after the program name. No argument gives the usage
/// text; "/C" in either case the configuration dialogue; anything else names the
/// configuration file of a run, which writes the listing and shows its progress on `console`.
Outcome run(std::span<const std::string> args, Console& console);

}  // namespace lister
