/*
 * Passes a held lock between objects, emptying the source so its handle closes once.
 */
#include "host/file_lock.h"

namespace host {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

}  // namespace host
