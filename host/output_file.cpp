#include "host/output_file.h"

#include <utility>

namespace host {

OutputFile OutputFile::standard_output() {
  OutputFile out;
  out.mode_ = Mode::stream;
  out.fd_ = 1;  // the descriptor of standard output on every host
  return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    mode_ = other.mode_;
    fd_ = other.fd_;
    slot_ = other.slot_;
    emptied_ = other.emptied_;
    new_path_ = std::move(other.new_path_);
    target_path_ = std::move(other.target_path_);
    target_ = other.target_;
    other.fd_ = -1;
    other.slot_ = -1;
    other.new_path_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

}  // namespace host
