// The floor for the lister's benchmark: the reads the lister may not do without (one read
// per record it lists) and the durable writes of as many bytes as its outputs have, with
// none of the formatting or the console. Each output is written to a new file in 64 KiB
// writes, synced and renamed over the floor's file of the last round, and the folder is
// synced once at the end, as a run puts its outputs in place.
//   floor <cfg file> <bytes of the listing> [<bytes of another output>...]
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

namespace {

bool write_durably(const std::string& path, unsigned long long bytes, const std::vector<char>& chunk) {
  const std::string fresh = path + ".new";
  const int out = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  while (bytes > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(bytes, chunk.size()));
    if (::write(out, chunk.data(), n) != static_cast<ssize_t>(n)) return false;
    bytes -= n;
  }
  return ::fsync(out) == 0 && ::close(out) == 0 && ::rename(fresh.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor <cfg file> <bytes of the listing> [<bytes of another output>...]\n");
    return 2;
  }
  std::ifstream cfg(argv[1], std::ios::binary);
  std::string data_path, listing_path, line;
  std::getline(cfg, data_path);
  std::getline(cfg, listing_path);
  if (!data_path.empty() && data_path.back() == '\r') data_path.pop_back();
  if (!listing_path.empty() && listing_path.back() == '\r') listing_path.pop_back();

  auto extended = RecordFile::open(data_path + "extended.dat", records::kExtendedRecordSize);
  auto fbases = RecordFile::open(data_path + "fbases.dat", records::kAreaRecordSize);
  if (!extended || !fbases) return 1;

  std::array<std::byte, records::kAreaRecordSize> area_raw{};
  std::array<std::byte, records::kFileRecordSize> file_raw{};
  std::array<std::byte, records::kExtendedRecordSize> ext_raw{};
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
  const std::vector<char> chunk(65536, 'x');
  for (int i = 2; i < argc; ++i) {
    const std::string path = listing_path + ".floor" + std::to_string(i - 2);
    if (!write_durably(path, std::strtoull(argv[i], nullptr, 10), chunk)) return 1;
  }
  const std::string folder = listing_path.substr(0, listing_path.find_last_of('/') + 1);
  const int names = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (names < 0 || ::fsync(names) != 0) return 1;
  ::close(names);
  return checksum == 0xFFFFFFFFFFFFFFFFull ? 3 : 0;
}
