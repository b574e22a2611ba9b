/*
 * Keeps a list of faults and a log of calls. Each call put to refuses is logged, then counted
 * against the faults it matches, and the result is an error number, or 0 to let it pass.
 */
#include "testkit/faulty_file_system.h"

namespace testkit {

void FaultyFileSystem::fail_nth(host::FileCall call, int nth, int error) {
  // The empty path end matches every path, since every string ends with the empty one.
  faults_.push_back({call, {}, nth, true, error, 0});
}

void FaultyFileSystem::fail_on(std::string_view path_end, host::FileCall call, int error, int from) {
  faults_.push_back({call, std::string(path_end), from, false, error, 0});
}

int FaultyFileSystem::calls(host::FileCall call, std::string_view path_end) const {
  int n = 0;
  for (const auto& [made_call, path] : made_) {
    if (made_call == call && std::string_view(path).ends_with(path_end)) ++n;
  }
  return n;
}

std::string FaultyFileSystem::path_of(host::FileCall call, int nth) const {
  for (const auto& [made_call, path] : made_) {
    // nth is counted down on matching calls only, because && skips the decrement for others.
    if (made_call == call && --nth == 0) return path;
  }
  return {};
}

int FaultyFileSystem::refuses(host::FileCall call, std::string_view host_path) {
  made_.emplace_back(call, std::string(host_path));
  int error = 0;
  for (Fault& fault : faults_) {
    if (fault.call != call || !host_path.ends_with(fault.path_end)) continue;
    // Every matching fault counts the call, even when an earlier one has already supplied the
    // error; the first due fault wins.
    const int n = ++fault.seen;
    if (error == 0 && (fault.once ? n == fault.from : n >= fault.from)) error = fault.error;
  }
  return error;
}

}  // namespace testkit
