// The seam through which File and OutputFile reach the host's files, as ninja reaches the
// disk only through its DiskInterface: the host's own file system for the programs, and for
// tests one that fails whichever call they choose (testkit's FaultyFileSystem).
#pragma once

#include <string_view>

namespace host {

/// The kinds of host call that File and OutputFile make on a file or a folder.
enum class FileCall {
  open,     // opens or creates a file (a temporary one included) or a folder
  inspect,  // what a file is: its kind, length, links, owner, permissions
  read,
  write,
  reserve,   // room taken on the disk before a copy changes the target
  truncate,  // the copied target cut to its new length
  sync,      // the bytes, or a folder's names, put on the disk
  set_mode,  // the new file given the target's owner and permission bits
  lock,
  rename,    // the new file put in the target's place, or the old one put back
  exchange,  // two names swapped in one step: the new file and the target, or two of the run's own
  link,      // a second name made for the old target, which keeps it while the new one takes its place
  remove,
  close,
  list,  // a folder's names read, for the left-overs of killed runs
};

/// Every host call of File and OutputFile is first put to the file system they were
/// given, with the host path it is on. The host's own lets every call through; a test's
/// may fail one instead, with a host error code of its choice, which the call then
/// reports as the host would have.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// 0 to make `call` on `host_path`; else the host error (an errno on POSIX hosts, a
  /// Windows error code on Windows) that it fails with, unmade.
  virtual int refuses(FileCall call, std::string_view host_path) = 0;
};

/// The host's own file system, which refuses nothing.
FileSystem& system_file_system();

}  // namespace host
