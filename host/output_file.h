// An output file that takes the place of its target whole, or not at all: the listing,
// FBLIST.ANS and the configuration file are read by callers and by the next run while they
// are rebuilt, and a run that fails must leave the last good one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_identity.h"
#include "host/file_system.h"
#include "host/result.h"

namespace host {

namespace journal {
struct Entry;
}

/// The bytes go to a new file that `commit` puts in the target's place, so that a reader
/// sees the old or the new output, and a run that ends any other way leaves the target as
/// it was. Where the new file is made:
///
/// - Beside the target, under a name of this run's own that fits the host's limit on names
///   (".ALLFILES.TXT.k3Jq9ZtXw0Lm.partial" for "ALLFILES.TXT", the target's part cut when
///   it is long), made exclusively, readable by its owner only until `commit` gives it the
///   target's mode, and held locked while the run lives: two runs on one target each write
///   their own, and the one that commits last leaves its whole output. Such files of the
///   target that no run holds, left by a killed run, are removed, once the journal of
///   the killed run's set (see `commit_together`), if it left one, put its old set back.
///   `commit` renames the new
///   file over the target in one step. A symbolic link as target stays a link: the file it
///   leads to is replaced. An existing target keeps its permission bits, and its owner
///   where the host allows it.
/// - In the host's temporary folder (TMPDIR, else /tmp; GetTempPath on Windows) where the
///   target's folder takes no new file, or where the target has more than one hard link
///   (so that every name of it shows the new output): `commit` copies it into the target,
///   which a reader can see being rewritten then, and only then.
/// - Nowhere, where the target is no regular file (/dev/null, a FIFO, a terminal, a pipe
///   as /dev/stdout): the bytes go to the target as they come.
///
/// Until `commit` the new file is removed on every way out: `discard`, the destructor, and
/// the signals that end a program (see ending.h).
class OutputFile {
 public:
  /// Prepares the output for the BBS path `dos_path`; the target is not touched yet. The
  /// failure is a DOS error number: 5 for a folder in the target's place or a target that
  /// may not be written (it is not replaced either: marking a file read-only protects it,
  /// as on DOS); a loop of symbolic links fails as the host fails to open one. Every host
  /// call of the output, to its `commit` or `discard`, goes through `fs`.
  static Result<OutputFile> begin(std::string_view dos_path, FileSystem& fs = system_file_system());

  /// The program's standard output, written as it comes; `commit` only ends the writes.
  static OutputFile standard_output();

  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// The file that `commit` replaces or copies into, or that is written as the bytes
  /// come, when one exists.
  std::optional<FileId> target() const { return target_; }

  /// True when the target is written directly (see above), as the bytes come.
  bool writes_in_place() const { return mode_ == Mode::in_place || mode_ == Mode::stream; }

  /// True when `commit` copies the new output into the target rather than renaming it.
  bool copies_at_commit() const { return mode_ == Mode::copy; }

  /// Writes all of `bytes`; 0 or a DOS error number (101 for a full disk).
  int write(std::span<const std::byte> bytes);

  /// Puts the output on the disk and in the target's place; 0 or a DOS error number, after
  /// which the target is as it was (unless written in place). `prepare`, `install` and
  /// `settle` in one, the folder synced at the end.
  int commit();

  // The steps of `commit`, for outputs that are put in place together or not at all
  // (`commit_together`).

  /// Does every step that can fail before the target changes: the new bytes and mode on
  /// the disk; for a copy, the target's old bytes kept on the disk in a file of the run's
  /// own (beside the target where its folder takes one, else in the temporary folder) and
  /// the room for the new ones reserved, or where it cannot be reserved, found free. It
  /// decides here, once, how an existing target's old version is kept until `settle`:
  /// swapped with the new file in one step where the file system can, else under a second
  /// name (a hard link) of the run's own, else by the copy, whose old bytes wait in that
  /// backup. 0 or a DOS error number, after which the output is discarded.
  int prepare();

  /// Puts the prepared output in the target's place, keeping the old one the way `prepare`
  /// chose until `settle`. 0 or a DOS error number, after which the target is as it was
  /// and the output is discarded.
  int install();

  /// Puts the old target back after `install`, as it was; a target that did not exist is
  /// removed, and only while it is still the new file. 0 or a DOS error number; after a
  /// failure the old version stays where it was kept (`kept_path`), and `failure()`
  /// tells the host's reason.
  int put_back();

  /// Where the old target waits between `install` and `settle` under a name of its own,
  /// or a copy's old bytes; empty where it needs none (a target that did not exist).
  const std::string& kept_path() const { return mode_ == Mode::copy ? backup_path_ : old_path_; }

  /// Forgets the old target after `install`: the output stays. Its folder is synced by
  /// whoever put it in place (`commit_together`).
  void settle();

  /// The host path of the target, links followed: where the output is put.
  const std::string& target_path() const { return target_path_; }

  /// What the host told of the last failure of `write` or `commit`: the target's host path
  /// and, where known, the host's reason.
  const FailureDetail& failure() const { return failure_; }

  /// Drops the output: the new file goes, the target stays as it was.
  void discard();

 private:
  enum class Mode { replace, copy, in_place, stream };
  enum class Stage { writing, prepared, installed, done };
  // replace: how the old target is kept from `install` to `settle`.
  enum class Keep { nothing, exchange, link };
  // Each host's own: `begin` once the path may be one, and the closing of a descriptor.
  static Result<OutputFile> begin_on_host(std::string_view dos_path, FileSystem& fs);
  static void close_fd(int fd);
  void release();  // closes `fd_` and forgets the new file's place among those removed on a way out
  // The steps without the note of their failure: the first of each goes by the mode to the
  // host's own step for it.
  int prepare_now();
  int prepare_in_place();
  int prepare_replace();
  int keep_old_target();  // replace: decides `keep_`, or turns the output into a copy
  int prepare_copy_now();
  // What `install_replace` returns where the host cannot replace the target and has
  // turned the output into a copy, prepared: the set's journal is to name its old bytes
  // before it is installed again.
  static constexpr int kNowACopy = -1;
  int install_now();
  int install_replace();  // or, where the host cannot, turns the output into a copy (`kNowACopy`)
  int install_copy();
  int put_back_now();
  int put_back_replace();
  int put_back_copy();
  void remove_old_version();  // at `settle`: the old target, kept under a name of the run's own
  void discard_files();  // `discard` of an output that is no stream
  int failed(int err);  // notes the failure of a step, unless noted already; `err`
  std::optional<FileId> target_now() const;  // the file at the target path now, links followed
  bool journal_entry(journal::Entry& entry) const;  // false: nothing of it for a set's journal to undo
  friend int commit_together(std::span<OutputFile* const> outputs, OutputFile** failed,
                             std::span<const FileId> inputs);
  // The prepared `outputs` installed as one set, its journal first where it needs one, and
  // settled; as `commit_together` from its installs on.
  static int put_in_place(std::span<OutputFile* const> outputs, OutputFile** failed);

  Mode mode_ = Mode::stream;
  Stage stage_ = Stage::writing;

  FileSystem* fs_ = &system_file_system();
  int fd_ = -1;                // where the bytes go
  int target_fd_ = -1;         // copy: the target, open for writing
  int slot_ = -1;              // replace: the new file's place among those removed on a way out
  std::uint32_t new_mode_ = 0; // replace: the permission bits the new file takes at `commit`
  std::string new_path_;       // replace: the new file
  std::string target_path_;    // the target, symbolic links followed
  std::optional<FileId> target_;
  std::uint64_t written_ = 0;     // bytes written so far
  std::uint64_t sent_to_disk_ = 0; // of those, how many the disk was told to take already
  int backup_fd_ = -1;         // copy: the target's old bytes, beside it or in the temporary folder
  std::string backup_path_;    // copy: their file's name, for the set's journal
  int backup_slot_ = -1;       // copy: its place among those removed on a way out
  int restore_fd_ = -1;        // copy: the target, open to put the old bytes back
  std::uint64_t old_size_ = 0; // copy: how many there are
  std::string old_path_;       // replace: where the old target waits after `install`
  bool old_kept_ = false;      // replace: there is an old target at `old_path_`
  Keep keep_ = Keep::nothing;  // replace: how, decided at `prepare`
  int old_slot_ = -1;          // replace: the second name's place among those removed on a way out
  FileId new_id_{};            // replace: the new file, which alone a put-back may remove
  std::string temp_folder_;    // copy: the temporary folder
  FailureDetail failure_;
};

/// Commits every output of `outputs` together: each prepared, then each installed, and
/// when one fails, those installed before it put back, so the targets are all new or all
/// as they were. None is installed where its target path now names one of `inputs` (the
/// files the run read), however it came to. Each folder that holds one is synced once, at
/// the end. 0 or the DOS error number of the first failure, whose output is then
/// `*failed` (its `failure()` tells it).
///
/// A set that a kill or a power cut could leave part new and part old (two outputs or more,
/// or a copy, which a kill can leave half-copied) first has its journal on the disk (see
/// `journal::Set` in output_file_host.h): the next run that begins any of its outputs finds
/// it, puts every old target back, and only then removes the names the set left.
int commit_together(std::span<OutputFile* const> outputs, OutputFile** failed = nullptr,
                    std::span<const FileId> inputs = {});

/// Makes a write that grows a file past the process's limit on file sizes (`ulimit -f`)
/// fail with the host's reason rather than end the program before its new files can be
/// removed: SIGXFSZ ignored on POSIX hosts, nothing elsewhere. Process-wide, so once, at
/// the program's start (`begin_program`).
void prepare_output_files();

/// Removes the new files in the folder at the BBS path `dos_folder` that killed runs left
/// for targets that no output of this run begins (`begin` removes those of its own): those
/// whose target's name, as it stands in the new file's name, `whose` takes, and that no run
/// holds. For an output of many files of which a later run makes fewer (the web page set).
void remove_left_overs_in(std::string_view dos_folder, const std::function<bool(std::string_view name)>& whose,
                          FileSystem& fs = system_file_system());

/// Puts the names of the folder that holds `host_path` on the disk; a failure is no
/// failure of the outputs, which are in place already.
void sync_folder_of(const std::string& host_path, FileSystem& fs = system_file_system());

}  // namespace host
