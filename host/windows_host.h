// What the Windows files of the host layer share: BBS paths as the wide paths Windows
// opens, Windows error codes as DOS error numbers, and the handles behind descriptors.
// Included by *_windows.cpp files only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "host/file_identity.h"
#include "host/file_system.h"

namespace host::windows {

/// The wide path for a BBS path. Its bytes are code page 437 (the configuration file,
/// FBASES.DAT and the dialogue all hold DOS text) and become UTF-16 through the project's
/// own table, never the machine's OEM code page, which follows the locale; only a path
/// from the command line (`host::note_host_text`), and a path that begins with one, is host
/// text, UTF-8 from the wide command line, up to that path's end. "/" becomes "\". A
/// leading drive letter is replaced by the folder in DOS_DRIVE_<letter> when that is set;
/// otherwise Windows' own drive letters apply, and Windows matches letter case.
std::wstring wide_path(std::string_view dos_path);

/// The UTF-16 form of code-page-437 text, byte for byte; ASCII stays as it is.
std::wstring wide_from_cp437(std::string_view text);

/// The UTF-16 code of a code-page-437 byte's glyph as the PC shows it, with the pictures
/// of 0x01-0x1F and 0x7F (host/cp437.h), for drawing on the console.
wchar_t glyph_code_point(unsigned char byte);

/// UTF-8 for a wide text, as the host-neutral headers hand paths around.
std::string utf8_from_wide(std::wstring_view text);

/// UTF-16 for UTF-8 text, the way back from `utf8_from_wide`.
std::wstring wide_from_utf8(std::string_view text);

/// A file's identity from what Windows tells of an open handle: its volume and file index.
inline FileId file_id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

/// The DOS error number for a Windows error code. Windows keeps the DOS numbers for the
/// failures DOS knew (2, 3, 4, 5, 32 sharing violation); disk full (112, 39) is 101, the
/// drive's own errors 19-31 are 150-162, bad names are "path not found", a broken pipe a
/// write fault (160), and every other code a general failure (162).
int dos_error_from_windows(DWORD error);

/// True when `fs` refuses `call` on `host_path`: the Windows error code it gave is then the
/// thread's last error, as a failed call would leave it, and the call must not be made.
inline bool refused(FileSystem& fs, FileCall call, std::string_view host_path) {
  const int err = fs.refuses(call, host_path);
  if (err != 0) ::SetLastError(static_cast<DWORD>(err));
  return err != 0;
}

/// The Windows handle behind a C runtime descriptor; 0, 1 and 2 are the standard handles.
HANDLE handle_of(int fd);

}  // namespace host::windows
