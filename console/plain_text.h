// The screen model written as plain lines of text, for a terminal that takes no escape
// sequences (TERM=dumb, or no TERM at all): each row once, as the cursor leaves it or when
// a key or line is about to be read, glyphs as UTF-8, no colours. Pure: it only says what
// to write.
#pragma once

#include <string>

#include "console/console.h"

namespace console {

class PlainText {
 public:
  /// What to write as the cursor leaves its row: the part of the row not written yet, up
  /// to its last glyph, and a line end. A row left by a line feed or a wrap always ends a
  /// line, blank or not; one left otherwise (a clear, a move) only when it holds anything.
  std::string leaving_row(const Console& console, bool line_feed);
  /// What to write before a key or line is read, and after each key of an answer: the
  /// cursor's row up to the cursor, as far as it is not written yet, so that a question
  /// stands before its answer; after the cursor went back along its row, backspaces over
  /// the columns it left and what they show now.
  std::string up_to_cursor(const Console& console);
  /// What finishes the cursor's row on the way out: the rest of it and a line end, when
  /// the row holds anything; nothing changes.
  std::string rest_of_row(const Console& console) const;
  /// While `on`, the terminal has echoed what is printed: nothing of it is written again.
  void terminal_echoes(const Console& console, bool on);
  /// The terminal's line no longer shows the row (the shell wrote meanwhile): the row is
  /// written again from its start.
  void restart_row() { written_ = 0; }

 private:
  int written_ = 0;  // columns of the cursor's row already on the terminal
  bool echoing_ = false;
};

}  // namespace console
