// The console of a real run on Windows: drawn into the console window when standard output
// (or else standard error) is one, and for a dialogue whose output goes elsewhere, once
// keys are read from the console, into the console's own screen (CONOUT$). Without a
// console (a nightly job, redirected output) nothing is drawn; the program's messages go
// out as they are.
#include <windows.h>

#include <io.h>

#include <optional>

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

}  // namespace

struct StdioConsole::Impl {
  Impl() {
    const int fd = drawing_fd();
    if (fd >= 0 || host::is_terminal(0)) session.emplace(0, fd >= 0 ? fd : 1, fd >= 0);
    if (fd >= 0) display.emplace(::GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
    keyboard.emplace(session ? &*session : nullptr);
    console = Console(display ? &*display : nullptr, &*keyboard);
    if (display) {
      console.set_attribute(display->initial_attribute());
    } else if (host::is_terminal(0)) {
      // The person typing must see the questions.
      keyboard->set_before_read([this] { show_on_console_screen(); });
    }
  }

  void show_on_console_screen() {
    if (display || screen_fd >= 0) return;
    screen_fd = host::open_controlling_terminal();
    if (screen_fd < 0) return;
    session->set_output(screen_fd, false);
    display.emplace(reinterpret_cast<HANDLE>(::_get_osfhandle(screen_fd)));
    console.set_display(&*display);
    // What the dialogue printed so far is owed to the new display.
    display->screen_changed(console);
    display->flush(console);
  }

  ~Impl() {
    if (display) display->finish();
    display.reset();
    if (screen_fd >= 0) ::_close(screen_fd);
  }

  // Destroyed in reverse: the console's modes are handed back last.
  int screen_fd = -1;
  std::optional<host::TerminalSession> session;
  std::optional<WindowsDisplay> display;
  std::optional<WindowsKeyboard> keyboard;
  Console console;
};

StdioConsole::StdioConsole() : impl_(std::make_unique<Impl>()) {}

StdioConsole::~StdioConsole() = default;

Console& StdioConsole::console() { return impl_->console; }

}  // namespace console
