// The console this process may be attached to, on Windows. A descriptor is a console when
// Windows gives its console mode; a file or pipe has none, whatever GetFileType says of
// character devices such as NUL.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/ending.h"
#include "host/terminal.h"
#include "host/windows_host.h"

namespace host {

namespace {

// The session's state, where the handler thread of host/ending can reach it.
HANDLE g_input = nullptr;  // the console input whose mode is ours to restore, else null
HANDLE g_output = nullptr;
DWORD g_original = 0;  // the input mode before the session
DWORD g_current = 0;
DWORD g_before_raw = 0;
std::atomic<bool> g_raw{false};  // read by the handler thread
bool g_active = false;
// A second handle on the console input for the handler thread: on the main thread's
// handle a write would wait for the read in progress to end.
HANDLE g_inject = INVALID_HANDLE_VALUE;

char g_exit[2][256];
std::size_t g_exit_length[2] = {0, 0};
std::atomic<int> g_exit_slot{0};

// What the session writes is UTF-8 text, as on a terminal. A console takes it as UTF-16:
// WriteFile would show the bytes in the console's own code page. A file or pipe gets the
// bytes. The text goes in pieces of a fixed buffer, so the handler thread needs no heap;
// a piece never ends inside a character.
bool write_text(HANDLE out, const char* bytes, std::size_t length) {
  DWORD mode = 0;
  const bool console = ::GetConsoleMode(out, &mode) != 0;
  while (length > 0) {
    std::size_t piece = std::min<std::size_t>(length, 1024);
    while (piece < length && piece > 0 && (static_cast<unsigned char>(bytes[piece]) & 0xC0) == 0x80) --piece;
    if (piece == 0) piece = std::min<std::size_t>(length, 1024);
    if (console) {
      wchar_t wide[1024];
      const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(piece), wide, 1024);
      DWORD done = 0;
      if (n <= 0 || !::WriteConsoleW(out, wide, static_cast<DWORD>(n), &done, nullptr)) return false;
    } else {
      for (std::size_t at = 0; at < piece;) {
        DWORD done = 0;
        if (!::WriteFile(out, bytes + at, static_cast<DWORD>(piece - at), &done, nullptr) || done == 0) return false;
        at += done;
      }
    }
    bytes += piece;
    length -= piece;
  }
  return true;
}

void write_raw(const char* bytes, std::size_t length) {
  if (g_output != nullptr) write_text(g_output, bytes, length);
}

// With processed input off Windows puts Ctrl-C into the input as a key. Wine on a
// terminal still raises it as an event (the terminal's own Ctrl-C), and Ctrl-Break is one
// everywhere; this handler, last installed and so asked first, turns either into the key
// 3, which a question takes as "not yes" and a typed answer as the way out.
BOOL WINAPI ctrl_c_as_key(DWORD event) {
  if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || !g_raw || g_inject == INVALID_HANDLE_VALUE) return FALSE;
  INPUT_RECORD key[2]{};
  for (int i = 0; i < 2; ++i) {
    key[i].EventType = KEY_EVENT;
    key[i].Event.KeyEvent.bKeyDown = i == 0;
    key[i].Event.KeyEvent.wRepeatCount = 1;
    key[i].Event.KeyEvent.wVirtualKeyCode = 'C';
    key[i].Event.KeyEvent.wVirtualScanCode = 0x2E;
    key[i].Event.KeyEvent.uChar.UnicodeChar = 3;
    key[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  }
  DWORD written = 0;
  return ::WriteConsoleInputW(g_inject, key, 2, &written);
}

void put_back_terminal() {
  if (g_input != nullptr) ::SetConsoleMode(g_input, g_original);
  const int slot = g_exit_slot.load();
  write_raw(g_exit[slot], g_exit_length[slot]);
}

}  // namespace

int open_controlling_terminal() {
  // The console's screen, whatever standard output and error were redirected to.
  const HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD mode = 0;
  const int fd = ::GetConsoleMode(h, &mode) ? ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY) : -1;
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

bool is_terminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(windows::handle_of(fd), &mode) != 0;
}

std::optional<WindowSize> window_size(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(windows::handle_of(fd), &info)) return std::nullopt;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return std::nullopt;
  return WindowSize{columns, rows};
}

std::chrono::milliseconds frame_time() { return std::chrono::milliseconds(::GetTickCount64()); }

bool wait_for_input(int fd, int milliseconds) {
  const HANDLE h = windows::handle_of(fd);
  DWORD mode = 0;
  if (::GetConsoleMode(h, &mode)) return ::WaitForSingleObject(h, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
  if (::GetFileType(h) != FILE_TYPE_PIPE) return true;  // a file is always ready
  // A pipe cannot be waited on; look into it until something (or its end) is there.
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(10);
  }
}

TerminalSession::TerminalSession(int input_fd, int output_fd, bool quiet_input) {
  if (g_active) return;
  g_active = true;
  owner_ = true;
  g_output = output_fd >= 0 ? windows::handle_of(output_fd) : nullptr;
  g_exit_length[0] = g_exit_length[1] = 0;
  g_exit_slot = 0;
  const HANDLE input = windows::handle_of(input_fd);
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode)) {
    g_original = g_current = mode;
    g_input = input;
    if (quiet_input) {
      // Keys typed ahead stay unechoed and wait as keys; Ctrl-C still stops a run.
      const DWORD quiet = mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT);
      if (::SetConsoleMode(input, quiet)) g_current = quiet;
    }
  }
  add_ending_action(put_back_terminal);
}

TerminalSession::~TerminalSession() {
  if (!owner_) return;
  remove_ending_action(put_back_terminal);
  put_back_terminal();
  g_input = nullptr;
  g_output = nullptr;
  g_active = false;
}

void TerminalSession::set_output(int fd, bool) {
  if (owner_) g_output = fd >= 0 ? windows::handle_of(fd) : nullptr;
}

// Windows has no background process groups: a console program always has its console.
bool TerminalSession::claim() { return owner_; }

bool TerminalSession::write(std::string_view bytes) {
  if (!owner_ || g_output == nullptr) return false;
  return write_text(g_output, bytes.data(), bytes.size());
}

bool TerminalSession::stop_for_input() { return false; }

bool TerminalSession::take_resume_notice() { return false; }

void TerminalSession::set_exit_output(std::string_view bytes) {
  if (!owner_) return;
  const int next = 1 - g_exit_slot.load();
  const std::size_t length = std::min(bytes.size(), sizeof g_exit[0]);
  std::memcpy(g_exit[next], bytes.data(), length);
  g_exit_length[next] = length;
  g_exit_slot.store(next);
}

// A change of the console's size arrives as an input event, which the keyboard sees.
bool TerminalSession::take_redraw_request() { return false; }

TerminalSession::RawInput::RawInput(TerminalSession& session) : session_(session) {
  if (!session_.owner_ || g_input == nullptr || g_raw) return;
  // No processed input: Ctrl-C arrives as the key 3, as at a Y/N question it must.
  const DWORD raw = g_current & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (!::SetConsoleMode(g_input, raw)) return;
  g_before_raw = g_current;
  g_current = raw;
  g_raw = true;
  entered_ = true;
  if (g_inject == INVALID_HANDLE_VALUE) {
    g_inject = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  }
  ::SetConsoleCtrlHandler(ctrl_c_as_key, TRUE);
}

TerminalSession::RawInput::~RawInput() {
  if (!entered_) return;
  ::SetConsoleCtrlHandler(ctrl_c_as_key, FALSE);
  g_current = g_before_raw;
  ::SetConsoleMode(g_input, g_current);
  g_raw = false;
}

}  // namespace host
