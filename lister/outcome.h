// How the lister ends: what its run and its dialogue hand back to main.
#pragma once

#include <string>

namespace lister {

/// How the program ends: the exit code and the bytes to write on standard output once the
/// console has given the terminal back (no line end is added).
struct Outcome {
  int exit_code = 0;
  std::string message;
};

}  // namespace lister
