// DOS error numbers on Windows, whose error codes began as DOS's own.
#include "host/dos_error.h"
#include "host/windows_host.h"

namespace host {

namespace windows {

int dos_error_from_windows(DWORD error) {
  switch (error) {
    case ERROR_HANDLE_DISK_FULL:  // 39
    case ERROR_DISK_FULL:         // 112
      return kDiskFull;
    case ERROR_INVALID_NAME:          // 123: a byte no Windows name may hold
    case ERROR_BAD_PATHNAME:          // 161
    case ERROR_DIRECTORY:             // 267: a file where a folder should be
    case ERROR_FILENAME_EXCED_RANGE:  // 206
    case ERROR_BAD_NETPATH:           // 53
    case ERROR_BAD_NET_NAME:          // 67
      return kPathNotFound;
    case ERROR_INVALID_DRIVE: return kPathNotFound;  // 15: no such drive letter
    default: break;
  }
  // 19 write-protected medium ... 31 general failure: the device errors, as DOS reports
  // them to a program that asked the drive and got no answer it could retry.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) return static_cast<int>(error) - 19 + 150;
  // A failure with no code is still a failure.
  if (error == 0) return kGeneralFailure;
  return static_cast<int>(error);
}

}  // namespace windows
}  // namespace host
