/*
 * Text passes from a string buffer to an OutputFile, and `flush` is the step that hands it over.
 * `error_` gates that step: once it is nonzero, `flush` only empties the buffer. Finishing flushes
 * first, then commits if no error is held and discards otherwise.
 */
#include "host/writer.h"

#include <span>
#include <vector>

#include "host/dos_error.h"

namespace host {

Writer::Writer(OutputFile out) : out_(std::make_unique<OutputFile>(std::move(out))) {}
// An atomic cannot be moved, so its value is loaded. The source keeps a null `out_` and must not
// be written or finished again.
Writer::Writer(Writer&& other) noexcept
    : out_(std::move(other.out_)),
      buffer_(std::move(other.buffer_)),
      error_(other.error_.load()),
      finished_(other.finished_) {}

Writer& Writer::operator=(Writer&& other) noexcept {
  if (this != &other) {
    out_ = std::move(other.out_);
    buffer_ = std::move(other.buffer_);
    error_ = other.error_.load();
    finished_ = other.finished_;
  }
  return *this;
}

Writer::~Writer() = default;

Result<Writer> Writer::replacing(std::string_view dos_path, FileSystem& fs) {
  Result<OutputFile> out = OutputFile::begin(dos_path, fs);
  if (!out) return Result<Writer>::failure_of(out);
  // The room is taken when the first text comes: a run may hold many writers, each
  // written out already but for its last bytes.
  return Writer(std::move(out).value());
}

Writer Writer::standard_output() { return Writer(OutputFile::standard_output()); }

int Writer::error() const { return error_; }

const FailureDetail& Writer::failure() const { return out_->failure(); }

std::optional<FileId> Writer::target() const { return out_->target(); }

int Writer::write(std::string_view text) {
  return append([text](std::string& buffer) { buffer.append(text); });
}

// The extra 1024 bytes let a piece cross the limit without reallocating: with 262143 bytes held,
// up to 1025 more still fit.
void Writer::take_room() { buffer_.reserve(kBufferSize + 1024); }

int Writer::flush() {
  if (!buffer_.empty() && error_ == 0) {
    // After `finish` the output is closed: nothing more may reach it.
    error_ = finished_ ? kAccessDenied : out_->write(std::as_bytes(std::span(buffer_.data(), buffer_.size())));
  }
  buffer_.clear();
  return error_;
}

int Writer::finish() {
  if (finished_) return error_;
  flush();
  // Set after the flush, which would otherwise refuse the last text with kAccessDenied.
  finished_ = true;
  if (error_ != 0) {
    out_->discard();
    return error_;
  }
  error_ = out_->commit();
  return error_;
}

// If the second of three writers fails its flush, the third is still flushed, no commit is tried,
// all three outputs are discarded and `*failed` is the second.
int Writer::finish_together(std::span<Writer* const> writers, Writer** failed, std::span<const FileId> inputs) {
  Writer* first = nullptr;
  for (Writer* writer : writers) {
    if (!writer->finished_) writer->flush();
    if (writer->error_ != 0 && first == nullptr) first = writer;
  }
  std::vector<OutputFile*> outputs;
  for (Writer* writer : writers) {
    writer->finished_ = true;
    outputs.push_back(writer->out_.get());
  }
  if (first == nullptr) {
    OutputFile* failed_output = nullptr;
    if (const int err = commit_together(outputs, &failed_output, inputs); err != 0) {
      for (Writer* writer : writers) {
        if (writer->out_.get() == failed_output) {
          writer->error_ = err;
          first = writer;
        }
      }
    }
  }
  if (first != nullptr) {
    for (OutputFile* out : outputs) out->discard();
  }
  // Null here tells the caller that no writer failed.
  if (failed != nullptr) *failed = first;
  return first != nullptr ? first->error_.load() : 0;
}

}  // namespace host
