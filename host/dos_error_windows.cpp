// DOS error numbers on Windows, whose error codes began as DOS's own.
#include "host/dos_error.h"
#include "host/windows_host.h"

namespace host {

namespace windows {

int dos_error_from_windows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:         // 15: no such drive letter
    case ERROR_BAD_NETPATH:           // 53
    case ERROR_BAD_NET_NAME:          // 67
    case ERROR_BAD_PATHNAME:          // 161
    case ERROR_INVALID_NAME:          // 123: a byte no Windows name may hold
    case ERROR_FILENAME_EXCED_RANGE:  // 206
    case ERROR_DIRECTORY:             // 267: a file where a folder should be
    case ERROR_CANT_RESOLVE_FILENAME: // 1921: links that lead on for ever
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_SAME_DEVICE:  // 17
    case ERROR_FILE_EXISTS:      // 80: no new name of the run's own could be made
    case ERROR_CANNOT_MAKE:      // 82
    case ERROR_ALREADY_EXISTS:   // 183
    case ERROR_DIR_NOT_EMPTY:    // 145
      return kAccessDenied;
    case ERROR_SHARING_VIOLATION:  // 32
    case ERROR_LOCK_VIOLATION:     // 33: a part of the file locked by another program
      return kSharingViolation;
    case ERROR_HANDLE_EOF: return kReadPastEnd;  // 38
    case ERROR_HANDLE_DISK_FULL:  // 39
    case ERROR_DISK_FULL:         // 112
    case ERROR_FILE_TOO_LARGE:    // 223
      return kDiskFull;
    case ERROR_BROKEN_PIPE:  // 109: the reader of a pipe has gone
    case ERROR_NO_DATA:      // 232: a pipe being closed
      return kWriteFault;
    default: break;
  }
  // 19 write-protected medium ... 31 general failure: the device errors, as DOS reports
  // them to a program that asked the drive and got no answer it could retry.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
    return static_cast<int>(error - ERROR_WRITE_PROTECT) + kWriteProtected;
  }
  // Any other failure, one with no code included, is still a failure.
  return kGeneralFailure;
}

}  // namespace windows
}  // namespace host
