// Writes the listing section of an area whose .DIR file and EXTENDED.DAT hold arbitrary
// bytes: the section always ends with its totals line, and the console's cursor stays on
// the screen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/file.h"
#include "lister/area_section.h"
#include "console/console.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace {

std::string scratch(const char* name) { return "/tmp/fuzz_area_section." + std::to_string(::getpid()) + "." + name; }

void write_bytes(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) __builtin_trap();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // The first two bytes say where the .DIR file ends and EXTENDED.DAT begins.
  const std::size_t split = std::min<std::size_t>(bytes.size(), (std::size_t{data[0]} << 8 | data[1]) * 2);
  static const std::string dir_path = scratch("DIR"), ext_path = scratch("EXT"), out_path = scratch("OUT");
  write_bytes(dir_path, bytes.substr(0, split));
  write_bytes(ext_path, bytes.substr(split));

  auto dir = records::RecordFile::open(dir_path, records::kFileRecordSize);
  auto ext = records::RecordFile::open(ext_path, records::kExtendedRecordSize);
  auto out = host::Writer::replacing(out_path);
  if (!dir || !ext || !out) __builtin_trap();
  console::Console console;
  console.print("\r\nProcessing Area: FUZZ.DIR");
  console.move_cursor(35, console.cursor_row());
  console.print("Files:");
  lister::write_area_section(out.value(), bytes.substr(0, std::min<std::size_t>(bytes.size(), 40)), dir.value(),
                             ext.value(), console);
  if (out->finish() != 0) __builtin_trap();

  std::string tail;
  std::FILE* f = std::fopen(out_path.c_str(), "rb");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) tail.append(buffer, n);
  std::fclose(f);
  if (tail.size() < 9 || tail.substr(tail.size() - 9) != "file(s)\r\n") __builtin_trap();
  return 0;
}
