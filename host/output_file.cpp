#include "host/output_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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
    fs_ = other.fs_;
    fd_ = other.fd_;
    target_fd_ = other.target_fd_;
    slot_ = other.slot_;
    new_path_ = std::move(other.new_path_);
    target_path_ = std::move(other.target_path_);
    target_ = other.target_;
    new_mode_ = other.new_mode_;
    failure_ = std::move(other.failure_);
    written_ = other.written_;
    sent_to_disk_ = other.sent_to_disk_;
    other.fd_ = -1;
    other.target_fd_ = -1;
    other.slot_ = -1;
    other.new_path_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

int OutputFile::commit() {
  const int err = commit_now();
  if (err != 0) failure_ = {target_path_, {}};
  return err;
}

}  // namespace host
