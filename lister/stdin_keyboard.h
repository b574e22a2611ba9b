// The keyboard of a real run: keys from standard input, typed on a terminal or piped in.
#pragma once

#include <cstddef>
#include <string>

#include "lister/console.h"

namespace lister {

/// Reads keys and lines from `fd`. Piped input is taken byte for byte: a key is one byte,
/// a line runs up to LF with every CR dropped, and the answer is echoed through the
/// console as if it had been typed.
class StdinKeyboard final : public Keyboard {
 public:
  explicit StdinKeyboard(int fd) : fd_(fd) {}

  int read_key() override;
  std::string read_line(Console& console) override;

 private:
  /// The next byte of input, or -1 at the end of input (or when reading fails).
  int next_byte();

  int fd_;
  char buffer_[4096];
  std::size_t buffered_ = 0;
  std::size_t used_ = 0;
  bool at_end_ = false;
};

}  // namespace lister
