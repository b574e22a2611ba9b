// Reads arbitrary bytes as a lister configuration file: every line comes without CR, LF
// or 0x1A, reading ends, and each line's area number is what a plain reading of its
// leading blanks, sign and digits gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/file.h"
#include "lister/config_reader.h"

namespace {

std::int16_t reference_area_number(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || (line[i] >= 9 && line[i] <= 13))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::uint16_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(line[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

const std::string& scratch_path() {
  static const std::string path = "/tmp/fuzz_config." + std::to_string(::getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  auto file = host::File::open_existing(scratch_path(), host::Access::read_only);
  if (!file) __builtin_trap();
  lister::ConfigStream config(std::move(file).value());
  std::size_t lines = 0;
  for (;;) {
    const std::string line = lister::read_config_line(config);
    if (line.find_first_of(std::string("\r\n\x1a", 3)) != std::string::npos) __builtin_trap();
    if (lister::parse_area_number(line) != reference_area_number(line)) __builtin_trap();
    if (line.empty() && ++lines > 2) break;  // past the two path lines, an empty line ends the list
    if (++lines > size + 3) __builtin_trap();  // more lines than bytes: the reader does not end
  }
  return 0;
}
