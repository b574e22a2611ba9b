// DOS error numbers, the language in which both programs report failed file operations.
// The space is closed: every failure of the host becomes one of these, and one that has
// no number of its own is a general failure, with the host's reason still in the
// diagnostic. The numbers from 150 on are those a Turbo Pascal program such as the BBS
// reports for the drive's own errors.
#pragma once

namespace host {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;  // Windows: the file is held by another program
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kWriteProtected = 150;   // the first of the drive's errors
inline constexpr int kDriveNotReady = 152;
inline constexpr int kWriteFault = 160;       // also a pipe or terminal whose reader has gone
inline constexpr int kReadFault = 161;
inline constexpr int kGeneralFailure = 162;   // the last of the drive's errors, and any other

}  // namespace host
