#include "console/terminal_display.h"

namespace console {

namespace {

TerminalShape shape_of(int fd, bool colour) {
  TerminalShape shape;
  shape.colour = colour;
  if (const auto size = host::window_size(fd)) {
    shape.columns = size->columns;
    shape.rows = size->rows;
  }
  return shape;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, bool colour, host::TerminalSession& session)
    : fd_(fd), session_(session), shape_(shape_of(fd, colour)) {}

void TerminalDisplay::screen_changed(const Console& console) {
  owed_ = &console;
  const auto now = host::frame_time();
  // The first frame goes out at once, unless the program is in the background, where it
  // is tried no more often than any other.
  if ((shown_ == nullptr && !in_background_) || now - last_draw_ >= std::chrono::milliseconds(1000) / kFramesPerSecond) {
    draw(console);
  }
}

void TerminalDisplay::bell() { ++bells_; }

void TerminalDisplay::flush(const Console& console) {
  if (owed_ != nullptr || bells_ > 0 || shown_ != nullptr) draw(console);
}

void TerminalDisplay::finish() {
  if (owed_ != nullptr) draw(*owed_);
  broken_ = true;
}

void TerminalDisplay::draw(const Console& console) {
  owed_ = nullptr;
  if (broken_) return;
  last_draw_ = host::frame_time();
  in_background_ = !session_.claim();
  if (in_background_) {
    // Drawn once the program is back in the foreground.
    owed_ = &console;
    return;
  }
  if (session_.take_redraw_request()) {
    // The window changed or the shell had the terminal: its content is unknown.
    shape_ = shape_of(fd_, shape_.colour);
    shown_.reset();
  }
  auto next = std::make_unique<Frame>(Frame::of(console));
  const std::string bytes = render_frame(*next, shown_.get(), shape_, bells_);
  bells_ = 0;
  if (bytes.empty()) return;
  // Set before the write, so a signal in the middle of it still finds the way out.
  session_.set_exit_output(render_exit(*next, shape_));
  if (!session_.write(bytes)) {
    broken_ = true;
    return;
  }
  shown_ = std::move(next);
}

}  // namespace console
