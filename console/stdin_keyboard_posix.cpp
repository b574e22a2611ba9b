#include "console/stdin_keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "console/key_decoder.h"
#include "console/line_editor.h"

namespace console {

namespace {
// What the keyboard gives at the end of input: Ctrl-Z, neither Y nor N.
constexpr int kEndOfInputKey = 0x1A;
}  // namespace

StdinKeyboard::StdinKeyboard(int fd, host::TerminalSession* session)
    : fd_(fd), session_(session != nullptr && host::is_terminal(fd) ? session : nullptr) {}

bool StdinKeyboard::fill() {
  if (at_end_) return false;
  if (used_ == input_.size()) {
    input_.clear();
    used_ = 0;
  }
  if (session_ != nullptr && idle_) {
    while (!host::wait_for_input(fd_, kIdleMilliseconds)) idle_();
  }
  char buffer[4096];
  ssize_t got;
  do {
    got = ::read(fd_, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    at_end_ = true;
    return false;
  }
  input_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

int StdinKeyboard::next_byte() {
  if (used_ == input_.size() && !fill()) return -1;
  return static_cast<unsigned char>(input_[used_++]);
}

int StdinKeyboard::next_terminal_code() {
  if (queued_scan_code_ >= 0) {
    const int code = queued_scan_code_;
    queued_scan_code_ = -1;
    return code;
  }
  for (;;) {
    if (used_ == input_.size() && !fill()) return -1;
    DecodedKey key = decode_key(std::string_view(input_).substr(used_), false);
    if (!key.done) {
      if (host::wait_for_input(fd_, kEscapeWaitMilliseconds) && fill()) continue;
      key = decode_key(std::string_view(input_).substr(used_), true);
    }
    used_ += key.length;
    if (key.count == 0) continue;
    if (key.count == 2) queued_scan_code_ = key.codes[1];
    return key.codes[0];
  }
}

int StdinKeyboard::read_key() {
  if (session_ == nullptr) {
    const int byte = next_byte();
    return byte < 0 ? kEndOfInputKey : byte;
  }
  enter_raw_input();
  const int code = next_terminal_code();
  return code < 0 ? kEndOfInputKey : code;
}

std::string StdinKeyboard::read_line(Console& console) {
  if (session_ == nullptr) return read_piped_line(console);
  queued_scan_code_ = -1;  // the rest of a key read before is no part of the line
  enter_raw_input();
  return edit_line(console, [this] { return next_terminal_code(); });
}

void StdinKeyboard::enter_raw_input() {
  if (!raw_) raw_.emplace(*session_);
}

std::string StdinKeyboard::read_piped_line(Console& console) {
  std::string line;
  bool ended_by_enter = false;
  for (int byte = next_byte(); byte >= 0; byte = next_byte()) {
    if (byte == '\n') {
      ended_by_enter = true;
      break;
    }
    if (byte != '\r') line.push_back(static_cast<char>(byte));
  }
  // The answer shows on the screen as the sysop would have typed it, Enter included.
  console.print(line);
  if (ended_by_enter) console.print("\r\n");
  return line;
}

}  // namespace console
