/*
 * Reads keys and lines from standard input, as console key events when there is a terminal session
 * and as plain bytes otherwise. Key events become codes in a short queue that feeds single keys
 * and the line editor alike; piped lines are gathered from a byte buffer and echoed. Both sources
 * share one flag that makes the end of input lasting.
 */
#include <windows.h>

#include "console/line_editor.h"
#include "console/pc_keys.h"
#include "console/windows_console.h"
#include "host/ending.h"

namespace console {

namespace {
// What the keyboard gives at the end of input: Ctrl-Z, neither Y nor N.
constexpr int kEndOfInputKey = 0x1A;
}  // namespace

WindowsKeyboard::WindowsKeyboard(host::TerminalSession* session)
    : session_(session != nullptr && host::is_terminal(0) ? session : nullptr) {}

int WindowsKeyboard::next_console_code() {
  // Raw mode starts with the first console read, not in the constructor; session_ must not be null
  // here.
  if (!raw_) raw_.emplace(*session_);
  for (;;) {
    if (queued_count_ > 0) {
      const int code = queued_[0];
      queued_[0] = queued_[1];
      --queued_count_;
      return code;
    }
    // A held key may come as one event with a count: two codes and a count of 3 are queued as a
    // pair three times.
    if (repeats_ > 0) {
      --repeats_;
      for (int i = 0; i < repeat_count_; ++i) queued_[i] = repeat_codes_[i];
      queued_count_ = repeat_count_;
      continue;
    }
    INPUT_RECORD record{};
    DWORD got = 0;
    if (at_end_ || !::ReadConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), &record, 1, &got) || got == 0) {
      at_end_ = true;
      return -1;
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const int n = pc_key_codes(key.wVirtualScanCode, static_cast<char32_t>(key.uChar.UnicodeChar), repeat_codes_);
    if (n == 0) continue;
    repeat_count_ = n;
    repeats_ = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
  }
}

int WindowsKeyboard::next_byte() {
  if (used_ == input_.size()) {
    if (at_end_) return -1;
    input_.clear();
    used_ = 0;
    char buffer[4096];
    DWORD got = 0;
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) || got == 0) {
      at_end_ = true;
      return -1;
    }
    input_.assign(buffer, got);
  }
  // The cast keeps byte 0xFF at 255, apart from the -1 that means the end.
  return static_cast<unsigned char>(input_[used_++]);
}

int WindowsKeyboard::read_key() {
  if (before_read_) before_read_();
  const int code = session_ != nullptr ? next_console_code() : next_byte();
  return code < 0 ? kEndOfInputKey : code;
}

TypedLine WindowsKeyboard::read_line(Console& console) {
  if (before_read_) before_read_();
  if (session_ == nullptr) return read_piped_line(console);
  // The scan code of a key read before is no part of the line.
  queued_count_ = 0;
  repeats_ = 0;
  return edit_line(console, [this] { return next_console_code(); });
}

TypedLine WindowsKeyboard::read_piped_line(Console& console) {
  // Text without a final newline is still returned, but marked end_of_input.
  TypedLine line{{}, LineEnd::end_of_input};
  for (int byte = next_byte(); byte >= 0; byte = next_byte()) {
    if (byte == '\n') {
      line.end = LineEnd::enter;
      break;
    }
    if (byte != '\r') line.text.push_back(static_cast<char>(byte));
  }
  // The answer shows on the screen as the sysop would have typed it, Enter included.
  console.print(line.text);
  if (line.end == LineEnd::enter) console.print("\r\n");
  return line;
}

}  // namespace console
