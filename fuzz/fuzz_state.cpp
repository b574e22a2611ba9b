// Reads arbitrary bytes as a veldrin state file, in pieces of a size the input chooses, and
// checks what a sysop relies on: the verdict and its line do not depend on how the file
// arrives, and a state that reads is written back to a state that reads the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lister/seen_files.h"
#include "publish/output.h"
#include "publish/uuid.h"

namespace {

constexpr std::int64_t kNow = 1798243200;

struct Verdict {
  bool ok = false;
  int line = 0;
  std::string error;
};

Verdict read(std::string_view bytes, std::size_t piece, lister::SeenFiles* out) {
  lister::StateReader reader(kNow);
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size(); at += piece) ok = reader.feed(bytes.substr(at, piece));
  ok = ok && reader.finish();
  Verdict verdict{ok, reader.error_line(), reader.error()};
  if (ok && out != nullptr) *out = std::move(reader).take();
  return verdict;
}

// Every file of a state, written as the state file holds them (nothing listed: all kept),
// after its feed id as StateOutput writes it.
std::string written(const lister::SeenFiles& files) {
  publish::StringOut out;
  std::string head = std::string(lister::kStateFormatLine) + "\n";
  if (files.feed_id()) lister::SeenFiles::append_feed_line(head, *files.feed_id());
  out.write(head);
  const std::size_t count = files.write_kept_lines(out, {});
  out.write("end " + std::to_string(count) + "\n");
  return out.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  lister::SeenFiles files;
  const Verdict in_pieces = read(bytes, piece, &files);
  const Verdict whole = read(bytes, bytes.size() + 1, nullptr);
  if (in_pieces.ok != whole.ok || in_pieces.line != whole.line || in_pieces.error != whole.error) std::abort();
  if (!in_pieces.ok) return 0;
  // A run gives a state of the version before, which has no feed id, one before it writes it.
  if (!files.feed_id()) {
    constexpr std::array<std::uint8_t, 16> kSome = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    files.set_feed_id(publish::random_uuid(kSome));
  }
  const std::string once = written(files);
  lister::SeenFiles again;
  if (!read(once, 4096, &again).ok) std::abort();
  if (again.size() != files.size() || written(again) != once) std::abort();
  return 0;
}
