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
  }
  return *this;
}

OutputFile::~OutputFile() {
  // An output installed and never settled has taken its place: it stays.
  if (stage_ == Stage::installed) settle();
  discard();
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

int OutputFile::commit() {
  if (const int err = prepare(); err != 0) return err;
  if (const int err = install(); err != 0) return err;
  const std::string path = target_path_;
  if (settle()) sync_folder_of(path, *fs_);
  return 0;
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
  // A signal that ends the program is held back from the first install until the set is
  // in place or put back. One that came before the last install was done puts back every
  // output installed, and ends the program once they are: the targets are then all as
  // they were. One that comes after the set is whole ends the program with it all new.
  std::optional<turns::EndingsHeld> held;
  held.emplace();
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (held->one_came()) {
      for (std::size_t j = i; j-- > 0;) (void)outputs[j]->put_back();
      held.reset();  // ends the program
      return fail(outputs[i], kGeneralFailure);
    }
    if (const int err = outputs[i]->install(); err != 0) {
      // A target that cannot be put back is told with the failure, and where its old
      // version is kept, for the sysop to put back by hand.
      FailureDetail& told = outputs[i]->failure_;
      for (std::size_t j = i; j-- > 0;) {
        OutputFile& out = *outputs[j];
        const std::string kept = out.kept_path();
        const int back = out.put_back();
        if (back == 0) continue;
        if (told.reason.empty()) told.reason = dos_error_text(err);
        told.reason += "; " + out.target_path() + " could not be put back (" +
                       (out.failure().reason.empty() ? dos_error_text(back) : out.failure().reason) + ")";
        if (!kept.empty()) told.reason += ": its previous version is " + kept;
      }
      return fail(outputs[i], err);
    }
  }
  if (held->one_came()) {
    for (std::size_t j = outputs.size(); j-- > 0;) (void)outputs[j]->put_back();
    held.reset();
    return fail(outputs.back(), kGeneralFailure);
  }
  held.reset();
  // The names of a folder go to the disk once, for all its outputs.
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, FileSystem*>> paths;
  for (OutputFile* out : outputs) {
    const std::string path = out->target_path();
    if (!out->settle()) continue;
    const std::string folder = path.substr(0, path.find_last_of("/\\") + 1);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    paths.emplace_back(path, out->fs_);
  }
  for (const auto& [path, fs] : paths) sync_folder_of(path, *fs);
  return 0;
}

}  // namespace host
