// Paths as the BBS and its sysop write them ("C:\BBS\DATA\FBASES.DAT"), turned into paths
// the host can open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// Splits a path at every "\" and "/". A leading separator gives an empty first part, a
/// trailing one an empty last part; separators in a row give empty parts between them.
std::vector<std::string> split_dos_path(std::string_view dos_path);

/// A byte of a name as DOS compares names: an ASCII letter in upper case, any other byte
/// as it is. The one case folding of both programs.
constexpr char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// True when the names are equal ignoring the case of ASCII letters only, as DOS compares
/// file names. Bytes from 0x80 up must match exactly.
bool same_dos_name(std::string_view a, std::string_view b);

/// The folder part of a BBS path, up to and with its last "\" or "/"; empty when it has
/// none, which names the current folder.
std::string_view dos_folder_of(std::string_view dos_path);

/// Notes that the BBS path `dos_path`, taken from the command line, is host text: its
/// names are the host's own text (its bytes on POSIX, the characters typed on Windows),
/// never code page 437. So is every path that begins with it (a file in a folder given as
/// an argument, the state's ".lock").
void note_host_text(std::string_view dos_path);

/// How many bytes at the start of `dos_path` are host text: the longest noted path it
/// begins with, else 0.
std::size_t host_text_length(std::string_view dos_path);

/// The host path for a BBS path: a leading drive letter ("C:") is replaced by the folder
/// named in the environment variable DOS_DRIVE_<letter> when it is set; "\" becomes the
/// host separator; and each part that does not exist under its exact name is replaced by
/// the name in its folder that matches it case-blind, the least in byte order when there
/// are several. Parts that match nothing, and all parts after them, stay as written, so
/// opening the result fails the way a missing file should.
std::string resolve_dos_path(std::string_view dos_path);

/// The drive letter, in upper case, that starts `dos_path` when nothing stands for it: no
/// DOS_DRIVE_<letter> is set and the host has no drive of its own by that letter (a POSIX
/// host has none). A file not found under it was looked for in the wrong place.
std::optional<char> unmapped_drive(std::string_view dos_path);

/// A drive letter and the folder that its DOS_DRIVE_<letter> names for it.
struct DriveFolder {
  char letter = 0;     // in upper case
  std::string folder;  // as the variable holds it
};

/// The drive letter that starts `dos_path` and its folder, when DOS_DRIVE_<letter> names a
/// folder that does not exist: every file under the letter is looked for where nothing is.
std::optional<DriveFolder> missing_drive_folder(std::string_view dos_path);

/// Forgets the folder listings that case-blind matching keeps. Listings are re-read on
/// their own when a folder changes; tests call this to start clean.
void forget_folder_listings();

}  // namespace host
