// The floor for the lister's benchmark: the reads the lister may not do without (one read
// per record it lists) and the durable writes of as many bytes as its outputs have, with
// none of the formatting or the console. Each output is written to a new file in 64 KiB
// writes, synced and renamed over the floor's file of the last round, and the folder is
// synced once at the end, as a run puts its outputs in place. None of the lister's code is
// used, so the floor stays where it is when that code changes.
//   floor <cfg file> <bytes of the listing> [<bytes of another output>...]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The floor reads with calls of its own, not the lister's code, so that it does not move
// with it: a data file opened with O_NOATIME where the host grants it (as the lister opens
// them), one positioned read per record, nothing read ahead.
namespace {

constexpr std::size_t kAreaRecord = 237;
constexpr std::size_t kFileRecord = 146;
constexpr std::size_t kExtendedRecord = 204;

int open_data_file(const std::string& path) {
#ifdef O_NOATIME
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOATIME);
  if (fd >= 0 || errno != EPERM) return fd;
#endif
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

std::uint32_t u16_at(const unsigned char* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t u32_at(const unsigned char* p) { return u16_at(p) | u16_at(p + 2) << 16; }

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

  // Spelt as the BBS, and make_big_bbs, write them: the plain open is not case-blind.
  const int extended = open_data_file(data_path + "EXTENDED.DAT");
  const int fbases = open_data_file(data_path + "FBASES.DAT");
  if (extended < 0 || fbases < 0) return 1;

  unsigned char area[kAreaRecord], file[kFileRecord], ext[kExtendedRecord];
  unsigned long long checksum = 0;
  while (std::getline(cfg, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    const off_t number = std::atoi(line.c_str());
    if (::pread(fbases, area, kAreaRecord, number * static_cast<off_t>(kAreaRecord)) != static_cast<ssize_t>(kAreaRecord)) {
      break;
    }
    const std::size_t length = std::min<std::size_t>(area[41], kAreaRecord - 42);
    const int dir = open_data_file(data_path + std::string(reinterpret_cast<char*>(area + 42), length) + ".DIR");
    if (dir < 0) break;
    struct stat st {};
    if (::fstat(dir, &st) != 0) return 1;
    const off_t count = st.st_size / static_cast<off_t>(kFileRecord);
    for (off_t r = 1; r < count; ++r) {
      if (::pread(dir, file, kFileRecord, r * static_cast<off_t>(kFileRecord)) != static_cast<ssize_t>(kFileRecord)) break;
      checksum += u16_at(file + 79) * 128u + file[78];
      const std::uint32_t index = u32_at(file + 131);
      if (index != 0xFFFFFFFFu) {
        (void)!::pread(extended, ext, kExtendedRecord, static_cast<off_t>(index) * static_cast<off_t>(kExtendedRecord));
      }
    }
    ::close(dir);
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
