// Feeds arbitrary template bytes through one MIDDLE.ANS pass and through the HEADER.ANS /
// FOOTER.ANS line copy, whole and in pieces: the two copies must agree, every copied line
// must end in CR LF and hold at most 255 bytes before it, and a pass must only ever grow
// the text by the placeholders it replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "menu/template_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] + 1u;
  const std::uint32_t count = data[1] * 65537u;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string pass = menu::middle_pass(bytes, "Name %2 %1", count);
  if (pass.size() > bytes.size() * 11) __builtin_trap();

  const std::string whole = menu::copied_lines(bytes);
  menu::LineCopier copier;
  std::string in_pieces;
  for (std::size_t at = 0; at < bytes.size() && !copier.done(); at += piece) {
    in_pieces += copier.feed(bytes.substr(at, piece));
  }
  in_pieces += copier.finish();
  if (whole != in_pieces) __builtin_trap();
  if (whole.size() < 2 || whole.substr(whole.size() - 2) != "\r\n") __builtin_trap();
  std::size_t line_start = 0;
  for (std::size_t at = whole.find("\r\n"); at != std::string::npos; at = whole.find("\r\n", line_start)) {
    if (at - line_start > menu::kLineCapacity) __builtin_trap();
    line_start = at + 2;
  }
  return 0;
}
