// The floor for the menu builder's benchmark: the least work under its access rule, with
// POSIX calls only: one read per area record of FBASES.DAT, and for each area an open of
// its .DIR file for reading and writing, one size query and a close; then a write of as
// many bytes as the menu has.
//   menu_floor <data folder> <menu bytes>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: menu_floor <data folder> <menu bytes>\n");
    return 2;
  }
  const std::string folder = argv[1];
  unsigned long long to_write = std::strtoull(argv[2], nullptr, 10);
  const int fbases = ::open((folder + "/FBASES.DAT").c_str(), O_RDWR);
  const int out = ::open("FBLIST.ANS.floor", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fbases < 0 || out < 0) return 1;

  unsigned char record[237];
  unsigned long long records = 0;
  for (off_t k = 0;; ++k) {
    if (::pread(fbases, record, sizeof record, k * 237) != static_cast<ssize_t>(sizeof record)) break;
    const std::size_t length = std::min<std::size_t>(record[41], 195);
    const std::string dir_path = folder + "/" + std::string(reinterpret_cast<char*>(record + 42), length) + ".DIR";
    const int dir = ::open(dir_path.c_str(), O_RDWR);
    if (dir < 0) return 1;
    struct stat st {};
    if (::fstat(dir, &st) != 0) return 1;
    records += static_cast<unsigned long long>(st.st_size) / 146;
    ::close(dir);
  }
  std::vector<char> chunk(65536, 'x');
  while (to_write > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(to_write, chunk.size()));
    if (::write(out, chunk.data(), n) != static_cast<ssize_t>(n)) return 1;
    to_write -= n;
  }
  ::close(out);
  ::close(fbases);
  return records == 0xFFFFFFFFFFFFFFFFull ? 3 : 0;
}
