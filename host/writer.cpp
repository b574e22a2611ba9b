#include "host/writer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "host/dos_error.h"
#include "host/ending.h"

namespace host {

struct Writer::Sending {
  explicit Sending(OutputFile file) : out(std::move(file)) {}
  OutputFile out;
  bool in_background = false;  // written by the sending thread rather than the caller
  std::atomic<int> error{0};   // the sending thread's first failure of `out`
  unsigned unwritten = 0;      // buffers sent and not written yet, under the thread's lock
};

namespace {

// A buffer on its way to its output.
struct Send {
  OutputFile* out;
  std::atomic<int>* error;
  unsigned* unwritten;
  std::string bytes;
};

// The one thread that writes the full buffers of every writer of a new file, in the order
// they were sent. It lives as long as the program, which ends it: a writer waits for its
// own buffers before it finishes or goes, so none is cut off by the end.
class Sender {
 public:
  static Sender& the_one() {
    static Sender* const sender = new Sender;
    return *sender;
  }

  // Hands `send` to the thread, after waiting while kAhead buffers are still to be written.
  void send(Send send) {
    std::unique_lock hold(lock_);
    written_.wait(hold, [this] { return ahead_ < kAhead; });
    ++ahead_;
    ++*send.unwritten;
    queue_.push_back(std::move(send));
    work_.notify_one();
  }

  // An empty buffer with room for `size` bytes: one written already, where there is one.
  std::string room(std::size_t size) {
    std::string buffer;
    {
      const std::lock_guard hold(lock_);
      if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    buffer.reserve(size);
    return buffer;
  }

  // Until every buffer sent with `unwritten` is written.
  void wait_for(const unsigned& unwritten) {
    std::unique_lock hold(lock_);
    written_.wait(hold, [&unwritten] { return unwritten == 0; });
  }

 private:
  // Enough to keep the disk busy while the next buffer is made, and little memory.
  static constexpr unsigned kAhead = 2;

  Sender() { std::thread([this] { run(); }).detach(); }

  void run() {
    keep_signals_from_this_thread();
    std::unique_lock hold(lock_);
    for (;;) {
      work_.wait(hold, [this] { return !queue_.empty(); });
      Send send = std::move(queue_.front());
      queue_.pop_front();
      hold.unlock();
      // An output that failed takes no more bytes: its first failure is the one told.
      if (send.error->load() == 0) {
        if (const int err = send.out->write(std::as_bytes(std::span(send.bytes.data(), send.bytes.size()))); err != 0) {
          send.error->store(err);
        }
      }
      send.bytes.clear();
      hold.lock();
      if (spare_.size() < kAhead) spare_.push_back(std::move(send.bytes));
      --ahead_;
      --*send.unwritten;
      written_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable written_;
  std::deque<Send> queue_;
  std::vector<std::string> spare_;  // written buffers, kept for their room
  unsigned ahead_ = 0;              // buffers sent and not written yet, of every writer
};

}  // namespace

Writer::Writer(OutputFile out) : sending_(std::make_unique<Sending>(std::move(out))) {}
Writer::Writer(Writer&& other) noexcept
    : sending_(std::move(other.sending_)),
      buffer_(std::move(other.buffer_)),
      full_(other.full_),
      error_(other.error_.load()),
      finished_(other.finished_) {}

Writer& Writer::operator=(Writer&& other) noexcept {
  if (this != &other) {
    if (sending_) wait_for_sends();
    sending_ = std::move(other.sending_);
    buffer_ = std::move(other.buffer_);
    full_ = other.full_;
    error_ = other.error_.load();
    finished_ = other.finished_;
  }
  return *this;
}

Writer::~Writer() {
  if (sending_) wait_for_sends();
}

Result<Writer> Writer::replacing(std::string_view dos_path, FileSystem& fs) {
  Result<OutputFile> out = OutputFile::begin(dos_path, fs);
  if (!out) return Result<Writer>::failure_of(out);
  // The room is taken when the first text comes: a run may hold many writers, each sent
  // out already but for its last bytes.
  return Writer(std::move(out).value());
}

void Writer::send_in_background() {
  if (sending_->out.writes_in_place() || finished_) return;
  sending_->in_background = true;
  full_ = kSentBufferSize;
}

Writer Writer::standard_output() { return Writer(OutputFile::standard_output()); }

int Writer::error() const {
  const int err = error_;
  return err != 0 ? err : sending_->error.load();
}

const FailureDetail& Writer::failure() const { return sending_->out.failure(); }

std::optional<FileId> Writer::target() const { return sending_->out.target(); }

int Writer::write(std::string_view text) {
  return append([text](std::string& buffer) { buffer.append(text); });
}

void Writer::take_room() {
  if (!sending_->in_background) {
    buffer_.reserve(full_ + 1024);
    return;
  }
  std::string room = Sender::the_one().room(full_ + 1024);
  room.append(buffer_);
  buffer_.swap(room);
}

void Writer::wait_for_sends() {
  if (!sending_->in_background) return;
  Sender::the_one().wait_for(sending_->unwritten);
  if (error_ == 0) error_ = sending_->error.load();
}

int Writer::flush() {
  if (error_ == 0) error_ = sending_->error.load();
  if (!buffer_.empty() && error_ == 0) {
    if (finished_) {
      // After `finish` the output is closed: nothing more may reach it.
      error_ = kAccessDenied;
    } else if (sending_->in_background) {
      // The next text takes its room when it comes (`take_room`), so that a writer with
      // no more to write holds none.
      Sender::the_one().send({&sending_->out, &sending_->error, &sending_->unwritten, std::move(buffer_)});
      buffer_ = std::string();
      return error_;
    } else {
      error_ = sending_->out.write(std::as_bytes(std::span(buffer_.data(), buffer_.size())));
    }
  }
  buffer_.clear();
  return error_;
}

int Writer::finish() {
  if (finished_) return error_;
  flush();
  wait_for_sends();
  finished_ = true;
  if (error_ != 0) {
    sending_->out.discard();
    return error_;
  }
  error_ = sending_->out.commit();
  return error_;
}

int Writer::finish_together(std::span<Writer* const> writers, Writer** failed, std::span<const FileId> inputs) {
  Writer* first = nullptr;
  for (Writer* writer : writers) {
    if (!writer->finished_) writer->flush();
  }
  for (Writer* writer : writers) {
    if (!writer->finished_) writer->wait_for_sends();
    if (writer->error_ != 0 && first == nullptr) first = writer;
  }
  std::vector<OutputFile*> outputs;
  for (Writer* writer : writers) {
    writer->finished_ = true;
    outputs.push_back(&writer->sending_->out);
  }
  if (first == nullptr) {
    OutputFile* failed_output = nullptr;
    if (const int err = commit_together(outputs, &failed_output, inputs); err != 0) {
      for (Writer* writer : writers) {
        if (&writer->sending_->out == failed_output) {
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
  return first != nullptr ? first->error_.load() : 0;
}

}  // namespace host
