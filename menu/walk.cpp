#include "menu/walk.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/file.h"
#include "host/file_identity.h"
#include "host/output_check.h"
#include "host/paths.h"
#include "host/writer.h"
#include "menu/failure.h"
#include "menu/messages.h"
#include "menu/template_text.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace menu {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// A nightly job that cannot find its files must notice; so must one whose check found a problem.
constexpr int kMissingFileExitCode = 1;
constexpr int kProblemExitCode = 1;
// A menu written whole, with an area counted 0 (--keep-going): the nightly job hears of it.
constexpr int kAreasLeftOutExitCode = 3;

std::string located(std::string_view operation, std::string_view name) {
  std::string out(operation);
  out += ' ';
  out += name;
  return out;
}

bool is_missing(int dos_error) { return dos_error == host::kFileNotFound || dos_error == host::kPathNotFound; }

// One walk, in the order of the build. Each step returns false when the walk ends there:
// at a build's first problem, never in a check, which goes on with what it could open.
class Walk {
 public:
  Walk(const Places& places, Mode mode, WalkOptions options, host::FileSystem& fs)
      : places_(places), mode_(mode), quiet_(options.quiet), keep_going_(options.keep_going), fs_(fs) {}

  host::Outcome run() {
    const bool built = open_fbases() && read_middle() && begin_menu() && copy_lines(places_.header) && walk_areas() &&
                       copy_lines(places_.footer) && finish_menu();
    if (built && mode_ == Mode::build && areas_counted_zero_ > 0) out_.exit_code = kAreasLeftOutExitCode;
    return std::move(out_);
  }

 private:
  // What would stop a build: its ending (a complaint or a run-time error report) and the
  // line for standard error, which is all that a check tells of it.
  bool problem(host::Outcome ending, std::string line) {
    out_.diagnostics.push_back(std::move(line));
    if (mode_ == Mode::check) {
      out_.exit_code = kProblemExitCode;
      return true;
    }
    out_.exit_code = ending.exit_code;
    out_.message = std::move(ending.message);
    out_.kind = ending.kind;
    return false;
  }
  bool failed(int error, std::string_view doing, std::string_view path, std::string line) {
    return problem(runtime_error(error, located(doing, path)), std::move(line));
  }
  // A template or the menu: its diagnostic names the host path from the root.
  bool failed_in_full(int error, std::string_view doing, std::string_view path, const host::FailureDetail& detail,
                      std::string_view line_doing = {}) {
    return failed(error, doing, path,
                  failure_line_in_full(line_doing.empty() ? doing : line_doing, path, error, detail));
  }
  // The menu made from one of the files the build reads would destroy it: it is refused
  // as a create that the system denied. A check tells it once, however often it meets it.
  bool refused() {
    if (refused_) return true;
    refused_ = true;
    return failed(host::kAccessDenied, "create", places_.menu, refused_line(places_.menu));
  }

  int write(std::string_view text) { return menu_ ? menu_->write(text) : 0; }
  // One area's pass of MIDDLE.ANS, made where it goes out from.
  int write_middle_pass(std::string_view area_name, std::uint32_t record_count) {
    return menu_->append([&](std::string& out) { middle_->append_to(out, area_name, record_count); });
  }
  bool write_failed(int error) { return failed_in_full(error, "write", places_.menu, menu_->failure()); }

  bool open_fbases() {
    const std::string path = places_.data.fbases();
    host::Result<records::RecordFile> fbases = places_.data.open_fbases(fs_);
    if (!fbases) {
      std::string failure = failure_line("open", path, fbases.error(), fbases.detail());
      // Unquoted, C:\BBS\DATA reaches a Unix program as C:BBSDATA.
      if (host::lost_its_backslashes(places_.data_path)) failure += " (" + std::string(host::kLostBackslashesHint) + ")";
      return problem({kMissingFileExitCode, fbases_complaint(places_.data_path)}, std::move(failure));
    }
    fbases_.emplace(std::move(fbases.value()));
    return true;
  }

  // Reads the template at `path`, open as `file`, piece by piece into `take`, until the file
  // ends, `take` fails, or it wants no more (its text has ended at a 0x1A byte).
  template <class Take>
  bool read_template(std::string_view path, host::File& file, Take& take) {
    std::array<char, kReadChunk> chunk;
    for (;;) {
      const host::ReadResult got = file.read(std::as_writable_bytes(std::span(chunk)));
      if (got.error != 0) return failed_in_full(got.error, "read", path, file.failure());
      if (got.bytes == 0) return true;
      if (!take(std::string_view(chunk.data(), got.bytes))) return false;
      if (!take.wants_more()) return true;
    }
  }

  // MIDDLE.ANS is read whole at once: every pass would read the same bytes.
  bool read_middle() {
    host::Result<host::File> file = host::File::open_existing(places_.middle, host::Access::in_order, fs_);
    if (!file) {
      return problem({kMissingFileExitCode, middle_complaint()},
                     failure_line_in_full("open", places_.middle, file.error(), file.detail()));
    }
    struct Take {
      std::string& text;
      bool ended = false;
      bool operator()(std::string_view piece) {
        const std::string_view kept = template_text(piece);
        text.append(kept);
        ended = kept.size() < piece.size();
        return true;
      }
      bool wants_more() const { return !ended; }
    };
    std::string text;
    Take take{text};
    const bool read = read_template(places_.middle, file.value(), take);
    middle_.emplace(text);
    return read;
  }

  // The menu is written new beside the old one, which it replaces only once it is whole:
  // callers are shown the last good menu while this one is made, and after a failure. A
  // check asks whether that new file could be made, and makes none.
  bool begin_menu() {
    if (mode_ == Mode::build) {
      host::Result<host::Writer> menu = host::Writer::replacing(places_.menu, fs_);
      if (!menu) return failed_in_full(menu.error(), "create", places_.menu, menu.detail());
      target_ = menu->target();
      menu_.emplace(std::move(menu.value()));
    } else {
      if (host::Result<bool> writable = host::check_output(places_.menu); !writable) {
        failed_in_full(writable.error(), "create", places_.menu, writable.detail());
      }
      target_ = host::file_id(places_.menu);
    }
    // Every area's .DIR file is opened by the walk and known from then on, through its
    // links: the last look before the menu takes its place sees them all.
    data_set_ = records::DataSet::of(places_.data, nullptr,
                                     {fbases_ ? fbases_->id() : std::nullopt, host::file_id(places_.header),
                                      host::file_id(places_.middle), host::file_id(places_.footer)},
                                     true);
    return !data_set_->holds(target_, places_.menu) || refused();
  }

  // HEADER.ANS or FOOTER.ANS, line by line.
  bool copy_lines(std::string_view path) {
    host::Result<host::File> file = host::File::open_existing(path, host::Access::in_order, fs_);
    if (!file) {
      if (!is_missing(file.error())) {
        warn(failure_line_in_full("open", path, file.error(), file.detail()) + "; it is left out");
      }
      return true;
    }
    struct Take {
      Walk& walk;
      LineCopier copier;
      bool operator()(std::string_view piece) {
        if (const int err = walk.write(copier.feed(piece)); err != 0) return walk.write_failed(err);
        return true;
      }
      bool wants_more() const { return !copier.done(); }
    };
    Take take{*this, {}};
    if (!read_template(path, file.value(), take)) return false;
    if (const int err = write(take.copier.finish()); err != 0) return write_failed(err);
    return true;
  }

  // Every record is read before it is tested, so an empty FBASES.DAT fails at record 0, and
  // the walk ends where the file ends after a whole record: a partial record at the end is
  // read, and fails, after the whole ones have been expanded.
  bool walk_areas() {
    if (!fbases_) return true;
    const std::string fbases_path = places_.data.fbases();
    const auto read_location = [&](std::uint32_t k) {
      return "area record " + std::to_string(k) + " of " + fbases_path;
    };
    std::array<std::byte, records::kAreaRecordSize> raw;
    records::AreaRecord area;
    for (std::uint32_t k = 0;; ++k) {
      const records::RecordRead got = fbases_->read_record(k, raw);
      if (got.failed()) {
        return failed(got.error, "read", read_location(k),
                      failure_line("read", fbases_path, got.error, fbases_->failure()));
      }
      if (got.status == records::RecordRead::Status::end && k > 0) break;
      if (!got.whole()) {
        // No host failure: the file's own shape.
        const std::string why = k == 0 && got.status == records::RecordRead::Status::end
                                    ? "the file is empty"
                                    : "the file ends inside area record " + std::to_string(k);
        return failed(host::kReadPastEnd, "read", read_location(k),
                      failure_line("read", fbases_path, host::kReadPastEnd,
                                   {host::resolve_dos_path(fbases_path), why}));
      }
      records::decode_area_record(raw, area);

      // Counted for every area, whether or not MIDDLE.ANS asks for its count; its size is
      // all it is asked, so it is not opened where the host can tell that it could be.
      const std::string dir_path = places_.data.dir_file(records::dir_file_name(area.dir_name));
      host::Result<records::DataFiles::Counted> dir = records::DataFiles::count_dir_file(dir_path, fs_);
      if (!dir && keep_going_) {
        // The area stays in the menu, as the BBS still shows it, with nothing to count.
        std::string line = failure_line("open", dir_path, dir.error(), dir.detail());
        line.insert(program_line("").size(), "area " + std::to_string(k) + " (" + host::printable(area.area_name) + "): ");
        out_.diagnostics.push_back(line + "; it is in the menu with a count of 0");
        ++areas_counted_zero_;
        // The BBS may make it yet, through whatever link stands there: the menu is kept
        // from its place.
        data_set_->add_file_at(dir_path);
      } else if (!dir) {
        if (!failed(dir.error(), "open", dir_path, failure_line("open", dir_path, dir.error(), dir.detail()))) {
          return false;
        }
        continue;
      } else if (target_ && dir->id == target_) {
        if (!refused()) return false;
        continue;
      } else {
        data_set_->add(dir->id);
      }
      if (menu_) {
        if (const int err = write_middle_pass(area.area_name, dir ? dir->records : 0); err != 0) {
          return write_failed(err);
        }
      }
    }
    fbases_->close();
    // An area passed by may have named the menu's own place.
    if (areas_counted_zero_ > 0 && data_set_->holds(target_, places_.menu) && !refused()) return false;
    return true;
  }

  bool finish_menu() {
    if (!menu_) return true;
    // Looked at once more against every file read, as the menu is put in place.
    host::Writer* const menu[] = {&*menu_};
    if (const int err = host::Writer::finish_together(menu, nullptr, data_set_->files()); err != 0) {
      return failed_in_full(err, "close", places_.menu, menu_->failure(), "write");
    }
    return true;
  }

  void warn(std::string line) {
    if (!quiet_) out_.diagnostics.push_back(std::move(line));
  }

  const Places& places_;
  const Mode mode_;
  const bool quiet_;
  const bool keep_going_;
  int areas_counted_zero_ = 0;
  host::FileSystem& fs_;  // every file of the build reaches the host through it
  host::Outcome out_;  // a check's lines, or a build's ending
  std::optional<records::RecordFile> fbases_;
  std::optional<MiddlePass> middle_;
  std::optional<host::Writer> menu_;      // a build's new menu
  std::optional<host::FileId> target_;  // the file that the menu replaces, when there is one
  std::optional<records::DataSet> data_set_;  // the BBS's files and the templates, kept from the menu
  bool refused_ = false;
};

}  // namespace

std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail) {
  return host::failure_line("marbeck", doing, dos_path, dos_error, detail);
}

std::string failure_line_in_full(std::string_view doing, std::string_view dos_path, int dos_error,
                                 const host::FailureDetail& detail) {
  host::FailureDetail full = detail;
  full.host_path = full_host_path(detail.host_path.empty() ? host::resolve_dos_path(dos_path) : detail.host_path);
  return failure_line(doing, dos_path, dos_error, full);
}

std::string program_line(std::string_view text) { return host::program_line("marbeck", text); }

std::string refused_line(std::string_view menu_path) {
  return program_line("will not write " + host::shown_path(full_host_path(host::resolve_dos_path(menu_path))) +
                      ": it is one of the files the build reads");
}

host::Outcome walk(const Places& places, Mode mode, WalkOptions options, host::FileSystem& fs) {
  return Walk(places, mode, options, fs).run();
}

}  // namespace menu
