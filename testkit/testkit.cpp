/*
 * Reads and writes whole files, and turns a readable description of a BBS into binary data files
 * for tests. Fields are length-prefixed and padded with a fixed junk pattern, joined into records,
 * and joined again by write_bbs into files that go through write_file. Files refer to extended
 * descriptions by position, so write_bbs gathers the records in memory and writes nothing until
 * the whole description has been parsed. The rest helps tests restore the current folder, list
 * folders and wait for lock waiters.
 */
#include "testkit/testkit.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testkit {
namespace fs = std::filesystem;

// The old folder is stored before the change. A folder that cannot be entered throws here, and
// then no destructor runs.
CurrentFolder::CurrentFolder(const std::string& folder) : before_(fs::current_path().string()) {
  fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ec;
  fs::current_path(before_, ec);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {
// Byte i is (seed + 37 * i) mod 256, the same on each run: junk(3, 0x91) gives 0x91, 0xB6, 0xDB.
std::string junk(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((seed + i * 37u) & 0xFF);
  return out;
}

// A length-prefixed field of `size` bytes holding `text`, junk behind the text.
std::string field(std::string_view text, std::size_t size) {
  // One byte goes to the length, so a field of 13 takes at most 12 characters.
  if (text.size() + 1 > size) throw std::invalid_argument("text too long for its field");
  std::string out = junk(size, 0x6A);
  out[0] = static_cast<char>(text.size());
  out.replace(1, text.size(), text);
  return out;
}

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The four
// bytes must already exist in `rec`.
void put_u32(std::string& rec, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) rec[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The file a test names in UTF-8: on Windows the wide name of those characters, not the
// narrow one, which Windows takes in the ANSI code page; elsewhere, and for bytes that are
// no UTF-8, the bytes as they stand.
fs::path file_path(const std::string& path) {
  try {
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  } catch (const std::exception&) {
    return fs::path(path);
  }
}

}  // namespace

void write_file(const std::string& path, std::string_view bytes) {
  const fs::path p = file_path(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(file_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // An empty file comes back as an empty string: inserting nothing sets the fail bit on `s`, but
  // str() still works.
  s << in.rdbuf();
  return s.str();
}

std::string area_record(std::string_view area_name, std::string_view dir_name) {
  std::string rec = field(area_name, 41);
  rec += field(dir_name, 196);
  return rec;
}

std::string file_record(std::string_view file_name, std::string_view description, std::uint32_t size,
                        std::uint32_t extended_index) {
  // The block count has 16 bits and counts whole 128-byte blocks, with the remainder in a byte of
  // its own: 1000 is stored as 104 and 7, since 7 * 128 + 104 = 1000. The largest size is
  // therefore 8388607.
  if (size > 65535u * 128u + 127u) throw std::invalid_argument("size beyond what a record holds");
  std::string rec = field(file_name, 13) + field(description, 65);
  rec += static_cast<char>(size % 128);                       // 78 last_block_bytes
  rec += static_cast<char>((size / 128) & 0xFF);              // 79 block_count
  rec += static_cast<char>((size / 128) >> 8);
  rec += junk(50, 0x91);                                      // 81-130 not read
  rec += std::string(4, '\0');                                // 131 extended_index
  put_u32(rec, 131, extended_index);
  rec += junk(11, 0xC3);                                      // 135-145 not read
  return rec;
}

std::string extended_record(const std::vector<std::string>& lines) {
  std::string rec;
  // The record has a fixed length of 4 * 51 = 204 bytes: missing lines become fields of length 0,
  // and entries past the fourth are not written.
  for (std::size_t i = 0; i < 4; ++i) rec += field(i < lines.size() ? lines[i] : std::string(), 51);
  return rec;
}

void write_bbs(const std::string& folder, std::string_view description) {
  struct Area {
    std::string dir_name, name;
    bool empty_dir = false;
    std::string dir_bytes;
  };
  std::vector<Area> areas;
  std::vector<std::vector<std::string>> extended;  // one entry per extended record
  std::vector<std::string> pending_lines;
  std::string pending_name, pending_desc;
  std::uint32_t pending_size = 0;
  bool has_pending = false;

  // A file's record needs the index of its extended description, and whether it has one is known
  // only after its ext lines. So the file waits in the pending_ variables until the next area or
  // file statement, or the end of the description.
  auto flush_file = [&] {
    if (!has_pending) return;
    std::uint32_t index = 0xFFFFFFFF;
    if (!pending_lines.empty()) {
      // The index is the list's size before the append, which is also the record's position in
      // EXTENDED.DAT.
      index = static_cast<std::uint32_t>(extended.size());
      extended.push_back(pending_lines);
    }
    areas.back().dir_bytes += file_record(pending_name, pending_desc, pending_size, index);
    has_pending = false;
    pending_lines.clear();
  };
  // Skips `words` words and the blanks behind each: with 3, "file A.ZIP 1000 Some text" gives
  // "Some text". Too few words give an empty string.
  auto rest_after = [](const std::string& line, std::size_t words) {
    std::size_t at = 0;
    for (std::size_t w = 0; w < words; ++w) {
      at = line.find(' ', at);
      if (at == std::string::npos) return std::string();
      while (at < line.size() && line[at] == ' ') ++at;
    }
    return line.substr(at);
  };

  std::istringstream in{std::string(description)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb, first;
    words >> verb >> first;
    if (verb == "area" || verb == "empty-area") {
      // Must come before the new area is added, because flush_file appends to areas.back().
      flush_file();
      Area area{first, rest_after(line, 2), verb == "empty-area", {}};
      // Record 0 is the BBS's own header record, which neither program lists.
      if (!area.empty_dir) area.dir_bytes = junk(146, 0x20);
      areas.push_back(std::move(area));
    } else if (verb == "file") {
      if (areas.empty() || areas.back().empty_dir) throw std::invalid_argument("file outside an area: " + line);
      flush_file();
      std::string size;
      words >> size;
      pending_name = first;
      pending_size = static_cast<std::uint32_t>(std::stoul(size));
      pending_desc = rest_after(line, 3);
      has_pending = true;
    } else if (verb == "ext") {
      if (!has_pending) throw std::invalid_argument("ext without a file: " + line);
      pending_lines.push_back(rest_after(line, 1));
    } else {
      throw std::invalid_argument("unknown statement: " + line);
    }
  }
  flush_file();

  std::string fbases, ext;
  for (const Area& a : areas) {
    fbases += area_record(a.name, a.dir_name);
    write_file(folder + "/" + a.dir_name + ".DIR", a.dir_bytes);
  }
  for (const auto& lines : extended) ext += extended_record(lines);
  write_file(folder + "/FBASES.DAT", fbases);
  write_file(folder + "/EXTENDED.DAT", ext);
}

std::vector<std::string> new_files(const std::string& folder, std::string_view name_start) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > name_start.size() + 1 && name[0] == '.' && name.compare(1, name_start.size(), name_start) == 0 &&
        name.ends_with(".partial")) {
      out.push_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

int wait_for_lock_waiters(const std::string& path, int at_least, int timeout_ms) {
  int waiting = waiting_for_lock(path);
  // A count of -1 is below any positive `at_least`, so where waiters cannot be told the loop runs
  // to the timeout and returns -1. Only the sleeps are counted, not the time the lookups take.
  for (int waited = 0; waiting < at_least && waited < timeout_ms; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waiting = waiting_for_lock(path);
  }
  return waiting;
}

}  // namespace testkit
