#include "console/stdin_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/ending.h"
#include "host/outcome.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"

namespace console {

namespace {

// What the keyboard gives at the end of input: Ctrl-Z, neither Y nor N.
constexpr int kEndOfInputKey = 0x1A;

// A typed answer is the one place where Ctrl-C ends the dialogue: with the terminal's own
// line editing it comes as SIGINT, which then ends the program with the interrupt's code.
class InterruptEndsTheDialogue {
 public:
  InterruptEndsTheDialogue() : before_(host::interrupt_exit_code()) { host::set_interrupt_exit_code(host::kInterruptExitCode); }
  ~InterruptEndsTheDialogue() { host::set_interrupt_exit_code(before_); }
  InterruptEndsTheDialogue(const InterruptEndsTheDialogue&) = delete;
  InterruptEndsTheDialogue& operator=(const InterruptEndsTheDialogue&) = delete;

 private:
  int before_;
};

}  // namespace

StdinKeyboard::StdinKeyboard(int fd, host::TerminalSession* session, bool terminal_lines)
    : fd_(fd),
      session_(session != nullptr && host::is_terminal(fd) ? session : nullptr),
      terminal_lines_(terminal_lines) {}

void StdinKeyboard::wait_in_foreground() {
  for (;;) {
    if (!session_->claim()) {
      if (session_->stop_for_input()) continue;
      return;  // it cannot be stopped: the read will fail and end the input
    }
    if (idle_) idle_();
    if (host::wait_for_input(fd_, kIdleMilliseconds)) return;
  }
}

bool StdinKeyboard::fill() {
  if (at_end_) return false;
  if (used_ == input_.size()) {
    input_.clear();
    used_ = 0;
  }
  if (session_ != nullptr) wait_in_foreground();
  char buffer[4096];
  ssize_t got;
  do {
    got = ::read(fd_, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    // A terminal's end of input (Ctrl-D at the start of a line) ends one line; a pipe's
    // ends all input.
    if (session_ == nullptr) at_end_ = true;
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
  if (before_read_) before_read_();
  if (session_ == nullptr) {
    const int byte = next_byte();
    return byte < 0 ? kEndOfInputKey : byte;
  }
  enter_raw_input();
  const int code = next_terminal_code();
  return code < 0 ? kEndOfInputKey : code;
}

TypedLine StdinKeyboard::read_line(Console& console) {
  if (before_read_) before_read_();
  if (session_ == nullptr) return read_piped_line(console);
  queued_scan_code_ = -1;  // the rest of a key read before is no part of the line
  if (terminal_lines_) return read_terminal_line(console);
  enter_raw_input();
  return edit_line(console, [this] { return next_terminal_code(); });
}

void StdinKeyboard::enter_raw_input() {
  if (!raw_) raw_.emplace(*session_);
}

TypedLine StdinKeyboard::next_line() {
  TypedLine line{{}, LineEnd::end_of_input};
  for (int byte = next_byte(); byte >= 0; byte = next_byte()) {
    if (byte == '\n') {
      line.end = LineEnd::enter;
      break;
    }
    if (byte != '\r') line.text.push_back(static_cast<char>(byte));
  }
  return line;
}

TypedLine StdinKeyboard::read_piped_line(Console& console) {
  TypedLine line = next_line();
  // The answer shows on the screen as the sysop would have typed it, Enter included.
  console.print(line.text);
  if (line.end == LineEnd::enter) console.print("\r\n");
  return line;
}

TypedLine StdinKeyboard::read_terminal_line(Console& console) {
  raw_.reset();  // the terminal's own modes: its line editing, echo and signal keys
  InterruptEndsTheDialogue interrupt;
  TypedLine line = next_line();
  console.print_echoed(line.end == LineEnd::enter ? line.text + "\r\n" : line.text);
  return line;
}

}  // namespace console
