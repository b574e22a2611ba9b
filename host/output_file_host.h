// What the host-neutral part of the whole-file output (output_file.cpp) and each host's own
// part (output_file_posix.cpp, output_file_windows.cpp) share: the new files not yet in
// their target's place, which the ending actions (ending.h) remove. Included by those
// files only.
#pragma once

#include <cstdint>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/ending.h"
#include "host/file_identity.h"
#include "host/file_system.h"
#include "host/result.h"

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

namespace host::names {

// The names of the files a run makes beside its targets: a new file of a target is
// ".<part>.<unique>.partial", a set's journal ".outputs.<unique>.journal" (of no target's
// name), <part> the target's name cut to fit the host's limit and <unique> letters and
// digits no one can tell in advance. Each host spells them in its own characters: bytes of
// UTF-8 on POSIX, UTF-16 units on Windows, whose overloads take wide text.

constexpr std::string_view kSuffix = ".partial";
constexpr std::string_view kJournalPart = "outputs";
constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::size_t kUniqueChars = 12;

/// How many fresh names a run tries for a file of its own before it gives up.
constexpr int kNameAttempts = 16;

/// The unique part of a name: a letter or digit for each of the host's `random` numbers.
std::string unique_chars(std::span<const unsigned int, kUniqueChars> random);

/// The target's part of its new files' names: its `name`, cut where needed so that the
/// new file's name fits `limit` (the longest name the folder takes, in the host's units),
/// at a character's start (never inside a UTF-8 sequence or a surrogate pair), so the sysop
/// still sees whose file it is. Nothing where not even an empty part fits.
std::optional<std::string> name_part(std::string_view name, std::size_t limit);
std::optional<std::wstring> name_part(std::wstring_view name, std::size_t limit);

/// The name of a new file of the target whose part is `part`.
std::string new_file_name(std::string_view part, std::string_view unique);
std::wstring new_file_name(std::wstring_view part, std::wstring_view unique);

/// The name of a set's journal.
std::string journal_name(std::string_view unique);

/// The path of another new file beside the one at `path`: its unique part replaced by
/// `unique`. Nothing where `path` is too short to be a new file's.
std::optional<std::string> with_unique(std::string_view path, std::string_view unique);
std::optional<std::wstring> with_unique(std::wstring_view path, std::wstring_view unique);

/// True for one of a target's new files: ".<part>.<unique>.partial", or the
/// ".<name>.partial" that earlier versions made (`name` empty: none such).
bool is_new_file_name(std::string_view entry, std::string_view part, std::string_view name);
bool is_new_file_name(std::wstring_view entry, std::wstring_view part, std::wstring_view name);

/// True for a set's journal.
bool is_journal_name(std::string_view entry);

/// Whose new file a name ".<...>.partial" of a folder may be, asked by the clean-up of a
/// folder's left-overs: the target's name before its unique part (`part`, empty where the
/// name has none), and all between the first dot and ".partial" (`earlier`, as earlier
/// versions named the new file of a target). Both empty for any other name.
template <typename Text>
struct Whose {
  Text part;
  Text earlier;
};
Whose<std::string_view> whose_new_file(std::string_view entry);
Whose<std::wstring_view> whose_new_file(std::wstring_view entry);

/// The key of `folder` as reached through `fs`, for what a run learns of a folder once: a
/// folder reached through another file system (tests have several) is looked at again.
inline std::string folder_key(const FileSystem& fs, const std::string& folder) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(&fs)) + ':' + folder;
}

}  // namespace host::names

namespace host::room {

/// The block of a disk that does not tell its own.
constexpr std::uint64_t kUntoldBlock = 4096;

/// Whether a disk with `free` bytes free has the room that `size` bytes take in a file
/// that holds `held` bytes of it now, where the room cannot be reserved: counted in the
/// disk's blocks of `block` bytes, with a block of the file's own bookkeeping for every
/// few hundred, and two more. 0 or 101 (a full disk).
int check(std::uint64_t size, std::uint64_t block, std::uint64_t held, std::uint64_t free);

}  // namespace host::room

namespace host::told {

// What the sysop is told of a copy's failure in the temporary folder: that folder, not the
// target's.

/// "no temporary file can be made in <folder>: <reason>"
std::string no_temporary_file(std::string_view folder, std::string_view reason);

/// A write of the temporary folder that failed with `dos_error`; the host's `reason`
/// where it tells more than the DOS number (a limit on file sizes, which DOS tells as a
/// full disk).
std::string temporary_write_failed(std::string_view folder, int dos_error, std::string_view reason = {});

/// Why a set failed whose journal's file `why.host_path` could not be written.
std::string journal_failed(const FailureDetail& why);

}  // namespace host::told

namespace host::left_overs {

/// `remove_left_overs_in` of a folder's name with no zero byte. Each host's own.
void remove_in(std::string_view dos_folder, const std::function<bool(std::string_view name)>& whose, FileSystem& fs);

}  // namespace host::left_overs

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

namespace host::journal {

/// How an output of a set keeps its target's old version while the set goes in.
enum class Kept : char {
  none = 'N',      // there was no target: the undo removes the new file from its place
  exchange = 'X',  // swapped: the old version waits under the new file's name
  link = 'L',      // a second name of the old target keeps it
  copy = 'C',      // copied into: the old bytes wait in a backup file
};

/// One output of a set as its journal records it: what the next run needs to put the old
/// target back, and every name the set made for it, to remove.
struct Entry {
  Kept kept = Kept::none;
  std::string target;     // the target's host path, links followed
  std::string new_path;   // the new file beside the target before it goes in; empty when none
  std::string kept_path;  // exchange, link: where the old version waits
  FileId new_id{};        // the new file, which alone an undo may replace or remove
  std::string backup;     // copy: the target's old bytes; empty when the target could not be read
  std::uint64_t old_size = 0;  // copy: how many
  FileId target_id{};          // copy: the file copied into, which alone gets them back
};

/// A set's journal: one file in each folder that holds a name of the set, each listing the
/// whole set, so the next run that touches any of its outputs finds it. It is on the disk
/// before the first output goes in, and held locked while the run lives; one no run holds
/// is a killed run's, which the next run finishes first: it puts every old target back
/// (`done` false), or, once the set went in whole (`done` true), removes the old versions.
///
/// Its bytes: the line "outputs journal 1", the byte 'P' (pending) or 'D' (done) and a line
/// end, then fields each ended by a zero byte: "J" and the host path of each of the
/// journal's files; "O", the letter of `Kept`, the target, the new file, the kept name, the
/// new file's device and number, the backup, the old size, the copied file's device and
/// number, for each output (numbers in decimal); "E" last. A journal cut short (its run
/// killed while writing it, before any output went in) lacks the "E".
struct Set {
  bool done = false;
  std::vector<std::string> copies;
  std::vector<Entry> entries;
};

/// Where the byte that tells `done` is.
constexpr std::size_t kDoneAt = 18;

std::string encode(const Set& set);

/// The set of a whole journal's bytes; nothing for bytes cut short or not a journal's.
std::optional<Set> decode(std::string_view bytes);

/// The journal's files of a set being put in place by this run, each open and locked.
struct Written {
  std::vector<std::string> paths;
  std::vector<std::intptr_t> handles;
  std::vector<int> slots;  // their places among the files removed on a way out
};

/// Writes `set` (its `copies` filled here) in each of `folders` (host paths), synced with
/// their folders, before a target changes: 0 or a DOS error number, with the journal's
/// file that failed and the host's reason in `failure`; nothing is left of it then. Each
/// host's own.
int write(Set& set, const std::vector<std::string>& folders, FileSystem& fs, Written& written,
          FailureDetail& failure);

/// Marks the set whole in each of the journal's files, on the disk: the next run then
/// removes its old versions instead of putting them back. 0 or a DOS error number, as
/// `write`.
int mark_done(Written& written, FileSystem& fs, FailureDetail& failure);

/// Removes the journal's files. `keep`: they are left on the disk for the next run (an
/// old target that could not be put back), only given up.
void finish(Written& written, FileSystem& fs, bool keep = false);

/// Finishes the sets whose journals killed runs left in `folder` (a host path), once per
/// run and folder, before the left-overs there are removed: some of those hold the old
/// versions that a set's undo puts back. Every old target is put back (or, the set marked
/// whole, left new), then the names the set made are removed, the journal's files last; a
/// journal cut short was being written when its run was killed, before any output went
/// in, and only goes. True when a target changed.
bool finish_left_sets(FileSystem& fs, const std::string& folder);

/// True for a name that the journal of a set not yet finished still needs: the clean-up
/// of left-overs passes it by.
bool spared(const std::string& path);

// Each host's own calls of finishing a killed run's set, every one through `fs`.

/// The paths of the journals' files in `folder`, each once per run; false when the folder
/// cannot be read now.
bool journals_in(FileSystem& fs, const std::string& folder, std::vector<std::string>& paths);

/// The journal's file at `path` opened for this run alone and read whole, when no run
/// holds it (the one that wrote it, or another finishing it now): its handle, -1 when none
/// is there or a run holds it, or its bytes cannot be read (a later run tries again).
std::intptr_t take(FileSystem& fs, const std::string& path, std::string& bytes);

/// Closes a handle of `take`.
void let_go(std::intptr_t held);

/// The identity of the file at `path`, links followed; nothing when there is none.
std::optional<FileId> id_at(FileSystem& fs, const std::string& path);

/// Renames `from` to `to`, over whatever is there; false when it could not.
bool rename_over(FileSystem& fs, const std::string& from, const std::string& to);

/// Removes the name `path`; true when it is gone (or was never there).
bool remove_name(FileSystem& fs, const std::string& path);

/// A copy's old bytes, `e.backup` (or none where it is empty), copied back whole into
/// `e.target`, only while that is still the file copied into and the backup holds all of
/// them; `changed` when the target was written. True when the target has them, or the
/// backup or the target is gone (the run put them back itself, or the target went).
bool copy_back(FileSystem& fs, const Entry& e, bool& changed);

/// `path` from the root, as a journal names it for runs elsewhere.
std::string absolute(const std::string& path);

/// True when two paths from the root name the same file, as the host compares names.
bool same_path(const std::string& a, const std::string& b);

}  // namespace host::journal
