// An output file that takes the place of its target whole, or not at all: the listing,
// FBLIST.ANS and the configuration file are read by callers and by the next run while they
// are rebuilt, and a run that fails must leave the last good one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/file_identity.h"
#include "host/result.h"

namespace host {

/// The bytes go to a new file beside the target, named after it so that one left behind by
/// a killed run is known and taken over by the next ("ALLFILES.TXT" gets
/// ".ALLFILES.TXT.partial"). `commit` puts that file in the target's place in one step, so a
/// reader sees either the old or the new output, never a part of one. A symbolic link as
/// target keeps being a link: the file it leads to is replaced. An existing target keeps its
/// permission bits. Until `commit` the new file is removed on every way out: `discard`, the
/// destructor, and the signals that end a program (see ending.h).
///
/// Where no new file can be made (the folder refuses one but the target may be written)
/// and where the target is no regular file (/dev/null, a FIFO), the target itself is
/// written: it is emptied just before the first bytes go to it, or at `commit` when there
/// are none.
class OutputFile {
 public:
  /// Prepares the output for the BBS path `dos_path`; the target is not touched yet. The
  /// failure is a DOS error number: 5 for a folder in the target's place or a target that
  /// another run is rebuilding right now.
  static Result<OutputFile> begin(std::string_view dos_path);

  /// The program's standard output, written as it comes; `commit` only ends the writes.
  static OutputFile standard_output();

  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// The file that `commit` replaces or that writing empties, when one exists.
  std::optional<FileId> target() const { return target_; }

  /// True when the target is written directly (see above), so its old bytes go at the first
  /// write.
  bool writes_in_place() const { return mode_ != Mode::replace; }

  /// Writes all of `bytes`; 0 or a DOS error number (101 for a full disk).
  int write(std::span<const std::byte> bytes);

  /// Puts the output on the disk and in the target's place; 0 or a DOS error number, after
  /// which the target is as it was (unless written in place).
  int commit();

  /// Drops the output: the new file goes, the target stays as it was.
  void discard();

 private:
  enum class Mode { replace, in_place, stream };
  void release();

  Mode mode_ = Mode::stream;
  int fd_ = -1;
  int slot_ = -1;              // the pending new file's place among those removed on a signal
  bool emptied_ = true;        // writing in place: the target's old bytes are gone
  std::string new_path_;       // replace: the new file
  std::string target_path_;    // the target, symbolic links followed
  std::optional<FileId> target_;
};

}  // namespace host
