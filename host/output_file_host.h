// What the host-neutral part of the whole-file output (output_file.cpp) and each host's own
// part (output_file_posix.cpp, output_file_windows.cpp) share: the new files not yet in
// their target's place, which the ending actions (ending.h) remove. Included by those
// files only.
#pragma once

#include <cstdint>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "host/ending.h"
#include "host/file_system.h"

namespace host::pending {

/// Room for one path in the host's own spelling, its terminating zero included.
constexpr std::size_t kPathBytes = 65536;

/// Registers the new file at `native_path` (the host's own spelling, zero-terminated, as
/// bytes) for removal on the ways out that skip destructors; the slot, or -1 when no slot
/// is free or the path does not fit.
int take(std::span<const std::byte> native_path);

/// Forgets the file of `slot` (-1: none).
void release(int slot);

/// Removes every registered file. Async-signal-safe.
void remove_all();

// Each host's own part.

/// Removes the file at a registered path. Async-signal-safe.
void remove_file(const std::byte* native_path);

/// The ending action registered while a file is pending: `remove_all`, with whatever the
/// host must hold around it.
EndingAction removal_action();

}  // namespace host::pending

namespace host::turns {

/// Waits for this run's turn at putting outputs in the folders that hold `paths` (host
/// paths), so that two runs on the same outputs put theirs in place one after the other,
/// and holds it: a lock on each folder, taken in one order by every run. What it returns
/// is given back to `give_back`, by the same thread. Nothing where the host has no such
/// locks. Every host call of it goes through `fs`.
std::vector<std::intptr_t> take(const std::vector<std::string>& paths, FileSystem& fs);
void give_back(std::vector<std::intptr_t>& held);

/// Holds back the signals that end the program while a set of outputs is put in place, so
/// that one which comes meanwhile finds the set whole, all old or all new; at the end of
/// its life a signal held meanwhile is let through and ends the program. Nothing on hosts
/// whose ways out cannot be held (Windows: Ctrl-C waits for a copy's lock only).
class EndingsHeld {
 public:
  EndingsHeld();
  ~EndingsHeld();
  EndingsHeld(const EndingsHeld&) = delete;
  EndingsHeld& operator=(const EndingsHeld&) = delete;

  /// True when a signal that ends the program has come since.
  bool one_came() const;

 private:
  alignas(8) unsigned char before_[256];  // the signal mask before, in the host's form
};

}  // namespace host::turns
