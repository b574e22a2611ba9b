// The console of a real run: drawn on the terminal of standard output, else of standard
// error, else (once keys are read) the controlling terminal; keys from standard input.
#pragma once

#include <memory>

#include "console/console.h"

namespace console {

/// Owns the terminal while it lives: on destruction (and on every signal that ends the
/// program) the last screen is drawn, the cursor is left visible below the output, and
/// terminal modes are restored, so that what is written to standard output next appears
/// after the screen. A terminal with TERM=dumb, or without TERM, or narrower than the
/// screen when the console starts, gets the screen as plain lines of text instead, and
/// typed answers are edited by the terminal itself.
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
