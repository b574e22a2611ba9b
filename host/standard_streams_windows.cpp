#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <initializer_list>
#include <string>

#include "host/standard_streams.h"

namespace host {

// The C runtime opens them in text mode, where "\r\n" goes out as "\r\r\n" and a 0x1A
// byte read ends the input. A closed pipe is a failed write already.
void prepare_standard_streams() {
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
}

}  // namespace host

namespace host {

// Written to the handle itself, past the C runtime's text mode (which the lister leaves
// on standard error), so the line ends once in CR LF either way.
void write_standard_error_line(std::string_view line) {
  const std::string text = std::string(line) + "\r\n";
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  for (std::size_t done = 0; done < text.size();) {
    DWORD n = 0;
    if (!::WriteFile(err, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0) return;
    done += n;
  }
}

}  // namespace host

namespace host {

// Two console handles are the one console a program has; two handles of one file (a
// scheduled job's `>NIGHTLY.LOG 2>&1`) are one file when their volume and index agree; two
// pipes are one where Windows can compare them (CompareObjectHandles, Windows 10 on),
// else they count as two, as separate pipes are.
bool standard_output_and_error_share_a_stream() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || out == nullptr || err == nullptr) return false;
  if (out == err) return true;
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode) != 0 && ::GetConsoleMode(err, &mode) != 0) return true;
  const DWORD type = ::GetFileType(out);
  if (type != ::GetFileType(err)) return false;
  if (type == FILE_TYPE_PIPE) {
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    const HMODULE kernel = ::GetModuleHandleW(L"kernelbase.dll");
    const auto compare =
        kernel != nullptr ? reinterpret_cast<Compare>(reinterpret_cast<void*>(::GetProcAddress(kernel, "CompareObjectHandles")))
                          : nullptr;
    return compare != nullptr && compare(out, err) != 0;
  }
  if (type != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return ::GetFileInformationByHandle(out, &a) != 0 && ::GetFileInformationByHandle(err, &b) != 0 &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace host
