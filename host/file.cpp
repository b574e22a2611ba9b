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

Result<File> File::create(std::string_view dos_path) {
  Result<File> file = open_for_writing(dos_path);
  if (!file) return file;
  if (const int err = file->truncate(); err != 0) return Result<File>::failure(err);
  return file;
}

int File::write(std::string_view text) { return write(std::as_bytes(std::span(text.data(), text.size()))); }

}  // namespace host
