#include "console/stdio_console.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/terminal.h"
#include "console/stdin_keyboard.h"
#include "console/terminal_display.h"

namespace console {

namespace {

// The screen is drawn only on a terminal that understands ANSI sequences; a dumb one, or
// a pipe, gets nothing but the program's messages.
bool can_draw() {
  if (!host::is_terminal(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour == nullptr || *no_colour == '\0';
}

}  // namespace

struct StdioConsole::Impl {
  Impl() {
    const bool draw = can_draw();
    if (draw || host::is_terminal(STDIN_FILENO)) session.emplace(STDIN_FILENO, STDOUT_FILENO, draw);
    if (draw) display.emplace(STDOUT_FILENO, colour_wanted(), *session);
    keyboard.emplace(STDIN_FILENO, session ? &*session : nullptr);
    console = Console(display ? &*display : nullptr, &*keyboard);
    if (display) keyboard->set_idle([this] { console.flush(); });
  }

  // Destroyed in reverse: the terminal is handed back last.
  std::optional<host::TerminalSession> session;
  std::optional<TerminalDisplay> display;
  std::optional<StdinKeyboard> keyboard;
  Console console;
};

StdioConsole::StdioConsole() : impl_(std::make_unique<Impl>()) {}

StdioConsole::~StdioConsole() {
  if (impl_->display) impl_->display->finish();
}

Console& StdioConsole::console() { return impl_->console; }

}  // namespace console
