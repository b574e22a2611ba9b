// DOS error numbers, the language in which both programs report failed file operations.
#pragma once

namespace host {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kGeneralFailure = 162;

/// Maps a host errno to the DOS error number. `folder_exists` tells whether the folder that
/// should hold the file exists, which is what separates "file not found" (2) from
/// "path not found" (3) when the host says only that something was missing. Failures DOS
/// has no number for keep the host's own number.
int dos_error_from_errno(int err, bool folder_exists);

}  // namespace host
