// The lines on standard error that tell the sysop what went wrong and where: the program,
// what it was doing, the host path it tried and the host's reason, as coreutils' error()
// writes them. Pure text; main writes them after the console has given the terminal back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file_owner.h"
#include "host/paths.h"
#include "host/result.h"

namespace host {

/// The host's reason for a DOS error number, for failures where the host told none (a
/// Windows host, a failure the program itself decided): "access denied", "disk full".
std::string dos_error_text(int dos_error);

/// A text that may hold a name from the BBS's data, as any message shows it: control
/// bytes become '?', so a damaged name cannot drive the sysop's terminal.
std::string printable(std::string_view text);

/// A command-line argument as a message quotes it: between single quotes, always, its
/// control bytes as printable() shows them.
std::string quoted(std::string_view argument);

/// A path or name as a diagnostic shows it: as it is when it holds only plain printable
/// bytes, else between single quotes; control bytes become '?', so a damaged name cannot
/// drive the sysop's terminal.
std::string shown_path(std::string_view path);

/// What a failed operation was doing, for `failure_line`.
struct FailedOperation {
  std::string_view program;   // "veldrin"
  std::string_view doing;     // "open", "create", "read", "write"
  std::string_view dos_path;  // the path as the sysop or the BBS wrote it
  int dos_error = 0;
  const FailureDetail* detail = nullptr;
  /// The drive letter of `dos_path` when it has one that no DOS_DRIVE_<letter> maps and
  /// the host has no such drive of its own.
  std::optional<char> unmapped_drive;
  /// The drive letter of `dos_path` and its folder when its DOS_DRIVE_<letter> names a
  /// folder that does not exist.
  std::optional<DriveFolder> missing_drive_folder;
  /// Whose the file is, when access was denied to a file of another user.
  std::optional<OtherOwner> other_owner;
};

/// "veldrin: cannot create /srv/bbs/out/ALLFILES.TXT: Permission denied". A file that was
/// not found under an unmapped drive letter is told as that: "veldrin: C: in
/// 'C:\BBS\ALLFILES.TXT' is not mapped: set DOS_DRIVE_C to the folder that stands for C:".
/// One not found under a drive letter whose folder is missing says so: "veldrin: cannot
/// open /srv/bbs/c/BBS/LISTER.CFG: the folder of C:, /srv/bbs/c, does not exist: set
/// DOS_DRIVE_C to the folder that stands for C:".
/// Access denied to a file of another user says whose it is: "... Permission denied (the
/// file belongs to root, this run's user is bbs)".
/// The path is the host's, else the BBS's; the reason the host's, else the number's.
std::string failure_line(const FailedOperation& failed);

/// The same for `program`, with what the host tells of `dos_path`: a drive letter that
/// stands for nothing, a drive folder that is missing, and, where a file the run makes or
/// locks was denied, its owner when that is another user (a run as another, with sudo).
std::string failure_line(std::string_view program, std::string_view doing, std::string_view dos_path, int dos_error,
                         const FailureDetail& detail);

/// "<program>: <text>", for the diagnostics and warnings the programs word themselves.
std::string program_line(std::string_view program, std::string_view text);

}  // namespace host
