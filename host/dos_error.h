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

}  // namespace host
