// Reads arbitrary bytes as a lister configuration file and compares every line and its
// area number with a model of the rule that works on the whole file at once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "lister/config_reader.h"

namespace {

// The rule, read straight from the raw bytes rather than through the reader's stream: the
// lines of the data (every CR gone, nothing from a 0x1A on), each cut at its first zero
// byte; the area number as the value of the digits after blanks and a sign, in 16 bits.
std::vector<std::string> model_lines(std::string_view bytes) {
  std::string data;
  for (const char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c != '\r') data.push_back(c);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t end = std::min(data.find('\n', start), data.size());
    const std::string line = data.substr(start, end - start);
    lines.push_back(line.substr(0, line.find('\0')));
    start = end + 1;
  }
  return lines;
}

long model_area_number(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return 0;
  long sign = 1;
  if (line[i] == '+' || line[i] == '-') sign = line[i++] == '-' ? -1 : 1;
  long value = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) value = (value * 10 + (line[i++] - '0')) % 65536;
  value = (sign * value % 65536 + 65536) % 65536;
  return value >= 32768 ? value - 65536 : value;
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
  auto file = host::File::open_existing(scratch_path(), host::Access::in_order);
  if (!file) __builtin_trap();
  lister::ConfigStream config(std::move(file).value());
  const std::vector<std::string> want = model_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  // The reader gives the model's lines in order, then empty lines for ever.
  for (std::size_t n = 0; n < want.size() + 2; ++n) {
    const std::string line = lister::read_config_line(config);
    if (line != (n < want.size() ? want[n] : std::string())) __builtin_trap();
    if (lister::parse_area_number(line) != model_area_number(line)) __builtin_trap();
  }
  return 0;
}
