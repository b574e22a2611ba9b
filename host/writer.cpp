#include "host/writer.h"

#include <span>
#include <vector>

#include "host/dos_error.h"

namespace host {

Result<Writer> Writer::replacing(std::string_view dos_path, FileSystem& fs) {
  Result<OutputFile> out = OutputFile::begin(dos_path, fs);
  if (!out) return Result<Writer>::failure_of(out);
  Writer writer(std::move(out).value());
  writer.buffer_.reserve(kBufferSize + 1024);
  return writer;
}

Writer Writer::standard_output() { return Writer(OutputFile::standard_output()); }

int Writer::write(std::string_view text) {
  return append([text](std::string& buffer) { buffer.append(text); });
}

int Writer::flush() {
  if (!buffer_.empty() && error_ == 0) {
    // After `finish` the output is closed: nothing more may reach it.
    error_ = finished_ ? kAccessDenied : out_.write(std::as_bytes(std::span(buffer_.data(), buffer_.size())));
  }
  buffer_.clear();
  return error_;
}

int Writer::finish() {
  if (finished_) return error_;
  flush();
  finished_ = true;
  if (error_ != 0) {
    out_.discard();
    return error_;
  }
  error_ = out_.commit();
  return error_;
}

int Writer::finish_together(std::span<Writer* const> writers, Writer** failed, std::span<const FileId> inputs) {
  Writer* first = nullptr;
  for (Writer* writer : writers) {
    if (writer->finished_) {
      if (writer->error_ != 0 && first == nullptr) first = writer;
      continue;
    }
    if (writer->flush() != 0 && first == nullptr) first = writer;
  }
  std::vector<OutputFile*> outputs;
  for (Writer* writer : writers) {
    writer->finished_ = true;
    outputs.push_back(&writer->out_);
  }
  if (first == nullptr) {
    OutputFile* failed_output = nullptr;
    if (const int err = commit_together(outputs, &failed_output, inputs); err != 0) {
      for (Writer* writer : writers) {
        if (&writer->out_ == failed_output) {
          writer->error_ = err;
          first = writer;
        }
      }
    }
  }
  if (first != nullptr) {
    for (OutputFile* out : outputs) out->discard();
  }
  if (failed != nullptr) *failed = first;
  return first != nullptr ? first->error_ : 0;
}

}  // namespace host
