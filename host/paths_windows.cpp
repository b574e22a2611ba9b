// BBS paths on Windows, which matches letter case and reads "\" itself: what is left is the
// character set of the names and the drive letters a sysop may map.
#include <io.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/paths.h"
#include "host/windows_host.h"

namespace host {

namespace windows {

// Decoded from the project's own table, so that screen and names agree on every byte.
wchar_t glyph_code_point(unsigned char byte) {
  const std::string_view utf8 = cp437_glyph(byte);
  const auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.size() == 1) return static_cast<wchar_t>(b(0));
  if (utf8.size() == 2) return static_cast<wchar_t>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
  return static_cast<wchar_t>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
}

namespace {

std::wstring drive_root(char letter) {
  const char upper = dos_upper(letter);
  const std::wstring name = std::wstring(L"DOS_DRIVE_") + static_cast<wchar_t>(upper);
  wchar_t buffer[32768];
  const DWORD n = ::GetEnvironmentVariableW(name.c_str(), buffer, static_cast<DWORD>(std::size(buffer)));
  if (n == 0 || n >= std::size(buffer)) return {};
  return std::wstring(buffer, n);
}

}  // namespace

std::wstring wide_from_cp437(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Below 0x80 the bytes are ASCII, control bytes included: in a name they are the bytes
    // themselves, never the PC's pictures.
    out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : glyph_code_point(byte));
  }
  return out;
}

std::string utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::wstring wide_path(std::string_view dos_path) {
  std::wstring out;
  std::size_t host_text = host_text_length(dos_path);
  if (dos_path.size() >= 2 && dos_path[1] == ':' &&
      ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z'))) {
    if (std::wstring root = drive_root(dos_path[0]); !root.empty()) {
      out = std::move(root);
      dos_path.remove_prefix(2);
      host_text = host_text > 2 ? host_text - 2 : 0;
      const bool rest_has_separator = !dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/');
      const bool root_has_separator = out.back() == L'\\' || out.back() == L'/';
      if (rest_has_separator && root_has_separator) out.pop_back();
      if (!rest_has_separator && !root_has_separator) out.push_back(L'\\');
    }
  }
  // A command line's part as typed, whole; the BBS's own part in code page 437.
  out += wide_from_utf8(dos_path.substr(0, host_text));
  out += wide_from_cp437(dos_path.substr(host_text));
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

HANDLE handle_of(int fd) {
  switch (fd) {
    case 0: return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return ::GetStdHandle(STD_ERROR_HANDLE);
    default: return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  }
}

}  // namespace windows

std::string resolve_dos_path(std::string_view dos_path) { return windows::utf8_from_wide(windows::wide_path(dos_path)); }

std::optional<char> unmapped_drive(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  char letter = dos_path[0];
  letter = dos_upper(letter);
  if (letter < 'A' || letter > 'Z' || !windows::drive_root(letter).empty()) return std::nullopt;
  const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
  if (::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR) return std::nullopt;
  return letter;
}

std::optional<DriveFolder> missing_drive_folder(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  const char letter = dos_upper(dos_path[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const std::wstring root = windows::drive_root(letter);
  if (root.empty() || ::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const DWORD err = ::GetLastError();
  if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return std::nullopt;
  return DriveFolder{letter, windows::utf8_from_wide(root)};
}

// Windows keeps no listings of ours: it matches names case-blind itself.
void forget_folder_listings() {}

}  // namespace host
