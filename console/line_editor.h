// Typed line input: each key echoed through the screen model, so that the model and the
// terminal show the same, with Backspace editing.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"

namespace console {

/// Reads one line from `next_key`, which gives key codes as `read_key` does and -1 at the
/// end of input. Character codes 32-255 are taken and echoed; Backspace (8) takes back the
/// last one, also across a row boundary; Enter (13 or 10) ends the line and echoes
/// "\r\n"; the end of input and Ctrl-D (4) on an empty line end it as it stands; Ctrl-C
/// (3) and Ctrl-\ (28) end it unechoed with their own end. Other control codes, Ctrl-D
/// after some text, and the 0 and scan code of a function or cursor key, are ignored. The
/// display is flushed after each echo.
TypedLine edit_line(Console& console, const std::function<int()>& next_key);

}  // namespace console
