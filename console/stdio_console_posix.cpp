#include "console/stdio_console.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/terminal.h"
#include "console/plain_display.h"
#include "console/stdin_keyboard.h"
#include "console/terminal_display.h"

namespace console {

namespace {

// A terminal that understands no escape sequences gets the screen as plain lines.
bool plain_terminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour == nullptr || *no_colour == '\0';
}

// Standard output when that is a terminal, else standard error; never a file or a pipe,
// which get nothing but the program's messages.
int screen_fd() {
  if (host::is_terminal(STDOUT_FILENO)) return STDOUT_FILENO;
  if (host::is_terminal(STDERR_FILENO)) return STDERR_FILENO;
  return -1;
}

}  // namespace

struct StdioConsole::Impl {
  Impl() : plain(plain_terminal()) {
    const int fd = screen_fd();
    const bool keyboard_on_terminal = host::is_terminal(STDIN_FILENO);
    if (fd >= 0 || keyboard_on_terminal) session.emplace(STDIN_FILENO, -1, fd >= 0 && !plain);
    keyboard.emplace(STDIN_FILENO, session ? &*session : nullptr, plain);
    console = Console(nullptr, &*keyboard);
    if (fd >= 0) show_on(fd);
    if (fd < 0 && keyboard_on_terminal) {
      // Someone types the answers: the dialogue's questions go to the terminal they sit
      // at, once it asks. A run never asks, and writes nothing anywhere.
      keyboard->set_before_read([this] {
        if (display != nullptr) return;
        own_fd = host::open_controlling_terminal();
        if (own_fd < 0) return;
        show_on(own_fd);
        display->screen_changed(console);  // the questions so far
        console.flush();
      });
    }
  }

  ~Impl() {
    // The terminal is handed back last.
    keyboard.reset();
    terminal_display.reset();
    plain_display.reset();
    session.reset();
    if (own_fd >= 0) ::close(own_fd);
  }

  void show_on(int fd) {
    session->set_output(fd, !plain);
    if (plain) {
      display = &plain_display.emplace(*session);
    } else {
      display = &terminal_display.emplace(fd, colour_wanted(), *session);
    }
    console.set_display(display);
    keyboard->set_idle([this] { console.flush(); });
  }

  void finish() {
    if (terminal_display) terminal_display->finish();
    if (plain_display) plain_display->finish(console);
  }

  const bool plain;
  int own_fd = -1;
  std::optional<host::TerminalSession> session;
  std::optional<TerminalDisplay> terminal_display;
  std::optional<PlainDisplay> plain_display;
  Display* display = nullptr;
  std::optional<StdinKeyboard> keyboard;
  Console console;
};

StdioConsole::StdioConsole() : impl_(std::make_unique<Impl>()) {}

StdioConsole::~StdioConsole() { impl_->finish(); }

Console& StdioConsole::console() { return impl_->console; }

}  // namespace console
