#include "lister/stdin_keyboard.h"

#include <unistd.h>

#include <cerrno>

namespace lister {

namespace {
// What the keyboard gives at the end of input: Ctrl-Z, neither Y nor N.
constexpr int kEndOfInputKey = 0x1A;
}  // namespace

int StdinKeyboard::next_byte() {
  if (used_ == buffered_) {
    if (at_end_) return -1;
    ssize_t got;
    do {
      got = ::read(fd_, buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      at_end_ = true;
      return -1;
    }
    buffered_ = static_cast<std::size_t>(got);
    used_ = 0;
  }
  return static_cast<unsigned char>(buffer_[used_++]);
}

int StdinKeyboard::read_key() {
  const int byte = next_byte();
  return byte < 0 ? kEndOfInputKey : byte;
}

std::string StdinKeyboard::read_line(Console& console) {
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

}  // namespace lister
