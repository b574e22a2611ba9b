#include "host/file.h"

#include <utility>

namespace host {

File::File(File&& other) noexcept
    : fd_(other.fd_), host_path_(std::move(other.host_path_)), size_(other.size_), id_(other.id_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    host_path_ = std::move(other.host_path_);
    size_ = other.size_;
    id_ = other.id_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { close(); }

}  // namespace host
