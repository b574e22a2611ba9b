// VELDRIN: the file lister of a Renegade BBS.
#include <unistd.h>

#include <string>
#include <vector>

#include "lister/run.h"
#include "console/stdio_console.h"

namespace {

// Messages go out after the console has given the terminal back, so they stand below the
// last screen as plain text.
void write_message(const std::string& message) {
  std::size_t done = 0;
  while (done < message.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, message.data() + done, message.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  lister::Outcome outcome;
  {
    console::StdioConsole console;
    outcome = lister::run(args, console.console());
  }
  write_message(outcome.message);
  return outcome.exit_code;
}
