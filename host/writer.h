// The one way both programs write text: the listing, FBLIST.ANS, the configuration file and
// standard output.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/output_file.h"
#include "host/result.h"

namespace host {

/// Text gathers in a buffer and goes to its output in large writes. The first failure is
/// kept and everything after it is dropped, so the caller may write on and ask once, at
/// `finish`, whether all of it arrived. A file output takes its target's place only at a
/// `finish` that succeeds (see OutputFile); a writer dropped unfinished leaves the target
/// as it was. A writer is written by the thread that makes its text; `error` may be asked
/// from another. Each writer has cache lines of its own: the walk and the exports' thread
/// each write theirs for every file, and writers side by side in memory would have the
/// two processors take the same lines from each other all the time.
class alignas(64) Writer {
 public:
  /// Bytes held before they go out in one write: each write costs the run more than its
  /// bytes (the listing alone of 1M records takes 3 % less time with 256 KiB than with
  /// 64 KiB).
  static constexpr std::size_t kBufferSize = 256 * 1024;

  /// A writer whose output replaces the file at the BBS path `dos_path` when finished.
  /// Every host call of the output goes through `fs`.
  static Result<Writer> replacing(std::string_view dos_path, FileSystem& fs = system_file_system());

  /// A writer on the program's standard output.
  static Writer standard_output();

  /// Calls `format` with the buffer, to which it appends whole pieces of text in place (a
  /// listing's lines are made where they go out from), then writes a full buffer out.
  /// Nothing is appended after a failure.
  template <class Format>
  int append(Format&& format) {
    if (error_ != 0) return error_;
    format(buffer_);
    appended();
    return error_;
  }

  /// The buffer, for text appended in place; `appended` after each whole piece.
  std::string& text() { return buffer_; }

  /// Writes a full buffer out, after text was appended to `text()`; drops it after a failure.
  void appended() {
    if (error_ != 0) {
      buffer_.clear();
    } else if (buffer_.size() >= kBufferSize) {
      flush();
    } else if (buffer_.capacity() < kBufferSize) {
      take_room();
    }
  }

  /// Adds `text`; 0, or the DOS error number of the first failure so far.
  int write(std::string_view text);

  /// Writes what the buffer holds; 0 or the first failure so far.
  int flush();

  /// Flushes and puts the output in place; 0 or the first failure, after which a file
  /// target is as it was (unless written in place). Nothing more is written afterwards.
  int finish();

  /// Finishes every writer of `writers` together (see commit_together): all their outputs
  /// take their targets' places, or none does, and none where one of `inputs` now is. 0 or
  /// the first failure, whose writer is then `*failed` (its `error()` and `failure()` tell it).
  static int finish_together(std::span<Writer* const> writers, Writer** failed,
                             std::span<const FileId> inputs = {});

  /// The first failure known so far, else 0.
  int error() const;

  /// What the host told of the first failure of a write or of `finish`: the output's host
  /// path and, where known, the reason.
  const FailureDetail& failure() const;

  /// The file that finishing replaces or that writing empties, when one exists.
  std::optional<FileId> target() const;

  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;
  ~Writer();

 private:
  explicit Writer(OutputFile out);
  void take_room();  // a buffer that holds kBufferSize bytes, with the text so far
  std::unique_ptr<OutputFile> out_;
  std::string buffer_;
  // The first failure: the run may ask for it from one thread while the writer is written
  // from another (lister::OutputsAside).
  std::atomic<int> error_ = 0;
  bool finished_ = false;
};

}  // namespace host
