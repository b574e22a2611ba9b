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

// A window narrower than the screen would cut every row, and with it the counter and the
// questions' "(Y/N)?": it gets the plain lines too, which the terminal wraps. Decided once,
// at the start: a window resized later keeps its kind of console, so a frame is never
// followed by lines nor lines by a frame.
bool narrow_terminal(int fd) {
  const auto size = host::window_size(fd);
  return size && size->columns < kColumns;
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
  Impl() : Impl(screen_fd(), host::is_terminal(STDIN_FILENO)) {}

  // Without a screen terminal the questions go to the controlling terminal, which is
  // normally the keyboard's: its width counts then.
  Impl(int fd, bool keyboard_on_terminal)
      : plain(plain_terminal() || narrow_terminal(fd >= 0 ? fd : STDIN_FILENO)) {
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
