// veldrin's messages on standard output, as the sysop's scripts know them, each written
// once: the run and the dialogue say the same of the same file. A .DIR file's messages
// carry its name behind "Error opening " and "Error reading ".
#pragma once

#include <string_view>

namespace lister::message {

inline constexpr std::string_view kConfigNotOpened = "Error opening CFG file.";
inline constexpr std::string_view kConfigNotRead = "Error reading CFG file.";
inline constexpr std::string_view kOutputNotOpened = "Error opening output file.";
inline constexpr std::string_view kOutputNotWritten = "Error writing output file.";
inline constexpr std::string_view kExtendedNotOpened = "Error opening EXTENDED.DAT";
inline constexpr std::string_view kExtendedNotRead = "Error reading EXTENDED.DAT";
inline constexpr std::string_view kFbasesNotOpened = "Error opening FBASES.DAT";
inline constexpr std::string_view kFbasesNotRead = "Error reading FBASES.DAT";
inline constexpr std::string_view kStateNotRead = "Error reading state file.";
inline constexpr std::string_view kDirNotOpened = "Error opening ";
inline constexpr std::string_view kDirNotRead = "Error reading ";
// The dialogue's, for the configuration file it writes.
inline constexpr std::string_view kNewConfigNotOpened = "Error opening configuration file!";
inline constexpr std::string_view kNewConfigNotWritten = "Error writing configuration file!";

}  // namespace lister::message
