// The console of a real run: drawn on standard output when that is a terminal that can show
// it, keys from standard input.
#pragma once

#include <memory>

#include "console/console.h"

namespace console {

/// Owns the terminal while it lives: on destruction (and on SIGINT or SIGTERM) the last
/// screen is drawn, the cursor is left visible below the output, and terminal modes are
/// restored, so that what is written to standard output next appears after the screen.
class StdioConsole {
 public:
  StdioConsole();
  ~StdioConsole();
  StdioConsole(const StdioConsole&) = delete;
  StdioConsole& operator=(const StdioConsole&) = delete;

  Console& console();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace console
