// What the host-neutral part of the ways out (ending.cpp) and each host's own part
// (ending_posix.cpp, ending_windows.cpp) share. Included by those files only.
#pragma once

namespace host {

/// Runs the registered actions, the latest first, once: a second signal or event during
/// them does not run them again half-way. Async-signal-safe.
void run_ending_actions();

/// Installs the host's handlers of the ways out; called once, at the first registration.
void install_ending_handlers();

}  // namespace host
