// The text rules of the menu templates, as pure functions over their bytes: where a
// template's text ends, one pass of MIDDLE.ANS for an area, and the lines that HEADER.ANS
// and FOOTER.ANS give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace menu {

/// The DOS end-of-file mark. A template's text ends at its first 0x1A byte; what follows it
/// (a SAUCE record, say) is never used.
inline constexpr char kEndOfText = '\x1A';

/// Bytes of a HEADER.ANS or FOOTER.ANS line kept; the rest of a longer line is dropped.
inline constexpr std::size_t kLineCapacity = 255;

/// The bytes of a template file before its first 0x1A byte.
std::string_view template_text(std::string_view file_bytes);

/// One pass of MIDDLE.ANS over `file_bytes` (its text ends at a 0x1A byte) for one area:
/// "%1" gives `area_name`, "%2" the decimal `record_count`, every other byte passes
/// unchanged. A '%' before any other byte is written with that byte, which therefore never
/// starts a placeholder ("%%1" stays "%%1"); a '%' at the end of the text stays '%'. The
/// replacing texts are not looked at for placeholders.
std::string middle_pass(std::string_view file_bytes, std::string_view area_name, std::uint32_t record_count);

/// MIDDLE.ANS's text (cut at its 0x1A byte) taken apart once for its pass over every area,
/// which `append_to` adds to `out`: the runs of bytes between the placeholders, and the
/// placeholders.
class MiddlePass {
 public:
  explicit MiddlePass(std::string_view text);
  void append_to(std::string& out, std::string_view area_name, std::uint32_t record_count) const;

 private:
  struct Piece {
    std::size_t at = 0;    // the run of bytes in text_
    std::size_t size = 0;
    char placeholder = 0;  // after the run: '1', '2', or none at the end
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

/// Turns the bytes of HEADER.ANS or FOOTER.ANS, fed in pieces of any size, into the lines
/// copied to FBLIST.ANS: each line ends at a CR (an LF straight after it belongs to the
/// line end) and is written as its first 255 bytes and CR LF. An LF on its own is a byte
/// of the line. The text ends at a 0x1A byte. Every template gives at least one line, and
/// none is added behind a final line end.
class LineCopier {
 public:
  /// Takes the next bytes of the file; returns the copied form of the lines ended in them.
  std::string feed(std::string_view bytes);

  /// The file has ended: returns the copied form of a line still open, if any.
  std::string finish();

  /// True once a 0x1A byte has ended the text; later bytes are ignored.
  bool done() const { return done_; }

 private:
  void end_line(std::string& out);
  std::string line_;
  bool line_open_ = true;   // the first line exists even in an empty file
  bool after_cr_ = false;   // an LF now is part of the line end just taken
  bool done_ = false;
};

/// The copied lines of a whole HEADER.ANS or FOOTER.ANS held in memory.
std::string copied_lines(std::string_view file_bytes);

}  // namespace menu
