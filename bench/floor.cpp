// The floor for the lister's benchmark: the reads the lister may not do without (one read
// per record it lists) and a sequential write of as many bytes as the listing has, with
// none of the formatting or the console.
//   floor <cfg file> <listing bytes>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "records/layouts.h"
#include "records/record_file.h"

using records::RecordFile;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor <cfg file> <listing bytes>\n");
    return 2;
  }
  std::ifstream cfg(argv[1], std::ios::binary);
  std::string data_path, listing_path, line;
  std::getline(cfg, data_path);
  std::getline(cfg, listing_path);
  if (!data_path.empty() && data_path.back() == '\r') data_path.pop_back();
  if (!listing_path.empty() && listing_path.back() == '\r') listing_path.pop_back();
  unsigned long long to_write = std::strtoull(argv[2], nullptr, 10);

  auto extended = RecordFile::open(data_path + "extended.dat", records::kExtendedRecordSize);
  auto fbases = RecordFile::open(data_path + "fbases.dat", records::kAreaRecordSize);
  const int out = ::open((listing_path + ".floor").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!extended || !fbases || out < 0) return 1;

  std::array<std::byte, records::kAreaRecordSize> area_raw{};
  std::array<std::byte, records::kFileRecordSize> file_raw{};
  std::array<std::byte, records::kExtendedRecordSize> ext_raw{};
  std::vector<char> chunk(65536, 'x');
  unsigned long long checksum = 0;
  while (std::getline(cfg, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    fbases->read_record(static_cast<std::uint32_t>(std::atoi(line.c_str())), area_raw);
    const auto area = records::decode_area_record(area_raw);
    auto dir = RecordFile::open(data_path + area.dir_name + ".DIR", records::kFileRecordSize);
    if (!dir) break;
    const std::uint32_t count = dir->record_count();
    for (std::uint32_t r = 1; r < count; ++r) {
      dir->read_record(r, file_raw);
      const auto file = records::decode_file_record(file_raw);
      checksum += file.file_size();
      if (file.has_extended_description()) extended->read_record(file.extended_index, ext_raw);
    }
  }
  while (to_write > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(to_write, chunk.size()));
    if (::write(out, chunk.data(), n) != static_cast<ssize_t>(n)) return 1;
    to_write -= n;
  }
  ::close(out);
  return checksum == 0xFFFFFFFFFFFFFFFFull ? 3 : 0;
}
