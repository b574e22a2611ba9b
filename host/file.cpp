#include "host/file.h"

#include <utility>

#include "host/file_host.h"

namespace host {
namespace {

ReadFault g_read_fault = nullptr;

}  // namespace

void set_read_fault(ReadFault fault) { g_read_fault = fault; }

bool read_fault_set() { return g_read_fault != nullptr; }

int made_up_read_failure(std::string_view host_path, std::uint64_t offset) {
  return g_read_fault != nullptr ? g_read_fault(host_path, offset) : 0;
}

File::File(File&& other) noexcept
    : fd_(other.fd_),
      host_path_(std::move(other.host_path_)),
      failure_reason_(std::move(other.failure_reason_)),
      size_(other.size_),
      id_(other.id_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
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
