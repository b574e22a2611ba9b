#include "console/plain_display.h"

#include "console/terminal_display.h"

namespace console {

bool PlainDisplay::ready() {
  if (broken_ || !session_.claim()) return false;
  // Back from a stop or from the background, the shell has had the line: the row is
  // written again from its start.
  if (session_.take_resume_notice()) text_.restart_row();
  return true;
}

void PlainDisplay::write(const std::string& bytes) {
  if (!bytes.empty() && !session_.write(bytes)) broken_ = true;
}

void PlainDisplay::keep_exit_output(const Console& console) {
  last_kept_ = host::frame_time();
  session_.set_exit_output(text_.rest_of_row(console));
}

void PlainDisplay::screen_changed(const Console& console) {
  // The exit output follows the row at most as often as a terminal display draws.
  if (host::frame_time() - last_kept_ >=
      std::chrono::milliseconds(1000) / TerminalDisplay::kFramesPerSecond) {
    keep_exit_output(console);
  }
}

void PlainDisplay::flush(const Console& console) {
  if (!ready()) return;
  std::string bytes = text_.up_to_cursor(console);
  bytes.append(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  write(bytes);
  keep_exit_output(console);
}

void PlainDisplay::leaving_row(const Console& console, bool line_feed) {
  if (ready()) {
    write(text_.leaving_row(console, line_feed));
  } else {
    text_.leaving_row(console, line_feed);  // a line of a background run goes unseen
  }
  session_.set_exit_output({});
}

void PlainDisplay::finish(const Console& console) {
  if (ready()) write(text_.rest_of_row(console));
  session_.set_exit_output({});
  broken_ = true;
}

}  // namespace console
