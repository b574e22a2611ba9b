// The calls of posix_host.h that Linux has of its own, the portable way, for the other
// POSIX hosts.
#include <unistd.h>

#include <cerrno>

#include "host/posix_host.h"

namespace host::posix {

bool random_bytes(std::span<unsigned char> out) { return read_urandom(out); }

void start_writeback(int, off_t, off_t) {}

int reserve_room(int, off_t) { return EOPNOTSUPP; }

int open_leaving_access_time(const std::string& host_path, int flags) { return open_fd(host_path, flags); }

ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset) { return ::pread(fd, buffer, size, offset); }

int exchange_names(const std::string&, const std::string&) { return ENOSYS; }

}  // namespace host::posix
