/*
 * Turns the configuration file's bytes into lines and numbers: next_byte refills a buffer and
 * filters bytes, read_config_line gathers them up to an LF, and parse_area_number reads a finished
 * line. The first two share one ConfigStream, which only moves forward, so the order of calls
 * decides which line comes.
 */
#include "lister/config_reader.h"

namespace lister {
namespace {
constexpr int kEndOfData = -1;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kDosEndOfFile = 0x1A;
}  // namespace

int ConfigStream::next_byte() {
  while (!ended_) {
    if (at_ == size_) {
      const host::ReadResult got = file_.read(buffer_);
      at_ = 0;
      size_ = got.bytes;
      if (got.bytes == 0) ended_ = true;
      if (got.error != 0) read_error_ = got.error;
      // Back to the loop's test first: an empty refill has ended the data, and the buffer holds no
      // new byte.
      continue;
    }
    const auto byte = std::to_integer<unsigned char>(buffer_[at_++]);
    if (byte == kCarriageReturn) continue;
    if (byte == kDosEndOfFile) {
      ended_ = true;
      break;
    }
    return byte;
  }
  return kEndOfData;
}

std::string read_config_line(ConfigStream& config, LineFault* fault) {
  std::string line;
  bool cut = false;
  // Without `fault`, a line cut at a zero byte is still read to its LF, so the next call starts on
  // the next line.
  for (int byte = config.next_byte(); byte != kEndOfData && byte != '\n'; byte = config.next_byte()) {
    if (byte == 0) cut = true;
    if (fault != nullptr && (cut || line.size() >= kMostConfigLineBytes)) {
      *fault = cut ? LineFault::zero_byte : LineFault::too_long;
      return line;
    }
    if (!cut) line.push_back(static_cast<char>(byte));
  }
  return line;
}

std::int16_t parse_area_number(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || (line[at] >= '\t' && line[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
  std::uint16_t value = 0;  // wraps modulo 65536 as the digits come
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(line[at] - '0'));
  }
  // "-32769" has the value 32769 here; 0 minus that, modulo 65536, gives 32767.
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

}  // namespace lister
