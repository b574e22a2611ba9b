// marbeck's one walk over FBASES.DAT, the templates, the .DIR files and the menu, which
// makes every decision of a build, and of a check, which is the same walk writing nothing.
#pragma once

#include "host/file_system.h"
#include "host/outcome.h"
#include "menu/places.h"

namespace menu {

/// What the walk does with the menu: writes it, or only looks at what a build would need.
enum class Mode { build, check };

/// What the sysop asked of the walk besides its mode.
struct WalkOptions {
  bool quiet = false;       // no warnings, only problems
  bool keep_going = false;  // an area whose .DIR file does not open is counted 0, with a warning
};

/// Walks the files of `places` in this order, each opened once: FBASES.DAT (missing: the
/// "Cant Find" complaint), MIDDLE.ANS, read whole (missing: its complaint), the menu's new
/// file (check: whether it could be made) and the guard that it is none of the files the
/// build reads, HEADER.ANS, every area record of FBASES.DAT with its .DIR file and a pass of
/// MIDDLE.ANS, FOOTER.ANS, and the menu put in place. A template that is there but may not be
/// opened is left out with a warning (none when `quiet`); one that is not there is left out
/// without a word.
///
/// A build ends at the first problem: its complaint (exit code 1) or run-time error report
/// (the error's number), with the line for standard error; the menu is then as it was. A
/// menu that is one of the files the build reads, by any name or link, is refused as a
/// create that failed with error 5. A check goes on where the walk can, tells every problem
/// as that line, the first being the one a build would stop at, writes nothing on standard
/// output and no file, and ends with exit code 1 after a problem, else 0.
/// With `keep_going`, an area whose .DIR file does not open is no problem: its pass of
/// MIDDLE.ANS counts 0, a warning names it (even when `quiet`), and a build that ends well
/// exits with 3; a check ends with 0 for it.
/// Every host call of the menu's output goes through `fs`.
host::Outcome walk(const Places& places, Mode mode, WalkOptions options,
                   host::FileSystem& fs = host::system_file_system());

}  // namespace menu
