// Reading the lister's configuration file: text lines, line 1 the data path, line 2 the
// listing path, then one decimal area number per line up to the first empty line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file.h"

namespace lister {

/// The configuration file read as text, front to back: every CR is dropped wherever it
/// stands, and a 0x1A byte ends the data, as DOS editors leave one behind the last line.
class ConfigStream {
 public:
  explicit ConfigStream(host::File file) : file_(std::move(file)) {}

  /// The next byte of the text, or -1 at the end of the data. A failed read ends the data
  /// too, and is kept for the run to report.
  int next_byte();

  /// The DOS error number of a read that the host failed, which ended the data; else 0.
  int read_error() const { return read_error_; }

  /// What the host told of the failed read: the file's host path and its reason.
  host::FailureDetail failure() const { return file_.failure(); }

  /// True once the data has ended: after its last byte, a 0x1A byte or a failed read. A
  /// line read empty before that was an empty line of the file.
  bool ended() const { return ended_; }

  /// The configuration file, for telling an output from the inputs.
  std::optional<host::FileId> id() const { return file_.id(); }

 private:
  host::File file_;
  std::array<std::byte, 4096> buffer_{};
  std::size_t size_ = 0;
  std::size_t at_ = 0;
  bool ended_ = false;
  int read_error_ = 0;
};

/// What stopped a line short of its LF, for a reader that refuses such a line.
enum class LineFault { none, zero_byte, too_long };

/// The longest configuration line read whole: no path or number comes near it.
inline constexpr std::size_t kMostConfigLineBytes = 64 * 1024;

/// The next line without its LF, whatever its length; a last line without a line end comes
/// whole. At the end of the data the line is empty, and stays so. A zero byte ends the text
/// of the line: what follows it up to the LF is not used. With `fault`, the reading stops
/// at a zero byte or after kMostConfigLineBytes bytes instead, and says which (a device of
/// zeros as the configuration file never ends otherwise).
std::string read_config_line(ConfigStream& config, LineFault* fault = nullptr);

/// The area number of a line, a signed 16-bit number: leading blanks and the bytes 9 to 13
/// are skipped, one "+" or "-" is taken, then the digits up to the first other byte. No digit
/// gives 0; a larger number is taken modulo 65536, so 32768 reads as -32768.
std::int16_t parse_area_number(std::string_view line);

}  // namespace lister
