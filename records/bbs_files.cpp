#include "records/bbs_files.h"

#include <algorithm>
#include <span>

#include "records/layouts.h"

#include "host/paths.h"

namespace records {

DataFiles DataFiles::of_data_path(std::string_view data_path) { return DataFiles(std::string(data_path), false); }

DataFiles DataFiles::of_data_folder(std::string_view folder) {
  std::string prefix(folder);
  prefix += '\\';
  return DataFiles(std::move(prefix), true);
}

// The lister names the data files in lower case and the menu builder in upper case, as
// each always has; DOS takes both for the same file, and so does the host's lookup.
std::string DataFiles::fbases() const { return prefix_ + (upper_case_ ? "FBASES.DAT" : "fbases.dat"); }
std::string DataFiles::extended() const { return prefix_ + (upper_case_ ? "EXTENDED.DAT" : "extended.dat"); }
std::string DataFiles::dir_file(std::string_view dir_file_name) const { return prefix_ + std::string(dir_file_name); }
host::Result<RecordFile> DataFiles::open_fbases(host::FileSystem& fs) const {
  return RecordFile::open(fbases(), kAreaRecordSize, fs);
}

host::Result<RecordFile> DataFiles::open_extended(host::FileSystem& fs) const {
  return RecordFile::open(extended(), kExtendedRecordSize, fs);
}

host::Result<RecordFile> DataFiles::open_dir_file(std::string_view dir_file_name, host::FileSystem& fs) const {
  return RecordFile::open(dir_file(dir_file_name), kFileRecordSize, fs);
}

host::Result<DataFiles::Counted> DataFiles::count_dir_file(std::string_view dir_path, host::FileSystem& fs) {
  host::Result<host::FileFacts> facts = host::measure_existing(dir_path, fs);
  if (!facts) return host::Result<Counted>::failure_of(facts);
  return Counted{RecordFile::count_of(facts->size, kFileRecordSize), facts->id};
}

std::string_view DataFiles::dir_folder() const { return host::dos_folder_of(prefix_); }

std::string dir_file_name(std::string_view dir_name) {
  std::string name(dir_name);
  name += ".DIR";
  return name;
}

namespace {

constexpr std::string_view kDirSuffix = ".DIR";

bool ends_with_dir_suffix(std::string_view name) {
  return name.size() >= kDirSuffix.size() && host::same_dos_name(name.substr(name.size() - kDirSuffix.size()), kDirSuffix);
}

}  // namespace

DataSet DataSet::of(const DataFiles& data, const RecordFile* areas,
                    std::initializer_list<std::optional<host::FileId>> open_inputs, bool every_dir_file_opened) {
  DataSet set(data);
  for (const std::optional<host::FileId>& input : open_inputs) set.add(input);
  set.add_file_at(data.fbases());
  set.add_file_at(data.extended());
  const std::string_view folder = data.dir_folder();
  set.folder_ = host::file_id(folder.empty() ? std::string_view(".") : folder);
  if (every_dir_file_opened) return set;
  // The .DIR files in the data folder are known by their place; those that are links
  // there, by the files they lead to.
  host::LinkedFiles linked = host::files_linked_from_folder(folder, kDirSuffix);
  for (const host::FileId& file : linked.files) set.add(file);
  for (host::NewFilePlace& place : linked.places) set.missing_.push_back(std::move(place));
  if (areas == nullptr) return set;
  // An area whose .DIR file stands elsewhere (a name with a separator in it) is looked at
  // on its own.
  constexpr std::size_t kRecordsAtOnce = 256;
  std::vector<std::byte> chunk(kRecordsAtOnce * kAreaRecordSize);
  const std::uint32_t count = areas->record_count();
  for (std::uint32_t first = 0; first < count; first += kRecordsAtOnce) {
    const host::ReadResult got = areas->read_records(first, chunk);
    // A failed read is the walk's to tell; the records read so far are looked at.
    for (std::size_t at = 0; at + kAreaRecordSize <= got.bytes; at += kAreaRecordSize) {
      const AreaRecord area = decode_area_record(std::span<const std::byte>(chunk).subspan(at).first<kAreaRecordSize>());
      const std::string_view name = area.dir_name;
      if (name.find_first_of("\\/:") == std::string_view::npos) continue;
      set.add_file_at(data.dir_file(dir_file_name(name)));
      // The lister reads a name up to a zero byte in it.
      if (const std::size_t zero = name.find('\0'); zero != std::string_view::npos) {
        set.add_file_at(data.dir_file(dir_file_name(name.substr(0, zero))));
      }
    }
    if (got.error != 0 || got.bytes < chunk.size()) break;
  }
  return set;
}

// A file met twice is kept twice: looking for it first would cost a walk of thousands of
// areas the square of their number.
void DataSet::add(const std::optional<host::FileId>& file) {
  if (file) files_.push_back(*file);
}

void DataSet::add_file_at(const std::string& dos_path) {
  if (const std::optional<host::FileId> file = host::file_id(dos_path)) {
    add(file);
  } else {
    missing_.push_back(host::new_file_place(dos_path));
  }
}

bool DataSet::holds(const std::optional<host::FileId>& target, std::string_view target_path) const {
  if (target) {
    return std::find(files_.begin(), files_.end(), *target) != files_.end() ||
           host::is_named_in_folder(target, target_path, data_.dir_folder(), kDirSuffix);
  }
  const host::NewFilePlace place = host::new_file_place(target_path);
  if (!place.folder) return false;
  // The BBS may make any .DIR file of its data folder, an area's that is missing among them.
  if (place.folder == folder_ && ends_with_dir_suffix(place.name)) return true;
  return std::any_of(missing_.begin(), missing_.end(), [&](const host::NewFilePlace& missing) {
    return missing.folder == place.folder && host::same_dos_name(missing.name, place.name);
  });
}

}  // namespace records
