/*
 * Gathers small pieces in a buffer and hands them to the file in order; the first error stays in
 * error_, and later writes and flushes return it without touching the file.
 */
#include "menu/menu_file.h"

namespace menu {

host::Result<MenuFile> MenuFile::create(std::string_view dos_path) {
  host::Result<host::File> file = host::File::create(dos_path);
  if (!file) return host::Result<MenuFile>::failure(file.error());
  return MenuFile(std::move(file).value());
}

int MenuFile::write(std::string_view text) {
  if (error_ != 0) return error_;
  if (buffer_.size() + text.size() <= kBufferSize) {
    buffer_.append(text);
    return buffer_.size() == kBufferSize ? flush() : 0;
  }
  // The held bytes come earlier in the output, so they must go out before this piece is buffered
  // or written.
  if (const int err = flush(); err != 0) return err;
  if (text.size() < kBufferSize) {
    buffer_.append(text);
    return 0;
  }
  // A piece larger than the buffer goes straight through rather than growing it.
  error_ = file_.write(text);
  return error_;
}

int MenuFile::flush() {
  if (error_ != 0) return error_;
  if (buffer_.empty()) return 0;
  error_ = file_.write(buffer_);
  buffer_.clear();
  return error_;
}

int MenuFile::close() {
  const int flushed = flush();
  // Closes even after a failed flush, whose error wins.
  const int closed = file_.close();
  if (flushed != 0) return flushed;
  error_ = closed;
  return closed;
}

}  // namespace menu
