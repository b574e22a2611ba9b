// The floor for the menu builder's benchmark: the least work that gives its answers, with
// POSIX calls only: FBASES.DAT opened with O_NOATIME where the host grants it and one read
// per area record, and for each area the size of its .DIR file and whether it could be
// read (a missing or unreadable one ends the build), none opened; then as many bytes as
// the menu has, written durably.
//   menu_floor <data folder> <menu bytes>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#ifdef O_NOATIME
  int fbases = ::open((folder + "/FBASES.DAT").c_str(), O_RDONLY | O_NOATIME);
  if (fbases < 0 && errno == EPERM) fbases = ::open((folder + "/FBASES.DAT").c_str(), O_RDONLY);
#else
  const int fbases = ::open((folder + "/FBASES.DAT").c_str(), O_RDONLY);
#endif
  const int out = ::open("FBLIST.ANS.floor.new", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fbases < 0 || out < 0) return 1;

  unsigned char record[237];
  unsigned long long records = 0;
  for (off_t k = 0;; ++k) {
    if (::pread(fbases, record, sizeof record, k * 237) != static_cast<ssize_t>(sizeof record)) break;
    const std::size_t length = std::min<std::size_t>(record[41], 195);
    const std::string dir_path = folder + "/" + std::string(reinterpret_cast<char*>(record + 42), length) + ".DIR";
    struct stat st {};
    if (::stat(dir_path.c_str(), &st) != 0 || ::faccessat(AT_FDCWD, dir_path.c_str(), R_OK, AT_EACCESS) != 0) return 1;
    records += static_cast<unsigned long long>(st.st_size) / 146;
  }
  // Durably, as a build puts its menu in place: a new file in 64 KiB writes, synced,
  // renamed over the floor's file of the last round, the folder synced.
  std::vector<char> chunk(65536, 'x');
  while (to_write > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(to_write, chunk.size()));
    if (::write(out, chunk.data(), n) != static_cast<ssize_t>(n)) return 1;
    to_write -= n;
  }
  if (::fsync(out) != 0 || ::close(out) != 0 || ::rename("FBLIST.ANS.floor.new", "FBLIST.ANS.floor") != 0) return 1;
  const int names = ::open(".", O_RDONLY | O_DIRECTORY);
  if (names < 0 || ::fsync(names) != 0) return 1;
  ::close(names);
  ::close(fbases);
  return records == 0xFFFFFFFFFFFFFFFFull ? 3 : 0;
}
