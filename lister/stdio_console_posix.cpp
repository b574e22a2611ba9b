// FIXME: placeholder until the terminal display and keyboard exist: the model only.
#include "lister/stdio_console.h"

namespace lister {

struct StdioConsole::Impl {
  Console console;
};

StdioConsole::StdioConsole() : impl_(std::make_unique<Impl>()) {}
StdioConsole::~StdioConsole() = default;
Console& StdioConsole::console() { return impl_->console; }

}  // namespace lister
