// The console of a real run on Windows: drawn into the console window when standard output
// (or else standard error) is one, and for a dialogue whose output goes elsewhere, once
// keys are read from the console, into the console's own screen (CONOUT$); written there
// as plain lines when the window is narrower than the screen. Without a console (a
// nightly job, redirected output) nothing is drawn; the program's messages go out as they
// are.
#include <windows.h>

#include <io.h>

#include <optional>

#include "console/plain_display.h"
#include "console/stdio_console.h"
#include "console/windows_console.h"
#include "host/terminal.h"

namespace console {

namespace {

// The descriptor of the console to draw on, or -1. Decided by the console mode alone: a
// redirected output has none, while GetFileType calls NUL a character device too.
int drawing_fd() {
  if (host::is_terminal(1)) return 1;
  if (host::is_terminal(2)) return 2;
  return -1;
}

// A console window narrower than the screen would cut every row, and with it the
// counter and the questions' "(Y/N)?": it gets the screen as plain lines, which the
// console wraps. Decided once, when the console is first drawn on: a window resized
// later keeps its kind.
bool narrow_console(int fd) {
  const auto size = host::window_size(fd);
  return size && size->columns < kColumns;
}

}  // namespace

struct StdioConsole::Impl {
  Impl() {
    const int fd = drawing_fd();
    if (fd >= 0 || host::is_terminal(0)) session.emplace(0, fd >= 0 ? fd : 1, fd >= 0);
    keyboard.emplace(session ? &*session : nullptr);
    console = Console(nullptr, &*keyboard);
    if (fd >= 0) {
      show_on(fd, ::GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
    } else if (host::is_terminal(0)) {
      // The person typing must see the questions.
      keyboard->set_before_read([this] { show_on_console_screen(); });
    }
  }

  void show_on(int fd, HANDLE handle) {
    if (narrow_console(fd)) {
      display = &plain_display.emplace(*session);
    } else {
      display = &windows_display.emplace(handle);
      console.set_attribute(windows_display->initial_attribute());
    }
    console.set_display(display);
  }

  void show_on_console_screen() {
    if (display != nullptr || screen_fd >= 0) return;
    screen_fd = host::open_controlling_terminal();
    if (screen_fd < 0) return;
    session->set_output(screen_fd, false);
    show_on(screen_fd, reinterpret_cast<HANDLE>(::_get_osfhandle(screen_fd)));
    // What the dialogue printed so far is owed to the new display.
    display->screen_changed(console);
    display->flush(console);
  }

  ~Impl() {
    if (windows_display) windows_display->finish();
    if (plain_display) plain_display->finish(console);
    windows_display.reset();
    plain_display.reset();
    if (screen_fd >= 0) ::_close(screen_fd);
  }

  // Destroyed in reverse: the console's modes are handed back last.
  int screen_fd = -1;
  std::optional<host::TerminalSession> session;
  std::optional<WindowsDisplay> windows_display;
  std::optional<PlainDisplay> plain_display;
  Display* display = nullptr;
  std::optional<WindowsKeyboard> keyboard;
  Console console;
};

StdioConsole::StdioConsole() : impl_(std::make_unique<Impl>()) {}

StdioConsole::~StdioConsole() = default;

Console& StdioConsole::console() { return impl_->console; }

}  // namespace console
