#include "host/file.h"

#include <utility>

namespace host {

File::File(File&& other) noexcept : fd_(other.fd_), host_path_(std::move(other.host_path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    host_path_ = std::move(other.host_path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { close(); }

int File::write(std::string_view text) { return write(std::as_bytes(std::span(text.data(), text.size()))); }

}  // namespace host
