#include "menu/build.h"

#include <array>
#include <cstddef>
#include <span>

#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/file.h"
#include "host/file_identity.h"
#include "host/paths.h"
#include "menu/template_text.h"

namespace menu {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::string_view kMenuName = records::kMenuFile;

std::string located(std::string_view operation, std::string_view name) {
  std::string out(operation);
  out += ' ';
  out += name;
  return out;
}

std::string read_location(std::uint32_t record, std::string_view fbases_path) {
  return "read area record " + std::to_string(record) + " of " + std::string(fbases_path);
}

Failure write_failure(int error, const host::Writer& menu) {
  return {error, located("write", kMenuName), failure_line("write", kMenuName, error, menu.failure())};
}

// FBLIST.ANS made from one of the files the build reads would destroy it: it is refused as
// a create that the system denied.
Failure create_refused() { return {host::kAccessDenied, located("create", kMenuName), refused_line()}; }

template <class T>
Failure failed(std::string_view doing, std::string_view name, const host::Result<T>& result) {
  return {result.error(), located(doing, name), failure_line(doing, name, result.error(), result.detail())};
}

// A FBASES.DAT that ends before or inside a record: no host failure, the file's own shape.
Failure ends_early(std::uint32_t record, std::string_view fbases_path, bool partial) {
  const std::string why = !partial ? "the file is empty" : "the file ends inside area record " + std::to_string(record);
  return {host::kReadPastEnd, read_location(record, fbases_path),
          failure_line("read", fbases_path, host::kReadPastEnd, {host::resolve_dos_path(fbases_path), why})};
}

// Reads a template piece by piece into `take`, until the file ends, `take` fails, or it
// wants no more (its text has ended at a 0x1A byte).
template <class Take>
std::optional<Failure> read_template(std::string_view name, Take& take) {
  host::Result<host::File> file = host::File::open_existing(name, host::Access::in_order);
  if (!file) return failed("open", name, file);
  std::array<char, kReadChunk> chunk;
  for (;;) {
    const host::ReadResult got = file->read(std::as_writable_bytes(std::span(chunk)));
    if (got.error != 0) {
      return Failure{got.error, located("read", name), failure_line("read", name, got.error, file->failure())};
    }
    if (got.bytes == 0) return std::nullopt;
    if (std::optional<Failure> failure = take(std::string_view(chunk.data(), got.bytes))) return failure;
    if (!take.wants_more()) return std::nullopt;
  }
}

std::optional<Failure> read_middle_text(std::string& text) {
  struct Take {
    std::string& text;
    bool ended = false;
    std::optional<Failure> operator()(std::string_view piece) {
      const std::string_view kept = template_text(piece);
      text.append(kept);
      ended = kept.size() < piece.size();
      return std::nullopt;
    }
    bool wants_more() const { return !ended; }
  };
  Take take{text};
  return read_template(records::kMiddleTemplate, take);
}

// The menu's content, header, areas and footer, with FBASES.DAT and FBLIST.ANS open.
std::optional<Failure> write_menu(const records::DataFiles& data, records::RecordFile& fbases, host::Writer& menu) {
  if (file_exists(records::kHeaderTemplate, host::Access::in_order)) {
    if (std::optional<Failure> failure = copy_text_lines(records::kHeaderTemplate, menu)) return failure;
  }

  // Every record is read before it is tested, so an empty FBASES.DAT fails at record 0,
  // and the walk ends where the file ends after a whole record: a partial record at the
  // end is read, and fails, after the whole ones have been expanded.
  MiddleTemplate middle;
  std::array<std::byte, records::kAreaRecordSize> raw;
  for (std::uint32_t k = 0;; ++k) {
    const records::RecordRead got = fbases.read_record(k, raw);
    if (got.failed()) {
      return Failure{got.error, read_location(k, data.fbases()),
                     failure_line("read", data.fbases(), got.error, fbases.failure())};
    }
    if (got.status == records::RecordRead::Status::end && k > 0) break;
    if (!got.whole()) return ends_early(k, data.fbases(), got.status == records::RecordRead::Status::partial || k > 0);
    const records::AreaRecord area = records::decode_area_record(raw);

    // Opened for every area, whether or not MIDDLE.ANS asks for its count.
    const std::string dir_path = data.dir_file(records::dir_file_name(area.dir_name));
    host::Result<records::RecordFile> dir = records::RecordFile::open(dir_path, records::kFileRecordSize);
    if (!dir) return failed("open", dir_path, dir);
    if (menu.target() && dir->id() == menu.target()) return create_refused();
    if (std::optional<Failure> failure = expand_middle(area, dir.value(), middle, menu)) return failure;
    dir->close();
  }
  fbases.close();

  if (file_exists(records::kFooterTemplate, host::Access::in_order)) {
    if (std::optional<Failure> failure = copy_text_lines(records::kFooterTemplate, menu)) return failure;
  }
  return std::nullopt;
}

}  // namespace

std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail) {
  return host::failure_line({"marbeck", doing, dos_path, dos_error, &detail, host::unmapped_drive(dos_path)});
}

std::string program_line(std::string_view text) { return host::program_line("marbeck", text); }

std::string refused_line() {
  return program_line("will not write " + host::shown_path(host::resolve_dos_path(kMenuName)) +
                      ": it is one of the files the build reads");
}

std::optional<std::string> open_failure(std::string_view name, host::Access access) {
  if (name.empty()) return program_line("cannot open a file without a name");
  host::Result<host::File> file = host::File::open_existing(name, access);
  if (!file) return failure_line("open", name, file.error(), file.detail());
  return std::nullopt;
}

bool file_exists(std::string_view name, host::Access access) {
  if (name.empty()) return false;
  host::Result<host::File> file = host::File::open_existing(name, access);
  return file.ok() && file->close() == 0;
}

std::optional<Failure> build_menu(const records::DataFiles& data) {
  host::Result<records::RecordFile> fbases =
      records::RecordFile::open(data.fbases(), records::kAreaRecordSize);
  if (!fbases) return failed("open", data.fbases(), fbases);

  // The menu is written new beside the old one, which it replaces only once it is whole:
  // callers are shown the last good menu while this one is made, and after a failure.
  host::Result<host::Writer> menu = host::Writer::replacing(kMenuName);
  if (!menu) return failed("create", kMenuName, menu);
  const bool is_input = records::is_bbs_input(
      menu->target(), kMenuName, data,
      {fbases->id(), host::file_id(records::kHeaderTemplate), host::file_id(records::kMiddleTemplate),
       host::file_id(records::kFooterTemplate)});
  if (is_input) return create_refused();

  if (std::optional<Failure> failure = write_menu(data, fbases.value(), menu.value())) {
    return failure;
  }
  if (const int err = menu->finish(); err != 0) {
    return Failure{err, located("close", kMenuName), failure_line("write", kMenuName, err, menu->failure())};
  }
  return std::nullopt;
}

std::optional<Failure> copy_text_lines(std::string_view template_name, host::Writer& menu) {
  struct Take {
    host::Writer& menu;
    LineCopier copier;
    std::optional<Failure> operator()(std::string_view piece) {
      if (const int err = menu.write(copier.feed(piece)); err != 0) return write_failure(err, menu);
      return std::nullopt;
    }
    bool wants_more() const { return !copier.done(); }
  };
  Take take{menu, {}};
  if (std::optional<Failure> failure = read_template(template_name, take)) return failure;
  if (const int err = menu.write(take.copier.finish()); err != 0) return write_failure(err, menu);
  return std::nullopt;
}

std::optional<Failure> expand_middle(const records::AreaRecord& area, const records::RecordFile& dir,
                                     MiddleTemplate& middle, host::Writer& menu) {
  if (!middle.text) {
    std::string text;
    if (std::optional<Failure> failure = read_middle_text(text)) return failure;
    middle.text = std::move(text);
  }
  if (const int err = menu.write(middle_pass(*middle.text, area.area_name, dir.record_count())); err != 0) {
    return write_failure(err, menu);
  }
  return std::nullopt;
}

}  // namespace menu
