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
/// as it was.
///
/// A writer told to `send_in_background` has its full buffers written by one thread that
/// serves every such writer of the program, in the order they filled, while the caller
/// goes on making the next: the disk's work and the making of the text overlap. Its
/// failure shows in `error` soon after, and at `finish` for certain.
class Writer {
 public:
  /// Bytes held before they go out in one write: each write costs the run more than its
  /// bytes (the listing alone of 1M records takes 3 % less time with 256 KiB than with
  /// 64 KiB).
  static constexpr std::size_t kBufferSize = 256 * 1024;
  /// The same for a writer whose bytes the sending thread writes: a run holds one for
  /// each of its outputs and two more on their way, so each is smaller, and still large
  /// enough that the thread is woken seldom.
  static constexpr std::size_t kSentBufferSize = 192 * 1024;

  /// A writer whose output replaces the file at the BBS path `dos_path` when finished.
  /// Every host call of the output goes through `fs`.
  static Result<Writer> replacing(std::string_view dos_path, FileSystem& fs = system_file_system());

  /// A writer on the program's standard output.
  static Writer standard_output();

  /// From now on the full buffers of a new file go to the sending thread (see above):
  /// worth it where a program makes several big outputs at once; for one, handing them
  /// over costs more than it saves. Standard output and a target written as the bytes come
  /// (a device, a pipe) stay with the caller, in its order among its other writes.
  void send_in_background();

  /// Calls `format` with the buffer, to which it appends whole pieces of text in place (a
  /// listing's lines are made where they go out from), then sends a full buffer out.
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

  /// Sends a full buffer out, after text was appended to `text()`; drops it after a failure.
  void appended() {
    if (error_ != 0) {
      buffer_.clear();
    } else if (buffer_.size() >= full_) {
      flush();
    } else if (buffer_.capacity() < full_) {
      take_room();
    }
  }

  /// Adds `text`; 0, or the DOS error number of the first failure so far.
  int write(std::string_view text);

  /// Sends what the buffer holds; 0 or the first failure known so far.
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
  struct Sending;  // the output and its buffers on their way to it (writer.cpp)
  explicit Writer(OutputFile out);
  void wait_for_sends();  // until every buffer sent has been written; notes their failure
  void take_room();       // a buffer that holds `full_` bytes, with the text so far
  std::unique_ptr<Sending> sending_;
  std::string buffer_;
  std::size_t full_ = kBufferSize;  // the size at which the buffer goes out
  // The first failure: the run may ask for it from one thread while the writer is written
  // from another (lister::OutputsAside).
  std::atomic<int> error_ = 0;
  bool finished_ = false;
};

}  // namespace host
