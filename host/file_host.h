// What the host-neutral part of File (file.cpp) and each host's own part (file_posix.cpp,
// file_windows.cpp) share. Included by those files only.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

/// True while a test has a read fault set (see set_read_fault).
bool read_fault_set();

/// The DOS error number that the test's read fault makes of a read of `host_path` at
/// `offset`, else 0.
int made_up_read_failure(std::string_view host_path, std::uint64_t offset);

}  // namespace host
