/*
 * Builds one-line messages as strings and writes nothing itself. The failure_line that takes
 * separate arguments asks the host about the drive letter and, for some failures, the file's
 * owner, then packs the answers into a FailedOperation. The other failure_line picks the wording
 * from that record alone. Paths and owner names pass through printable or shown_path on the way
 * in, and program_line puts the program's name in front.
 */
#include "host/diagnostic.h"

#include "host/dos_error.h"

namespace host {

std::string dos_error_text(int dos_error) {
  switch (dos_error) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kSharingViolation: return "the file is in use by another program";
    case kReadPastEnd: return "read past the end of the file";
    case kDiskFull: return "disk full";
    case kWriteProtected: return "the disk is write-protected";
    case kDriveNotReady: return "the drive is not ready";
    case kWriteFault: return "write fault";
    case kReadFault: return "read fault";
    case kGeneralFailure: return "input/output error";
    default: return "error " + std::to_string(dos_error);
  }
}

namespace {

// The cast matters where char is signed: bytes from 0x80 up would compare as negative and turn
// into '?', spoiling UTF-8 names.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out.push_back(is_control(c) ? '?' : c);
  return out;
}

std::string quoted(std::string_view argument) {
  std::string out = "'";
  out += printable(argument);
  out.push_back('\'');
  return out;
}

std::string shown_path(std::string_view path) {
  // An empty path starts as not plain, so it shows as '' instead of leaving a gap in the message.
  bool plain = !path.empty();
  for (const char c : path) {
    if (is_control(c) || c == ' ' || c == '\'' || c == '"') plain = false;
  }
  if (plain) return printable(path);
  std::string out = "'";
  out += printable(path);
  out.push_back('\'');
  return out;
}

std::string failure_line(const FailedOperation& failed) {
  // Only errors 2 and 3 let a drive explain the failure; error 5 on an unmapped C: still gets the
  // ordinary "cannot open" line.
  const bool missing = failed.dos_error == kFileNotFound || failed.dos_error == kPathNotFound;
  if (missing && failed.unmapped_drive) {
    const char letter = *failed.unmapped_drive;
    std::string text;
    text.push_back(letter);
    text += ": in '";
    text += printable(failed.dos_path);
    text += "' is not mapped: set DOS_DRIVE_";
    text.push_back(letter);
    text += " to the folder that stands for ";
    text.push_back(letter);
    text.push_back(':');
    return program_line(failed.program, text);
  }
  // Path and reason fall back separately: host path "/x" with an empty reason and error 87 gives
  // "cannot open /x: error 87".
  const bool has_path = failed.detail != nullptr && !failed.detail->host_path.empty();
  const bool has_reason = failed.detail != nullptr && !failed.detail->reason.empty();
  std::string text = "cannot ";
  text += failed.doing;
  text += ' ';
  text += shown_path(has_path ? std::string_view(failed.detail->host_path) : failed.dos_path);
  text += ": ";
  if (missing && failed.missing_drive_folder) {
    const DriveFolder& drive = *failed.missing_drive_folder;
    text += "the folder of ";
    text.push_back(drive.letter);
    text += ":, " + shown_path(drive.folder) + ", does not exist: set DOS_DRIVE_";
    text.push_back(drive.letter);
    text += " to the folder that stands for ";
    text.push_back(drive.letter);
    text.push_back(':');
    return program_line(failed.program, text);
  }
  text += has_reason ? failed.detail->reason : dos_error_text(failed.dos_error);
  if (failed.dos_error == kAccessDenied && failed.other_owner) {
    text += " (the file belongs to " + printable(failed.other_owner->owner) + ", this run's user is " +
            printable(failed.other_owner->user) + ")";
  }
  return program_line(failed.program, text);
}

std::string failure_line(std::string_view program, std::string_view doing, std::string_view dos_path, int dos_error,
                         const FailureDetail& detail) {
  std::optional<OtherOwner> owner;
  // The operation is matched by its exact word, so rewording "create" or "lock" at a caller drops
  // the owner note.
  if (dos_error == kAccessDenied && (doing == "create" || doing == "lock")) owner = other_owner(detail.host_path);
  // The record borrows the views and the address of detail, which is fine because it lasts only
  // for this call.
  return failure_line({program, doing, dos_path, dos_error, &detail, unmapped_drive(dos_path),
                       missing_drive_folder(dos_path), std::move(owner)});
}

std::string program_line(std::string_view program, std::string_view text) {
  std::string out(program);
  out += ": ";
  out += text;
  return out;
}

}  // namespace host
