// The screen model shown on a terminal that takes no escape sequences, as lines of text.
#pragma once

#include <chrono>

#include "host/terminal.h"
#include "console/console.h"
#include "console/plain_text.h"

namespace console {

/// Writes the model as plain lines (console/plain_text.h) on the session's output
/// terminal, only while the program is in the foreground. What the cursor's row holds is
/// kept as the session's exit output, so a signal still finishes its line.
class PlainDisplay final : public Display {
 public:
  explicit PlainDisplay(host::TerminalSession& session) : session_(session) {}

  void screen_changed(const Console& console) override;
  void bell() override { ++bells_; }
  void flush(const Console& console) override;
  void leaving_row(const Console& console, bool line_feed) override;
  void terminal_echoes(const Console& console, bool on) override { text_.terminal_echoes(console, on); }

  /// Finishes the cursor's row; nothing more is written afterwards.
  void finish(const Console& console);

 private:
  /// True when the terminal may be written now.
  bool ready();
  void write(const std::string& bytes);
  void keep_exit_output(const Console& console);

  host::TerminalSession& session_;
  PlainText text_;
  int bells_ = 0;
  std::chrono::milliseconds last_kept_{};  // host::frame_time
  bool broken_ = false;
};

}  // namespace console
