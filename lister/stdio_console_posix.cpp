/*
 * Ties a console to a keyboard that reads standard input.
 */
#include "lister/stdio_console.h"

#include <unistd.h>

#include "lister/stdin_keyboard.h"

namespace lister {

struct StdioConsole::Impl {
  // Declared before the console, which takes its address, so it is destroyed after it.
  StdinKeyboard keyboard{STDIN_FILENO};
  Console console{nullptr, &keyboard};
};

StdioConsole::StdioConsole() : impl_(std::make_unique<Impl>()) {}
StdioConsole::~StdioConsole() = default;
Console& StdioConsole::console() { return impl_->console; }

}  // namespace lister
