#include "lister/run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/command_line.h"
#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/file.h"
#include "host/file_identity.h"
#include "host/file_lock.h"
#include "host/output_check.h"
#include "host/standard_streams.h"
#include "host/terminal.h"
#include "host/writer.h"
#include "lister/area_section.h"
#include "lister/command_line.h"
#include "lister/config_lines.h"
#include "lister/diagnostics.h"
#include "lister/listing_format.h"
#include "lister/messages.h"
#include "lister/output_kinds.h"
#include "lister/output_places.h"
#include "lister/outputs_aside.h"
#include "lister/page_folder.h"
#include "lister/seen_files.h"
#include "lister/wizard.h"
#include "publish/output.h"
#include "publish/page_set.h"
#include "publish/uuid.h"
#include "records/bbs_files.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {
namespace {

constexpr int kFilesColumn = 35;

using namespace message;

// The run's clock, taken once at its start: the time in UTC, or SOURCE_DATE_EPOCH where that
// is set (tests and reproducible builds get the same outputs every time). Nothing when
// SOURCE_DATE_EPOCH is set to something that is no number of seconds.
std::optional<std::int64_t> run_clock() {
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (fixed == nullptr || *fixed == '\0') {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  std::int64_t seconds = 0;
  const std::string_view text(fixed);
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (failed != std::errc() || end != text.data() + text.size() || seconds < 0) return std::nullopt;
  return seconds;
}

Outcome usage() {
  std::string text(kBanner);
  text += "\r\n\nUsage:\r\n\nVELDRIN <cfg file>\r\n\nVELDRIN /C to configure\r\n";
  return {1, std::move(text)};
}

// A run does everything; a check opens what a run opens, reads no .DIR record, makes no
// file and shows nothing.
enum class Mode { run, check };

// What the walk meets. A run ends at its first problem, with that problem's message on
// standard output; a check goes on and tells every problem, on standard error only.
class Findings {
 public:
  explicit Findings(Mode mode) : mode_(mode) {}

  bool checking() const { return mode_ == Mode::check; }

  /// Notes a problem, with its message for standard output and its line for standard
  /// error; true when the walk goes on after it (a check), false when it ends there (a run).
  bool goes_on_after(std::string_view message, std::string diagnostic) {
    if (mode_ == Mode::check) {
      // One file met twice (an output that is also an area's .DIR file) is told once.
      if (std::find(problems_.begin(), problems_.end(), diagnostic) == problems_.end()) {
        problems_.push_back(std::move(diagnostic));
      }
      return true;
    }
    failure_ = Outcome{1, std::string(message)};
    failure_->diagnostics.push_back(std::move(diagnostic));
    return false;
  }

  /// The same for a .DIR file, whose message names it.
  bool goes_on_after_dir(std::string_view what, std::string_view dir_file_name, std::string diagnostic) {
    std::string message(what);
    message += host::printable(dir_file_name);
    return goes_on_after(message, std::move(diagnostic));
  }

  void warn(std::string line) { warnings_.push_back({std::move(line), false}); }

  /// Notes an area left out (--keep-going): told even when quiet, and a run's exit code says
  /// it. A check tells it as the warning the run would give, and ends with 0: the run would
  /// put every output in place.
  void left_out(std::string line) {
    warnings_.push_back({std::move(line), true});
    ++areas_left_out_;
  }

  /// How the walk ended, its warnings (unless `quiet`) told before its problems.
  Outcome outcome(bool quiet) && {
    const int code = !problems_.empty()                        ? 1
                     : areas_left_out_ > 0 && mode_ == Mode::run ? kAreasLeftOutExitCode
                                                                 : 0;
    Outcome out = failure_ ? std::move(*failure_) : Outcome{code, {}};
    std::vector<std::string> lines;
    for (auto& [line, always] : warnings_) {
      if (always || !quiet) lines.push_back(std::move(line));
    }
    lines.insert(lines.end(), problems_.begin(), problems_.end());
    lines.insert(lines.end(), out.diagnostics.begin(), out.diagnostics.end());
    out.diagnostics = std::move(lines);
    return out;
  }

 private:
  Mode mode_;
  std::optional<Outcome> failure_;
  std::vector<std::string> problems_;
  std::vector<std::pair<std::string, bool>> warnings_;  // and whether told when quiet
  int areas_left_out_ = 0;
};

// A feed id for a board's state, made once: 122 random bits, so that no two boards share it.
publish::Uuid new_feed_id() {
  std::random_device random;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t word = random();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  return publish::random_uuid(bytes);
}


// A refused output takes no place, so a check tells it once, not again at the .DIR file it
// names. No output may replace one of the files the run reads, by any spelling or link, nor
// go where another output goes.
std::optional<std::string> guard_output(const std::string& path, const std::optional<host::FileId>& target,
                                        const records::DataSet& data_set, std::vector<OutputPlace>& places) {
  if (data_set.holds(target, path)) return is_an_input_line(path);
  const OutputPlace place = place_of(path, target);
  if (is_taken(place, places)) return is_taken_line(path);
  places.push_back(place);
  return std::nullopt;
}

// The first output whose writes failed, told with its path and the host's reason.
std::optional<std::string> write_failure(const std::vector<PlannedOutput>& planned) {
  for (const PlannedOutput& output : planned) {
    if (output.writer && output.writer->error() != 0) {
      return failure_line("write", output.path, output.writer->error(), output.writer->failure());
    }
    if (output.pages) {
      if (std::optional<std::string> failure = output.pages->write_failure()) return failure;
    }
  }
  return std::nullopt;
}

void show_banner(console::Console& console) {
  console.clear_screen();
  console.set_attribute(console::kLightGreen);
  std::string line(kBanner);
  line += "\r\n";
  console.print(line);
}

void show_area_line(console::Console& console, std::string_view dir_file_name) {
  console.set_attribute(console::kCyan);
  console.print("\r\nProcessing Area:");
  console.set_attribute(console::kYellow);
  console.print(" ");
  console.print(dir_file_name);
  console.move_cursor(kFilesColumn, console.cursor_row());
  console.set_attribute(console::kCyan);
  console.print("Files:");
}

// The one walk of a run and of a check, over the configuration file that the command line
// names: every file that a run opens is opened here, in the run's order, and every decision
// about them is made here, so a check cannot tell 0 where the run then fails. Each step
// returns whether the walk goes on; a run stops at its first problem, a check goes on.
class Walk {
 public:
  Walk(const CommandLine& line, std::int64_t now, console::Console& console, host::FileSystem& fs, Findings& found)
      : line_(line),
        found_(found),
        console_(console),
        fs_(fs),
        config_path_(host::dos_path_from_argument(line.config_path)),
        run_{line, {.generated = now, .new_days = std::nullopt}, seen_} {
    if (line.state_path) {
      state_path_ = host::dos_path_from_argument(*line.state_path);
      run_.facts.new_days = line.new_days;
    }
  }

  void go() {
    static_cast<void>(open_configuration() && begin_outputs() && open_data_files() && guard_outputs() &&
                      look_at_page_folders() && take_the_state() && read_area_lines() && walk_areas() &&
                      read_to_the_end() && finish_outputs());
  }

 private:
  // The configuration file and its first two lines: the data path and the listing.
  bool open_configuration() {
    host::Result<host::File> file = host::File::open_existing(config_path_, host::Access::in_order, fs_);
    if (!file) {
      // Nothing else can be looked at without it, in a check either.
      std::string failure = failure_line("open", config_path_, file);
      if (host::lost_its_backslashes(line_.config_path)) failure += " (" + std::string(host::kLostBackslashesHint) + ")";
      static_cast<void>(found_.goes_on_after(kConfigNotOpened, std::move(failure)));
      return false;
    }
    config_.emplace(std::move(file).value(), line_.config_path);
    data_path_ = config_->next_path();
    data_.emplace(records::DataFiles::of_data_path(data_path_));
    const std::string listing_path = config_->next_path();
    // A zero byte would cut a path short, and name another file than the sysop's.
    if (config_->refused_line()) {
      static_cast<void>(found_.goes_on_after(kConfigNotRead, *config_->refused_line()));
      return false;
    }
    // A configuration of fewer than two lines names no listing, which no host can make.
    if (listing_path.empty() && !found_.goes_on_after(kOutputNotOpened, config_->names_no_listing())) return false;
    planned_ = planned_outputs(line_, listing_path);
    return true;
  }

  // Every output begun: in a run its writer, in a check the question whether it could be.
  bool begin_outputs() {
    std::unique_ptr<OutputsAside> aside;
    // Outputs whose folder is missing are told together, the folder named once.
    std::vector<std::string> paths;
    for (const PlannedOutput& output : planned_) paths.push_back(output.path);
    for (PlannedOutput& output : planned_) {
      const OutputKind& kind = *output.kind;
      // The page set's folder is looked at in a check too.
      if (kind.id == OutputId::page_set) output.pages = std::make_unique<FolderOfPages>(output.folder, fs_);
      // A page set's pages are made as the walk reaches them: whether they can be is asked
      // now, as a check asks it of every output.
      if (found_.checking() || output.pages) {
        if (host::Result<bool> writable = host::check_output(output.path);
            !writable && !found_.goes_on_after(kOutputNotOpened, create_failure_line(output.path, writable, paths))) {
          return false;
        }
        if (found_.checking()) continue;
        auto set = std::make_unique<publish::PageSet>(*output.pages, page_head(run_, planned_, output.path));
        output.page_set = set.get();
        outputs_.add(std::move(set));
        continue;
      }
      host::Result<host::Writer> writer = host::Writer::replacing(output.path, fs_);
      if (!writer) return found_.goes_on_after(kOutputNotOpened, create_failure_line(output.path, writer, paths));
      output.writer.emplace(std::move(writer).value());
      output.out = std::make_unique<publish::WriterOut>(*output.writer);
      publish::TextOut* out = output.out.get();
      if (kind.encoding == Encoding::utf8_of_cp437) {
        output.utf8 = std::make_unique<publish::Utf8Out>(*output.out);
        out = output.utf8.get();
      }
      std::unique_ptr<publish::Output> made = kind.make(*out, {run_, planned_, output.path});
      if (kind.thread == Thread::aside) {
        if (!aside) aside = std::make_unique<OutputsAside>();
        aside->add(std::move(made));
      } else {
        outputs_.add(std::move(made));
      }
    }
    if (aside) outputs_.add(std::move(aside));
    return true;
  }

  // EXTENDED.DAT and FBASES.DAT. A data file not found under a line 1 that begins with a
  // blank or lacks its final backslash is told with the fix.
  bool open_data_files() {
    const auto data_file_failure = [&](const std::string& path, const auto& failed) {
      std::string line = failure_line("open", path, failed);
      if (failed.error() == host::kFileNotFound || failed.error() == host::kPathNotFound) {
        line += config_->data_path_hint(data_path_);
      }
      return line;
    };
    host::Result<records::RecordFile> extended = data_->open_extended(fs_);
    if (extended) {
      extended_.emplace(std::move(extended).value());
    } else if (!found_.goes_on_after(kExtendedNotOpened, data_file_failure(data_->extended(), extended))) {
      return false;
    }
    host::Result<records::RecordFile> areas = data_->open_fbases(fs_);
    if (areas) {
      areas_.emplace(std::move(areas).value());
    } else if (!found_.goes_on_after(kFbasesNotOpened, data_file_failure(data_->fbases(), areas))) {
      return false;
    }
    // Every file of the data set, listed or not, there or not, is kept from the outputs.
    data_set_.emplace(records::DataSet::of(*data_, areas_ ? &*areas_ : nullptr,
                                           {config_->id(), extended_ ? extended_->id() : std::nullopt,
                                            areas_ ? areas_->id() : std::nullopt}));
    return true;
  }

  bool guard_outputs() {
    for (const PlannedOutput& output : planned_) {
      if (std::optional<std::string> refused = guard_output(output.path, output.target(), *data_set_, places_)) {
        if (!found_.goes_on_after(kOutputNotOpened, std::move(*refused))) return false;
      }
    }
    return true;
  }

  // The page set's pages, but for its index (guarded with the other outputs), are guarded
  // as they are made; the files of its folder and the other outputs are looked at first.
  bool look_at_page_folders() {
    for (PlannedOutput& output : planned_) {
      if (!output.pages) continue;
      // The index, in whatever case the folder holds it, was guarded with the other outputs.
      const auto run_file = [this, index = output.path,
                             index_place = std::vector<OutputPlace>{place_of(output.path, output.target())}](
                                const std::string& path) -> std::optional<std::string> {
        const std::optional<host::FileId> target = host::file_id(path);
        const OutputPlace place = place_of(path, target);
        if (path == index || is_taken(place, index_place)) return std::nullopt;
        if (data_set_->holds(target, path)) return is_an_input_line(path);
        if (is_taken(place, places_)) return is_taken_line(path);
        return std::nullopt;
      };
      for (const PlannedOutput& other : planned_) {
        if (&other == &output) continue;
        if (std::optional<std::string> refused = output.pages->in_the_way(other.path)) {
          if (!found_.goes_on_after(kOutputNotOpened, std::move(*refused))) return false;
        }
      }
      for (std::string& refused : output.pages->look(config_path_, run_file)) {
        if (!found_.goes_on_after(kOutputNotOpened, std::move(refused))) return false;
      }
      // The index's place is among the others' already: its file by another name is taken.
      output.pages->guard_with([this, index = output.path](const std::string& path) -> std::optional<std::string> {
        return path == index ? std::nullopt : guard_output(path, host::file_id(path), *data_set_, places_);
      });
    }
    return true;
  }

  // A second run on the same state waits here for the first to end, and then reads what
  // the first one wrote. The lock file is made as an output is, and guarded as one. A check
  // takes no turn: it changes nothing.
  bool take_the_state() {
    if (!state_path_) return true;
    const std::string lock_path = *state_path_ + ".lock";
    if (std::optional<std::string> refused = guard_output(lock_path, host::file_id(lock_path), *data_set_, places_)) {
      if (!found_.goes_on_after(kOutputNotOpened, std::move(*refused))) return false;
    } else if (found_.checking()) {
      if (host::Result<bool> lockable = host::FileLock::check(lock_path); !lockable) {
        static_cast<void>(found_.goes_on_after(kOutputNotOpened, failure_line("lock", lock_path, lockable)));
      }
    } else if (host::Result<host::FileLock> lock = host::FileLock::acquire(lock_path, [&] {
                 // Someone at a terminal sees why nothing happens; a nightly job's log stays quiet.
                 if (host::is_terminal(2)) host::write_standard_error_line(waiting_for_lock_line(*line_.state_path, lock_path));
               });
               !lock) {
      if (!found_.goes_on_after(kOutputNotOpened, failure_line("lock", lock_path, lock))) return false;
    } else {
      state_lock_.emplace(std::move(lock).value());
    }
    if (!read_state()) return false;
    // The baseline, and the first run on a state of the version before, give the feed its id.
    if (!seen_.feed_id()) seen_.set_feed_id(new_feed_id());
    return true;
  }

  // The state, read whole (none there yet: the baseline).
  bool read_state() {
    host::Result<host::File> file = host::File::open_existing(*state_path_, host::Access::in_order, fs_);
    if (!file) {
      if (file.error() == host::kFileNotFound) return true;
      return found_.goes_on_after(kStateNotRead, failure_line("open", *state_path_, file));
    }
    StateReader reader(run_.facts.generated, file->size());
    std::array<std::byte, 64 * 1024> chunk;
    for (;;) {
      const host::ReadResult got = file->read(chunk);
      if (got.error != 0) {
        return found_.goes_on_after(kStateNotRead, failure_line("read", *state_path_, got.error, file->failure()));
      }
      const bool good = got.bytes == 0 ? reader.finish()
                                       : reader.feed({reinterpret_cast<const char*>(chunk.data()), got.bytes});
      if (!good) {
        const std::string to_do = reader.what_to_do(host::shown_path(*line_.state_path));
        return found_.goes_on_after(
            kStateNotRead, host::program_line("veldrin", host::shown_path(*line_.state_path) + " line " +
                                                             std::to_string(reader.error_line()) + ": " +
                                                             reader.error() + "; it is left as it is" +
                                                             (to_do.empty() ? "" : ": " + to_do)));
      }
      if (got.bytes == 0) break;
    }
    seen_ = std::move(reader).take();
    return true;
  }

  // The configuration's area lines, each with its record, read once: the plan of the
  // outputs (the page's index) and the walk are made of them.
  bool read_area_lines() {
    area_lines_ = config_->area_lines(areas_ ? &*areas_ : nullptr);
    if (found_.checking()) return true;
    show_banner(console_);
    std::vector<publish::ListedArea> plan;
    std::vector<std::pair<std::string, std::string>> names;  // the plan's texts
    names.reserve(area_lines_.size());
    for (const AreaLine& line : area_lines_) {
      // An area record that does not read ends the plan; the walk tells of it.
      if (line.record == AreaLine::Record::failed) break;
      if (line.record != AreaLine::Record::read) continue;
      names.emplace_back(std::string(shown_text(line.area.area_name)),
                         records::dir_file_name(shown_text(line.area.dir_name)));
      plan.push_back({.number = line.number, .name = names.back().first, .dir_file = names.back().second});
    }
    if (areas_) outputs_.plan_areas(plan);
    outputs_.begin_listing();
    return true;
  }

  // Each area line's area: in a run its section written, in a check its .DIR file opened
  // and looked at.
  bool walk_areas() {
    for (const AreaLine& line : area_lines_) {
      for (const std::string& warning : line.warnings) found_.warn(warning);
      switch (line.record) {
        case AreaLine::Record::unread:
        case AreaLine::Record::not_there: continue;
        case AreaLine::Record::failed:
          if (!found_.goes_on_after(kFbasesNotRead, failure_line("read", data_->fbases(), line.error, line.failure))) {
            return false;
          }
          continue;
        case AreaLine::Record::read: break;
      }
      if (!walk_area(line)) return false;
    }
    return true;
  }

  bool walk_area(const AreaLine& line) {
    const std::string area_name = std::string(shown_text(line.area.area_name));
    const std::string dir_file_name = records::dir_file_name(shown_text(line.area.dir_name));
    if (!found_.checking()) show_area_line(console_, dir_file_name);

    // The first area whose .DIR file does not open ends the run, unless the sysop asked to
    // keep going; its line on the screen and the message show where it stopped.
    const std::string dir_path = data_->dir_file(dir_file_name);
    host::Result<records::RecordFile> dir_file = data_->open_dir_file(dir_file_name, fs_);
    if (!dir_file) {
      std::string failure = config_->in_area(failure_line("open", dir_path, dir_file), line, area_name);
      if (line_.keep_going) {
        found_.left_out(std::move(failure) + "; the area is left out");
        return true;
      }
      return found_.goes_on_after_dir(kDirNotOpened, dir_file_name, std::move(failure));
    }
    // A .DIR file that reaches an output by a path of its own (a link from elsewhere).
    if (is_taken({dir_file->id(), std::nullopt, {}}, places_)) {
      return found_.goes_on_after(kOutputNotOpened, is_an_input_line(dir_path));
    }
    // Looked at once more when the outputs are put in place.
    data_set_->add(dir_file->id());
    if (found_.checking()) return true;

    outputs_.begin_area({.number = line.number, .name = area_name, .dir_file = dir_file_name,
                         .most_files = dir_file->record_count() > 0 ? dir_file->record_count() - 1 : 0});
    FirstSeenOf first_seen;
    if (state_path_) {
      first_seen = [this, area = seen_.area(dir_file_name)](std::string_view name, std::uint32_t size) {
        return seen_.see(area, name, size, run_.facts.generated, line_.new_days);
      };
    }
    switch (write_area_files(dir_file.value(), *extended_, console_, outputs_, first_seen)) {
      case SectionEnd::complete: break;
      case SectionEnd::dir_read_failed: {
        std::string failure =
            config_->in_area(failure_line("read", dir_path, host::kGeneralFailure, dir_file->failure()), line, area_name);
        // Its files read so far are in every output already: the section ends with them.
        if (line_.keep_going) {
          found_.left_out(std::move(failure) + "; the area's section ends at the last file read");
          break;
        }
        static_cast<void>(found_.goes_on_after_dir(kDirNotRead, dir_file_name, std::move(failure)));
        return false;
      }
      case SectionEnd::extended_read_failed:
        static_cast<void>(found_.goes_on_after(
            kExtendedNotRead, failure_line("read", data_->extended(), host::kGeneralFailure, extended_->failure())));
        return false;
    }
    dir_file->close();
    return true;
  }

  // What ended the configuration's area lines: its end, an empty line (the areas after it
  // are never listed; the sysop hears of it), a failed read or a refused line.
  bool read_to_the_end() {
    if (config_->read_error() != 0) {
      if (!found_.goes_on_after(kConfigNotRead,
                                failure_line("read", config_path_, config_->read_error(), config_->failure()))) {
        return false;
      }
    } else if (config_->refused_line()) {
      if (!found_.goes_on_after(kConfigNotRead, *config_->refused_line())) return false;
    } else if (config_->lines_after_the_end()) {
      found_.warn(*config_->lines_after_the_end());
    }
    return !found_.checking();
  }

  // Every output written out whole, then all put in their targets' places together. A run
  // that fails leaves all the older ones as they were.
  bool finish_outputs() {
    outputs_.end_listing();
    extended_->close();
    areas_->close();
    for (PlannedOutput& output : planned_) {
      if (output.pages) output.pages->record(output.page_set->pages());
      if (output.pages && output.pages->refused()) {
        return found_.goes_on_after(kOutputNotOpened, *output.pages->refused());
      }
    }
    for (PlannedOutput& output : planned_) {
      if (output.pages) {
        output.pages->flush();
      } else {
        output.writer->flush();
      }
    }
    if (std::optional<std::string> failure = write_failure(planned_)) {
      return found_.goes_on_after(kOutputNotWritten, std::move(*failure));
    }
    // All in place or none: one that fails at its last step puts back those before it. The
    // pages of a set go in the order they were made, its index last.
    std::vector<host::Writer*> writers;
    for (PlannedOutput& output : planned_) {
      if (output.pages) {
        output.pages->add_writers(writers);
      } else {
        writers.push_back(&*output.writer);
      }
    }
    if (host::Writer::finish_together(writers, nullptr, data_set_->files()) != 0) {
      return found_.goes_on_after(kOutputNotWritten, *write_failure(planned_));
    }
    for (const PlannedOutput& output : planned_) {
      if (output.pages) {
        for (std::string& warning : output.pages->remove_stale(output.page_set->pages())) found_.warn(std::move(warning));
      }
    }
    console_.flush();
    return true;
  }

  const CommandLine& line_;
  Findings& found_;
  console::Console& console_;
  host::FileSystem& fs_;
  const std::string config_path_;         // the command line's paths, as the host's paths are written
  std::optional<std::string> state_path_;
  SeenFiles seen_;
  RunContext run_;
  std::optional<ConfigLines> config_;
  std::string data_path_;  // line 1, as the configuration gives it
  std::optional<records::DataFiles> data_;
  std::vector<PlannedOutput> planned_;
  publish::Outputs outputs_;
  std::optional<records::RecordFile> extended_;
  std::optional<records::RecordFile> areas_;
  std::optional<records::DataSet> data_set_;
  std::vector<OutputPlace> places_;  // where the outputs go, those of the page set's pages too
  std::optional<host::FileLock> state_lock_;
  std::vector<AreaLine> area_lines_;
};

}  // namespace

Outcome run(std::span<const std::string> args, console::Console& console, host::FileSystem& fs) {
  const ParsedCommandLine parsed = parse_command_line(args);
  if (!parsed.command_line) {
    Outcome mistyped{1, {}};
    mistyped.diagnostics.push_back(parsed.error);
    return mistyped;
  }
  switch (parsed.command_line->action) {
    case Action::usage: return usage();
    case Action::help: return {0, std::string(help_text())};
    case Action::version: return {0, "veldrin " PROJECT_VERSION_TEXT "\n"};
    case Action::configure: return run_wizard(console, fs);
    case Action::list: break;
  }
  const std::optional<std::int64_t> now = run_clock();
  if (!now) {
    Outcome mistyped{1, {}};
    mistyped.diagnostics.push_back(host::program_line("veldrin", "SOURCE_DATE_EPOCH holds no number of seconds since 1970"));
    return mistyped;
  }
  Findings found(parsed.command_line->check ? Mode::check : Mode::run);
  Walk(*parsed.command_line, *now, console, fs, found).go();
  return std::move(found).outcome(parsed.command_line->quiet);
}

}  // namespace lister
