// The screen model shown on a real terminal, with the drawing coalesced so that a fast run
// is not slowed down by its own progress counter.
#pragma once

#include <chrono>
#include <memory>

#include "host/terminal.h"
#include "console/console.h"
#include "console/screen_renderer.h"

namespace console {

/// Draws the model on the terminal on `fd` (the session's output), at most
/// `kFramesPerSecond` times a second and always at `flush`, and only while the program is
/// in the foreground; back there, it draws the whole screen again. Until the first change
/// it draws nothing, so messages written before the console is used stay as they are. A
/// failed write stops all drawing.
class TerminalDisplay final : public Display {
 public:
  static constexpr int kFramesPerSecond = 30;

  TerminalDisplay(int fd, bool colour, host::TerminalSession& session);

  void screen_changed(const Console& console) override;
  void bell() override;
  void flush(const Console& console) override;

  /// Draws what is still owed and leaves the session an exit output that puts the cursor
  /// below the screen. Nothing more is drawn afterwards.
  void finish();

 private:
  void draw(const Console& console);

  int fd_;
  host::TerminalSession& session_;
  TerminalShape shape_;
  std::unique_ptr<Frame> shown_;  // what the terminal shows; null before the first frame
  const Console* owed_ = nullptr;  // a console whose changes are not drawn yet
  int bells_ = 0;
  std::chrono::milliseconds last_draw_{};  // host::frame_time
  bool in_background_ = false;
  bool broken_ = false;
};

}  // namespace console
