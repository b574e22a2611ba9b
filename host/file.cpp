/*
 * Hands an open file from one File to another, so that a single object holds the descriptor and
 * closes it.
 */
#include "host/file.h"

#include <utility>

namespace host {

File::File(File&& other) noexcept
    : fs_(other.fs_),
      fd_(other.fd_),
      host_path_(std::move(other.host_path_)),
      failure_reason_(std::move(other.failure_reason_)),
      size_(other.size_),
      id_(other.id_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Comes before fd_ is overwritten, or the descriptor held so far would stay open with no
    // owner.
    close();
    fs_ = other.fs_;
    fd_ = other.fd_;
    host_path_ = std::move(other.host_path_);
    failure_reason_ = std::move(other.failure_reason_);
    size_ = other.size_;
    id_ = other.id_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { close(); }

}  // namespace host
