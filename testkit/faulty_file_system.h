// A file system for tests, in the manner of ninja's VirtualFileSystem: the host's own files,
// with whichever calls the test names made to fail. What each call is told of the host is
// counted, so a test can first learn the calls of a path and then fail each in turn.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace testkit {

/// The host error code that tells an input/output error (EIO; ERROR_GEN_FAILURE on
/// Windows), which the programs report as DOS error 162.
int io_error();

/// The reason a diagnostic gives for `io_error()`: the host's own text where it has one.
std::string io_error_reason();

class FaultyFileSystem final : public host::FileSystem {
 public:
  /// Fails the `nth` call (counted from 1) of kind `call`, on any path, with the host
  /// error `error`.
  void fail_nth(host::FileCall call, int nth, int error);

  /// Fails every call of kind `call` on a host path that ends in `path_end`, from the
  /// `from`th such call on (1: all of them), with `error`.
  void fail_on(std::string_view path_end, host::FileCall call, int error, int from = 1);

  /// The calls of kind `call` put to this file system so far, failed ones included; only
  /// those on host paths that end in `path_end` when it is given.
  int calls(host::FileCall call, std::string_view path_end = {}) const;

  /// The host path of the `nth` call (from 1) of kind `call` so far, for a test's trace.
  std::string path_of(host::FileCall call, int nth) const;

  int refuses(host::FileCall call, std::string_view host_path) override;

 private:
  struct Fault {
    host::FileCall call;
    std::string path_end;  // empty: any path, counted over all paths
    int from = 1;
    bool once = false;
    int error = 0;
    int seen = 0;  // the calls it applies to so far
  };
  std::vector<Fault> faults_;
  std::vector<std::pair<host::FileCall, std::string>> made_;
};

}  // namespace testkit
