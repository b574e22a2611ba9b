// Case-blind path resolution on a POSIX file system, where names differ by letter case.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/cp437.h"
#include "host/paths.h"
#include "host/posix_host.h"

namespace host {
namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    c = dos_upper(c);
  }
  return out;
}

// The names of one folder by their folded form, read once and kept while the folder is
// unchanged: a BBS with thousands of areas looks up a .DIR file per area in one folder.
struct FolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::unordered_map<std::string, std::string> by_folded_name;
};

std::unordered_map<std::string, FolderListing>& listings() {
  static std::unordered_map<std::string, FolderListing> cache;
  return cache;
}

// The folder's listing, read again when the folder has changed or when `fresh` asks for it.
const FolderListing* listing_of(const std::string& folder, bool fresh) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  FolderListing& entry = listings()[folder];
  if (!fresh && entry.device == st.st_dev && entry.inode == st.st_ino &&
      entry.modified.tv_sec == st.st_mtim.tv_sec &&
      entry.modified.tv_nsec == st.st_mtim.tv_nsec) {
    return &entry;
  }
  entry = FolderListing{st.st_dev, st.st_ino, st.st_mtim, {}};
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* de = ::readdir(dir)) {
      std::string name = de->d_name;
      if (name == "." || name == "..") continue;
      auto [it, inserted] = entry.by_folded_name.try_emplace(folded(name), name);
      if (!inserted && name < it->second) it->second = name;  // the least name wins
    }
    ::closedir(dir);
  }
  return &entry;
}

// The name in `folder` that matches one of `names` case-blind, tried in order. A folder's
// time stamp may stay the same over two changes (a coarse clock, some file systems), so a
// name missing from the kept listing is looked for once more in a fresh one before it is
// given up.
const std::string* case_blind_match(const std::string& folder, std::initializer_list<std::string_view> names) {
  for (const bool fresh : {false, true}) {
    const FolderListing* listing = listing_of(folder, fresh);
    if (listing == nullptr) return nullptr;
    for (const std::string_view name : names) {
      const auto found = listing->by_folded_name.find(folded(name));
      if (found != listing->by_folded_name.end()) return &found->second;
    }
  }
  return nullptr;
}

// A name of the BBS, in code page 437, as a host that names files in UTF-8 spells it.
// ASCII stays as it is.
std::string utf8_spelling(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out += cp437_glyph(byte);
    }
  }
  return out;
}

std::string joined(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

bool exists_exactly(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The folder that a drive letter at the start of `dos_path` is mapped to (with its final
// "/"), and the rest of the path after the letter; no folder when there is no mapping.
std::pair<std::string, std::string_view> mapped_drive(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':' &&
      ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z'))) {
    const std::string var = std::string("DOS_DRIVE_") + folded(dos_path.substr(0, 1));
    if (const char* root = std::getenv(var.c_str()); root != nullptr && *root != '\0') {
      std::string out(root);
      if (out.back() != '/') out.push_back('/');
      return {std::move(out), dos_path.substr(2)};
    }
  }
  return {std::string(), dos_path};
}

}  // namespace

namespace posix {

std::string host_spelling(std::string_view dos_path) {
  auto [plain, rest] = mapped_drive(dos_path);
  const bool mapped = !plain.empty();
  plain += mapped && !rest.empty() && (rest[0] == '\\' || rest[0] == '/') ? rest.substr(1) : rest;
  for (std::size_t at = plain.find('\\'); at != std::string::npos; at = plain.find('\\', at + 1)) plain[at] = '/';
  return plain;
}

}  // namespace posix

std::string resolve_dos_path(std::string_view dos_path) {
  // Most paths name existing files exactly: one look settles them.
  std::string plain = posix::host_spelling(dos_path);
  if (exists_exactly(plain)) return plain;

  auto [out, rest] = mapped_drive(dos_path);

  const std::vector<std::string> parts = split_dos_path(rest);
  const std::size_t host_text = host_text_length(dos_path);
  std::size_t part_end = dos_path.size() - rest.size();  // where the part looked at ends in `dos_path`
  std::size_t first = 0;
  if (out.empty() && parts.size() > 1 && parts[0].empty()) {
    out.push_back('/');  // an absolute path
    first = 1;
  }
  bool matching = true;
  if (first == 1) part_end += 1;
  for (std::size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    part_end += part.size() + (i > first ? 1 : 0);
    // A part of a command-line path is spelt as typed; one of the BBS's in UTF-8.
    const auto spelt = [&](const std::string& name) { return part_end <= host_text ? name : utf8_spelling(name); };
    if (part.empty()) {
      if (i + 1 == parts.size() && !out.empty() && out.back() != '/') out.push_back('/');
      continue;
    }
    std::string candidate = joined(out, part);
    if (matching && part != "." && part != ".." && !exists_exactly(candidate)) {
      const std::string utf8 = spelt(part);
      if (utf8 != part && exists_exactly(joined(out, utf8))) {
        candidate = joined(out, utf8);
      } else if (const std::string* match = case_blind_match(out.empty() ? std::string(".") : out, {part, utf8})) {
        candidate = joined(out, *match);
      } else {
        matching = false;  // nothing below a missing part can exist
      }
    }
    // What does not exist is named in UTF-8, so a file made under it is found by the
    // host's own tools, and by the next run through the lookup above.
    if (!matching) candidate = joined(out, spelt(part));
    out = std::move(candidate);
  }
  return out;
}

std::optional<char> unmapped_drive(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  const std::string letter = folded(dos_path.substr(0, 1));
  if (letter[0] < 'A' || letter[0] > 'Z' || !mapped_drive(dos_path).first.empty()) return std::nullopt;
  return letter[0];
}

std::optional<DriveFolder> missing_drive_folder(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  const char letter = dos_upper(dos_path[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const std::string var = std::string("DOS_DRIVE_") + letter;
  const char* root = std::getenv(var.c_str());
  if (root == nullptr || *root == '\0') return std::nullopt;
  struct stat st {};
  if (::stat(root, &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return std::nullopt;
  return DriveFolder{letter, root};
}

void forget_folder_listings() { listings().clear(); }

}  // namespace host
