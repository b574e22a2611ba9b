#include "host/output_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/output_file_host.h"

namespace host {

namespace pending {
namespace {

// A slot's path is written whole before the slot is marked used, so the removal, which
// may run in a signal handler or on another thread at any instant, never sees half a path.
// A run holds a file pending for every output at once (a set of pages runs to hundreds),
// so a slot's room is made when the slot is first used, for its path's size, and is kept:
// the removal may read it at any instant, so it is never freed while the program runs.
constexpr int kSlots = 4096;
constexpr std::size_t kLeastRoom = 1024;
std::atomic<std::byte*> g_paths[kSlots];
std::size_t g_room[kSlots];  // the bytes of each slot's room, touched only by take()
std::atomic<bool> g_used[kSlots];

}  // namespace

int take(std::span<const std::byte> native_path) {
  if (native_path.size() > kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) continue;
    if (g_room[i] < native_path.size()) {
      // A room too small is kept as it is (the removal may be reading it) and a larger
      // one takes its place.
      static std::vector<std::unique_ptr<std::byte[]>> rooms;
      const std::size_t room = std::max(kLeastRoom, native_path.size());
      rooms.push_back(std::make_unique<std::byte[]>(room));
      g_paths[i].store(rooms.back().get());
      g_room[i] = room;
    }
    std::memcpy(g_paths[i].load(), native_path.data(), native_path.size());
    g_used[i].store(true);
    add_ending_action(removal_action());
    return i;
  }
  return -1;
}

void release(int slot) {
  if (slot < 0) return;
  g_used[slot].store(false);
  for (const auto& used : g_used) {
    if (used.load()) return;
  }
  remove_ending_action(removal_action());
}

void remove_all() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) remove_file(g_paths[i].load());
  }
}

}  // namespace pending

namespace names {
namespace {

// The rules of the names in either host's characters: `Char` is char (UTF-8) or wchar_t
// (UTF-16 on Windows), and every fixed part of a name is ASCII.
template <typename Char>
bool ends_with_ascii(std::basic_string_view<Char> text, std::string_view end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                     [](char a, Char b) { return static_cast<Char>(a) == b; });
}

template <typename Char>
std::basic_string<Char> spelt(std::string_view ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// Where a name may be cut: not before a UTF-8 continuation byte, nor before the second
// half of a surrogate pair.
bool inside_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool inside_character(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

template <typename Char>
std::optional<std::basic_string<Char>> cut_part(std::basic_string_view<Char> name, std::size_t limit) {
  const std::size_t fixed = 2 + kUniqueChars + kSuffix.size();
  if (limit <= fixed) return std::nullopt;
  std::size_t keep = std::min(name.size(), limit - fixed);
  while (keep > 0 && keep < name.size() && inside_character(name[keep])) --keep;
  return std::basic_string<Char>(name.substr(0, keep));
}

template <typename Char>
std::basic_string<Char> own_name(std::basic_string_view<Char> part, std::basic_string_view<Char> unique,
                                 std::string_view suffix) {
  std::basic_string<Char> name(1, static_cast<Char>('.'));
  name += part;
  name += static_cast<Char>('.');
  name += unique;
  name += spelt<Char>(suffix);
  return name;
}

template <typename Char>
std::optional<std::basic_string<Char>> replace_unique(std::basic_string_view<Char> path,
                                                      std::basic_string_view<Char> unique) {
  if (path.size() < kUniqueChars + kSuffix.size()) return std::nullopt;
  std::basic_string<Char> other(path);
  other.replace(other.size() - kSuffix.size() - kUniqueChars, kUniqueChars, unique);
  return other;
}

template <typename Char>
bool is_unique(std::basic_string_view<Char> chars) {
  return std::all_of(chars.begin(), chars.end(), [](Char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// ".<part>.<unique><suffix>"
template <typename Char>
bool is_own_name(std::basic_string_view<Char> entry, std::basic_string_view<Char> part, std::string_view suffix) {
  return entry.size() == 2 + part.size() + kUniqueChars + suffix.size() && entry[0] == '.' &&
         entry.substr(1, part.size()) == part && entry[1 + part.size()] == '.' && ends_with_ascii(entry, suffix) &&
         is_unique(entry.substr(2 + part.size(), kUniqueChars));
}

template <typename Char>
bool is_new_file(std::basic_string_view<Char> entry, std::basic_string_view<Char> part,
                 std::basic_string_view<Char> name) {
  if (entry.size() == name.size() + 1 + kSuffix.size() && entry[0] == '.' && entry.substr(1, name.size()) == name &&
      ends_with_ascii(entry, kSuffix)) {
    return true;
  }
  return is_own_name(entry, part, kSuffix);
}

template <typename Char>
Whose<std::basic_string_view<Char>> whose(std::basic_string_view<Char> entry) {
  using View = std::basic_string_view<Char>;
  if (entry.size() <= 1 + kSuffix.size() || entry[0] != '.' || !ends_with_ascii(entry, kSuffix)) return {};
  const View inner = entry.substr(1, entry.size() - 1 - kSuffix.size());
  const View part = inner.size() > kUniqueChars + 1 && inner[inner.size() - kUniqueChars - 1] == '.'
                        ? inner.substr(0, inner.size() - kUniqueChars - 1)
                        : View();
  return {!part.empty() && is_own_name(entry, part, kSuffix) ? part : View(), inner};
}

}  // namespace

std::string unique_chars(std::span<const unsigned int, kUniqueChars> random) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (const unsigned int n : random) out.push_back(kAlphabet[n % kAlphabet.size()]);
  return out;
}

std::optional<std::string> name_part(std::string_view name, std::size_t limit) { return cut_part(name, limit); }
std::optional<std::wstring> name_part(std::wstring_view name, std::size_t limit) { return cut_part(name, limit); }

std::string new_file_name(std::string_view part, std::string_view unique) { return own_name(part, unique, kSuffix); }
std::wstring new_file_name(std::wstring_view part, std::wstring_view unique) { return own_name(part, unique, kSuffix); }

std::string journal_name(std::string_view unique) {
  return own_name(kJournalPart, unique, kJournalSuffix);
}

std::optional<std::string> with_unique(std::string_view path, std::string_view unique) {
  return replace_unique(path, unique);
}
std::optional<std::wstring> with_unique(std::wstring_view path, std::wstring_view unique) {
  return replace_unique(path, unique);
}

bool is_new_file_name(std::string_view entry, std::string_view part, std::string_view name) {
  return is_new_file(entry, part, name);
}
bool is_new_file_name(std::wstring_view entry, std::wstring_view part, std::wstring_view name) {
  return is_new_file(entry, part, name);
}

bool is_journal_name(std::string_view entry) { return is_own_name(entry, kJournalPart, kJournalSuffix); }

Whose<std::string_view> whose_new_file(std::string_view entry) { return whose(entry); }
Whose<std::wstring_view> whose_new_file(std::wstring_view entry) { return whose(entry); }

}  // namespace names

namespace room {

int check(std::uint64_t size, std::uint64_t block, std::uint64_t held, std::uint64_t free) {
  const std::uint64_t blocks = (size + block - 1) / block;
  const std::uint64_t wanted = (blocks + blocks / (block / 8) + 2) * block;
  if (wanted <= held) return 0;
  return wanted - held > free ? kDiskFull : 0;
}

}  // namespace room

namespace told {

std::string no_temporary_file(std::string_view folder, std::string_view reason) {
  return "no temporary file can be made in " + std::string(folder) + ": " + std::string(reason);
}

std::string temporary_write_failed(std::string_view folder, int dos_error, std::string_view reason) {
  if (!reason.empty()) return "cannot write in the temporary folder " + std::string(folder) + ": " + std::string(reason);
  return (dos_error == kDiskFull ? "disk full in the temporary folder " : "cannot write in the temporary folder ") +
         std::string(folder);
}

std::string journal_failed(const FailureDetail& why) {
  return "the journal of its set, " + why.host_path + ", cannot be written" +
         (why.reason.empty() ? std::string() : ": " + why.reason);
}

}  // namespace told

namespace journal {
namespace {

constexpr std::string_view kHeader = "outputs journal 1\n";
static_assert(kHeader.size() == kDoneAt);

void put_field(std::string& out, std::string_view field) {
  out += field;
  out += '\0';
}

void put_number(std::string& out, std::uint64_t n) { put_field(out, std::to_string(n)); }

// Reads the fields of a journal one by one; any field missing or malformed fails the
// whole journal.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : rest_(bytes) {}
  std::optional<std::string_view> next() {
    const std::size_t end = rest_.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view field = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return field;
  }
  bool text(std::string& out) {
    const std::optional<std::string_view> field = next();
    if (field) out = *field;
    return field.has_value();
  }
  bool number(std::uint64_t& out) {
    const std::optional<std::string_view> field = next();
    if (!field || field->empty() || field->size() > 20) return false;
    out = 0;
    for (const char c : *field) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

std::string encode(const Set& set) {
  std::string out(kHeader);
  out += set.done ? 'D' : 'P';
  out += '\n';
  for (const std::string& copy : set.copies) {
    put_field(out, "J");
    put_field(out, copy);
  }
  for (const Entry& e : set.entries) {
    put_field(out, "O");
    const char kept = static_cast<char>(e.kept);
    put_field(out, std::string_view(&kept, 1));
    put_field(out, e.target);
    put_field(out, e.new_path);
    put_field(out, e.kept_path);
    put_number(out, e.new_id.device);
    put_number(out, e.new_id.inode);
    put_field(out, e.backup);
    put_number(out, e.old_size);
    put_number(out, e.target_id.device);
    put_number(out, e.target_id.inode);
  }
  put_field(out, "E");
  return out;
}

std::optional<Set> decode(std::string_view bytes) {
  if (!bytes.starts_with(kHeader) || bytes.size() < kDoneAt + 2 || bytes[kDoneAt + 1] != '\n') return std::nullopt;
  Set set;
  if (bytes[kDoneAt] != 'P' && bytes[kDoneAt] != 'D') return std::nullopt;
  set.done = bytes[kDoneAt] == 'D';
  Fields fields(bytes.substr(kDoneAt + 2));
  for (;;) {
    const std::optional<std::string_view> tag = fields.next();
    if (!tag) return std::nullopt;
    if (*tag == "E") return fields.at_end() ? std::optional<Set>(std::move(set)) : std::nullopt;
    if (*tag == "J") {
      if (!fields.text(set.copies.emplace_back())) return std::nullopt;
      continue;
    }
    if (*tag != "O") return std::nullopt;
    Entry e;
    const std::optional<std::string_view> kept = fields.next();
    if (!kept || kept->size() != 1 || std::string_view("NXLC").find((*kept)[0]) == std::string_view::npos) {
      return std::nullopt;
    }
    e.kept = static_cast<Kept>((*kept)[0]);
    if (!fields.text(e.target) || !fields.text(e.new_path) || !fields.text(e.kept_path) ||
        !fields.number(e.new_id.device) || !fields.number(e.new_id.inode) || !fields.text(e.backup) ||
        !fields.number(e.old_size) || !fields.number(e.target_id.device) || !fields.number(e.target_id.inode)) {
      return std::nullopt;
    }
    set.entries.push_back(std::move(e));
  }
}

namespace {

// The names that the journal of a set not yet finished still needs.
std::vector<std::string>& spared_names() {
  static std::vector<std::string> spared;
  return spared;
}

// Puts back the old target of one output of a killed run's set, as it was before the set:
// the old version renamed back where the target is now the set's new file, a target that
// did not exist removed where it is the new file, a backup copied back into the file
// copied into. Nothing where the output had not gone in yet. False when it could not,
// or when someone else's file is there now: the old version then stays where it waits.
bool undo(FileSystem& fs, const Entry& e, bool& changed) {
  const std::optional<FileId> target = id_at(fs, e.target);
  switch (e.kept) {
    case Kept::none:
      if (target != e.new_id) return true;
      changed = true;
      return remove_name(fs, e.target);
    case Kept::exchange:
    case Kept::link: {
      const std::optional<FileId> kept = id_at(fs, e.kept_path);
      if (!kept) return true;  // the old version is where it was: gone in, never
      if (target == e.new_id || !target) {
        changed = true;
        return rename_over(fs, e.kept_path, e.target);
      }
      // The new file not swapped in yet, or a second name of the untouched target.
      return kept == e.new_id || kept == target;
    }
    case Kept::copy: break;
  }
  if (e.backup.empty() && e.old_size > 0) return true;  // a target that could not be read: no old bytes kept
  return copy_back(fs, e, changed);
}

// Finishes the set of the killed run whose journal is at `path`; true when a target changed.
bool finish_left_set(FileSystem& fs, const std::string& path) {
  std::string bytes;
  const std::intptr_t held = take(fs, path, bytes);
  if (held < 0) return false;
  const std::optional<Set> set = decode(bytes);
  if (!set) {
    (void)remove_name(fs, path);
    let_go(held);
    return false;
  }
  // Its files in the other folders of the set, held too, unless a run finishes it there now.
  std::vector<std::intptr_t> others;
  const auto give_up = [&] {
    for (const std::intptr_t other : others) let_go(other);
    let_go(held);
  };
  const std::string own = absolute(path);
  for (const std::string& copy : set->copies) {
    if (same_path(copy, own) || !id_at(fs, copy)) continue;
    std::string unused;
    others.push_back(take(fs, copy, unused));
    if (others.back() < 0) {
      others.pop_back();
      give_up();
      return false;
    }
  }
  bool changed = false;
  bool whole = true;
  if (!set->done) {
    for (const Entry& e : set->entries) whole = undo(fs, e, changed) && whole;
  }
  if (!whole) {
    // What still waits is kept from the clean-up of left-overs, for a later run to put back.
    for (const Entry& e : set->entries) {
      for (const std::string* name : {&e.new_path, &e.kept_path, &e.backup}) {
        if (!name->empty()) spared_names().push_back(*name);
      }
    }
    give_up();
    return changed;
  }
  for (const Entry& e : set->entries) {
    for (const std::string* name : {&e.new_path, &e.kept_path, &e.backup}) (void)remove_name(fs, *name);
  }
  for (const std::string& copy : set->copies) (void)remove_name(fs, copy);
  give_up();
  return changed;
}

}  // namespace

bool finish_left_sets(FileSystem& fs, const std::string& folder) {
  static std::vector<std::string> looked;
  const std::string key = names::folder_key(fs, folder);
  if (std::find(looked.begin(), looked.end(), key) != looked.end()) return false;
  std::vector<std::string> journals;
  if (!journals_in(fs, folder, journals)) return false;
  looked.push_back(key);
  bool changed = false;
  for (const std::string& path : journals) changed = finish_left_set(fs, path) || changed;
  return changed;
}

bool spared(const std::string& path) {
  const std::vector<std::string>& names = spared_names();
  if (names.empty()) return false;
  const std::string from_root = absolute(path);
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return same_path(name, from_root); });
}

}  // namespace journal

Result<OutputFile> OutputFile::begin(std::string_view dos_path, FileSystem& fs) {
  if (dos_path.find('\0') != std::string_view::npos) return Result<OutputFile>::failure(kPathNotFound);
  if (dos_path.empty()) return Result<OutputFile>::failure(kFileNotFound);
  return begin_on_host(dos_path, fs);
}

OutputFile OutputFile::standard_output() {
  OutputFile out;
  out.mode_ = Mode::stream;
  out.fd_ = 1;  // the descriptor of standard output on every host
  return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    mode_ = other.mode_;
    stage_ = other.stage_;
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    target_fd_ = std::exchange(other.target_fd_, -1);
    slot_ = std::exchange(other.slot_, -1);
    new_path_ = std::move(other.new_path_);
    target_path_ = std::move(other.target_path_);
    target_ = other.target_;
    new_mode_ = other.new_mode_;
    failure_ = std::move(other.failure_);
    written_ = other.written_;
    sent_to_disk_ = other.sent_to_disk_;
    backup_fd_ = std::exchange(other.backup_fd_, -1);
    backup_path_ = std::move(other.backup_path_);
    backup_slot_ = std::exchange(other.backup_slot_, -1);
    restore_fd_ = std::exchange(other.restore_fd_, -1);
    old_size_ = other.old_size_;
    old_path_ = std::move(other.old_path_);
    old_kept_ = std::exchange(other.old_kept_, false);
    keep_ = other.keep_;
    old_slot_ = std::exchange(other.old_slot_, -1);
    new_id_ = other.new_id_;
    temp_folder_ = std::move(other.temp_folder_);
    other.new_path_.clear();
    other.old_path_.clear();
    other.backup_path_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() {
  // An output installed and never settled has taken its place: it stays.
  if (stage_ == Stage::installed) settle();
  discard();
}

void OutputFile::release() {
  if (fd_ >= 0) close_fd(fd_);
  fd_ = -1;
  pending::release(slot_);
  slot_ = -1;
}

void OutputFile::discard() {
  if (mode_ == Mode::stream) {
    fd_ = -1;  // standard output stays open
    return;
  }
  discard_files();
}

int OutputFile::failed(int err) {
  if (failure_.host_path.empty()) failure_ = {target_path_, {}};
  return err;
}

int OutputFile::prepare() {
  if (stage_ != Stage::writing) return stage_ == Stage::prepared ? 0 : failed(kAccessDenied);
  failure_ = {};
  const int err = prepare_now();
  if (err != 0) {
    discard();
    return failed(err);
  }
  stage_ = Stage::prepared;
  return 0;
}

int OutputFile::install() {
  if (stage_ != Stage::prepared) return failed(kAccessDenied);
  const int err = install_now();
  if (err == kNowACopy) return err;  // prepared still, as a copy
  if (err != 0) {
    discard();
    return failed(err);
  }
  stage_ = Stage::installed;
  return 0;
}

int OutputFile::put_back() {
  if (stage_ != Stage::installed) return 0;
  const int err = put_back_now();
  stage_ = Stage::done;
  discard();
  return err;
}

int OutputFile::prepare_now() {
  if (fd_ < 0) return mode_ == Mode::stream ? 0 : kAccessDenied;
  switch (mode_) {
    case Mode::stream:
      fd_ = -1;
      return 0;
    case Mode::in_place: return prepare_in_place();
    case Mode::copy: return prepare_copy_now();
    case Mode::replace: break;
  }
  return prepare_replace();
}

int OutputFile::install_now() {
  switch (mode_) {
    case Mode::stream:
    case Mode::in_place: return 0;
    case Mode::copy: return install_copy();
    case Mode::replace: break;
  }
  return install_replace();
}

int OutputFile::put_back_now() {
  switch (mode_) {
    case Mode::stream:
    case Mode::in_place: return kAccessDenied;  // written as the bytes came
    case Mode::copy: return put_back_copy();
    case Mode::replace: break;
  }
  return put_back_replace();
}

void OutputFile::settle() {
  if (stage_ != Stage::installed) return;
  stage_ = Stage::done;
  // A failure leaves the old version under a name of the run's own, as a left-over.
  if (old_kept_) remove_old_version();
  old_kept_ = false;
  old_path_.clear();
  discard();
}

int OutputFile::commit() {
  if (const int err = prepare(); err != 0) return err;
  OutputFile* self = this;
  return put_in_place(std::span(&self, 1), nullptr);
}

bool OutputFile::journal_entry(journal::Entry& entry) const {
  entry.target = target_path_;
  entry.new_path = new_path_;
  switch (mode_) {
    case Mode::stream:
    case Mode::in_place: return false;  // written as the bytes came: nothing to undo
    case Mode::copy:
      entry.kept = journal::Kept::copy;
      entry.backup = backup_path_;
      entry.old_size = old_size_;
      entry.target_id = target_.value_or(FileId{});
      return true;
    case Mode::replace: break;
  }
  entry.new_id = new_id_;
  switch (keep_) {
    case Keep::nothing: entry.kept = journal::Kept::none; break;
    case Keep::exchange:
      entry.kept = journal::Kept::exchange;
      entry.kept_path = new_path_;  // the old version takes the new file's name
      break;
    case Keep::link:
      entry.kept = journal::Kept::link;
      entry.kept_path = old_path_;
      break;
  }
  return true;
}

namespace {

std::string folder_part(const std::string& path) { return path.substr(0, path.find_last_of("/\\") + 1); }

}  // namespace

void remove_left_overs_in(std::string_view dos_folder, const std::function<bool(std::string_view name)>& whose,
                          FileSystem& fs) {
  if (dos_folder.find('\0') != std::string_view::npos) return;  // no folder's name
  left_overs::remove_in(dos_folder, whose, fs);
}

int commit_together(std::span<OutputFile* const> outputs, OutputFile** failed, std::span<const FileId> inputs) {
  const auto fail = [&](OutputFile* out, int err) {
    if (failed != nullptr) *failed = out;
    for (OutputFile* other : outputs) other->discard();
    return err;
  };
  // One run at a time prepares and puts its outputs in these folders: two runs at once
  // leave one run's whole set, and neither waits for a target that the other holds (a
  // copy holds its target from `prepare` on) while holding one the other waits for.
  std::vector<std::string> targets;
  for (OutputFile* out : outputs) {
    if (!out->target_path_.empty()) targets.push_back(out->target_path_);
  }
  std::vector<std::intptr_t> turn =
      turns::take(targets, outputs.empty() ? system_file_system() : *outputs.front()->fs_);
  struct GiveBack {
    std::vector<std::intptr_t>& held;
    ~GiveBack() { turns::give_back(held); }
  } give_back{turn};
  for (OutputFile* out : outputs) {
    if (const int err = out->prepare(); err != 0) return fail(out, err);
  }
  // A link or a rename may have made a target one of the inputs since the run began.
  for (OutputFile* out : outputs) {
    const std::optional<FileId> now = out->target_now();
    if (now && std::find(inputs.begin(), inputs.end(), *now) != inputs.end()) {
      out->failure_ = {out->target_path_, "it is one of the files the run reads"};
      return fail(out, kAccessDenied);
    }
  }
  return OutputFile::put_in_place(outputs, failed);
}

int OutputFile::put_in_place(std::span<OutputFile* const> outputs, OutputFile** failed) {
  const auto fail = [&](OutputFile* out, int err) {
    if (failed != nullptr) *failed = out;
    for (OutputFile* other : outputs) other->discard();
    return err;
  };
  if (outputs.empty()) return 0;
  FileSystem& fs = *outputs.front()->fs_;
  // What a kill or a power cut in the middle would need to undo the set goes to the disk
  // first: a set of one replaced output needs none (its one rename is the whole set), a
  // copy does (a kill can leave it half-copied).
  journal::Set set;
  std::vector<std::string> folders;
  std::vector<OutputFile*> in_journal;
  bool copies = false;
  for (OutputFile* out : outputs) {
    journal::Entry entry;
    if (!out->journal_entry(entry)) continue;
    copies = copies || entry.kept == journal::Kept::copy;
    // In the folder of each name the set keeps, which a next run scans before it removes
    // the names left there: a copy's backup, else the target's.
    const std::string folder =
        folder_part(entry.kept == journal::Kept::copy && !entry.backup.empty() ? entry.backup : entry.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    set.entries.push_back(std::move(entry));
    in_journal.push_back(out);
  }
  journal::Written written;
  bool journaled = copies || set.entries.size() > 1;
  // The journal's files on the disk; a failure is told as that of the output whose folder
  // holds the file that failed, which is returned.
  const auto write_journal = [&](journal::Written& into, int& err) {
    FailureDetail why;
    err = journal::write(set, folders, fs, into, why);
    if (err == 0) return static_cast<OutputFile*>(nullptr);
    OutputFile* out = in_journal.front();
    for (OutputFile* candidate : in_journal) {
      if (folder_part(why.host_path) == folder_part(candidate->target_path_)) out = candidate;
    }
    out->failure_ = {out->target_path_, told::journal_failed(why)};
    return out;
  };
  if (journaled) {
    int err = 0;
    if (OutputFile* out = write_journal(written, err)) return fail(out, err);
  }
  // Puts back every output installed before the `count`th, and tells in `told` those that
  // could not be; the journal stays on the disk then, for the next run to finish the undo.
  const auto put_back_first = [&](std::size_t count, FailureDetail* told, int err) {
    bool all_back = true;
    for (std::size_t j = count; j-- > 0;) {
      OutputFile& out = *outputs[j];
      const std::string kept = out.kept_path();
      const int back = out.put_back();
      if (back == 0) continue;
      all_back = false;
      if (told == nullptr) continue;
      if (told->reason.empty()) told->reason = dos_error_text(err);
      told->reason += "; " + out.target_path() + " could not be put back (" +
                      (out.failure().reason.empty() ? dos_error_text(back) : out.failure().reason) + ")";
      if (!kept.empty()) told->reason += ": its previous version is " + kept;
    }
    journal::finish(written, fs, !all_back);
  };
  // A signal that ends the program is held back from the first install until the set is
  // in place and marked whole, or put back. One that came before then puts back every
  // output installed, and ends the program once they are: the targets are then all as
  // they were. One that comes after ends the program with the set all new.
  std::optional<turns::EndingsHeld> held;
  held.emplace();
  for (std::size_t i = 0; i <= outputs.size(); ++i) {
    if (held->one_came()) {
      put_back_first(i, nullptr, 0);
      held.reset();  // ends the program
      return fail(outputs[std::min(i, outputs.size() - 1)], kGeneralFailure);
    }
    if (i == outputs.size()) break;
    int err = outputs[i]->install();
    if (err == kNowACopy) {
      // The host could not replace the target and copies into it instead: before the copy
      // starts, a journal that names its old bytes takes the place of the one on the disk.
      // Both are the same set's, so a kill between the two leaves two that undo it alike.
      OutputFile* out = outputs[i];
      const auto at = std::find(in_journal.begin(), in_journal.end(), out);
      if (at != in_journal.end()) {
        journal::Entry& entry = set.entries[static_cast<std::size_t>(at - in_journal.begin())];
        entry = {};
        (void)out->journal_entry(entry);
        const std::string folder = folder_part(entry.backup.empty() ? entry.target : entry.backup);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
      }
      journal::Written next;
      if (OutputFile* told_on = write_journal(next, err)) {
        if (told_on != out) out->failure_ = told_on->failure_;
      } else {
        journal::finish(written, fs);
        written = std::move(next);
        journaled = true;
        err = out->install();
      }
    }
    if (err != 0) {
      // A target that cannot be put back is told with the failure, and where its old
      // version is kept, for the sysop to put back by hand.
      put_back_first(i, &outputs[i]->failure_, err);
      return fail(outputs[i], err);
    }
  }
  // The names of a folder go to the disk once, for all its outputs, and before the set is
  // marked whole: a power cut must not find it marked whole and a target not yet renamed.
  std::vector<std::string> synced;
  for (OutputFile* out : outputs) {
    if (out->mode_ != Mode::replace) continue;
    const std::string folder = folder_part(out->target_path_);
    if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
    synced.push_back(folder);
    sync_folder_of(out->target_path_, *out->fs_);
  }
  if (journaled) {
    FailureDetail why;
    if (const int err = journal::mark_done(written, fs, why); err != 0) {
      OutputFile* out = outputs.back();
      out->failure_ = {out->target_path_, told::journal_failed(why)};
      put_back_first(outputs.size(), &out->failure_, err);
      return fail(out, err);
    }
  }
  for (OutputFile* out : outputs) out->settle();
  journal::finish(written, fs);
  held.reset();
  return 0;
}

}  // namespace host
