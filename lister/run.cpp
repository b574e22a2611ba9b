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
#include "host/writer.h"
#include "lister/area_section.h"
#include "lister/areas_ahead.h"
#include "lister/command_line.h"
#include "lister/config_reader.h"
#include "lister/diagnostics.h"
#include "lister/listing_format.h"
#include "lister/listing_output.h"
#include "lister/messages.h"
#include "lister/new_files_output.h"
#include "lister/output_places.h"
#include "lister/outputs_aside.h"
#include "lister/page_folder.h"
#include "lister/seen_files.h"
#include "lister/state_output.h"
#include "lister/wizard.h"
#include "publish/atom.h"
#include "publish/html.h"
#include "publish/json.h"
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

  /// Notes a problem; true when the walk ends here.
  bool problem(std::string_view message, std::string diagnostic) {
    if (mode_ == Mode::check) {
      // One file met twice (an output that is also an area's .DIR file) is told once.
      if (std::find(problems_.begin(), problems_.end(), diagnostic) == problems_.end()) {
        problems_.push_back(std::move(diagnostic));
      }
      return false;
    }
    failure_ = Outcome{1, std::string(message)};
    failure_->diagnostics.push_back(std::move(diagnostic));
    return true;
  }

  /// The same for a .DIR file, whose message names it.
  bool dir_problem(std::string_view what, std::string_view dir_file_name, std::string diagnostic) {
    std::string message(what);
    message += host::printable(dir_file_name);
    return problem(message, std::move(diagnostic));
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

// What the outputs are made from: the command line, the run's facts, and the state.
struct RunContext {
  const CommandLine& line;
  publish::RunFacts facts;
  SeenFiles& seen;
  host::FileSystem& fs;
};

// One output of a run: the listing or a file of an option. In a run its file is made
// beside its target and takes the target's place only when the whole run has ended well;
// in a check only its place is looked at.
struct PlannedOutput {
  using Make = std::unique_ptr<publish::Output> (*)(publish::TextOut& out, RunContext& run);

  std::string path;  // as the host's paths are written
  Make make;
  std::optional<host::Writer> writer;
  std::unique_ptr<publish::TextOut> out;
  std::unique_ptr<publish::TextOut> utf8;  // the UTF-8 copy's transcoding, before `out`
  std::unique_ptr<FolderOfPages> pages;    // --html-pages, whose `path` is its index
  const publish::PageSet* page_set = nullptr;

  // The file that a run would replace.
  std::optional<host::FileId> target() const { return writer ? writer->target() : host::file_id(path); }
};

// A title of blanks would leave the page without one.
std::string page_title(const CommandLine& line) {
  if (line.title && line.title->find_first_not_of(" \t") != std::string::npos) return *line.title;
  return std::string(kDefaultTitle);
}

std::unique_ptr<publish::Output> make_listing(publish::TextOut& out, RunContext&) {
  return std::make_unique<ListingOutput>(out);
}

std::unique_ptr<publish::Output> make_json(publish::TextOut& out, RunContext& run) {
  return std::make_unique<publish::JsonExport>(out, run.facts);
}

std::unique_ptr<publish::Output> make_page(publish::TextOut& out, RunContext& run) {
  return std::make_unique<publish::HtmlExport>(out, publish::PageHead{page_title(run.line), {}});
}

// The UTF-8 copy is the listing, its bytes turned into glyphs on their way out.
std::unique_ptr<publish::Output> make_utf8_copy(publish::TextOut& out, RunContext&) {
  return std::make_unique<ListingOutput>(out);
}

std::unique_ptr<publish::Output> make_state(publish::TextOut& out, RunContext& run) {
  return std::make_unique<StateOutput>(out, run.seen);
}

std::unique_ptr<publish::Output> make_new_files(publish::TextOut& out, RunContext& run) {
  return std::make_unique<NewFilesOutput>(out, run.line.new_days);
}

// The page that --site is the address of: the single page, else the page set's index.
std::optional<std::string> site_page(const CommandLine& line) {
  if (line.html_path) return host::dos_path_from_argument(*line.html_path);
  if (line.html_pages_path) return FolderOfPages(host::dos_path_from_argument(*line.html_pages_path)).path_of("index.html");
  return std::nullopt;
}

std::unique_ptr<publish::Output> make_feed(publish::TextOut& out, RunContext& run) {
  const std::string feed_path = host::dos_path_from_argument(*run.line.atom_path);
  // The feed's own address: beside the page as the page reaches it, or, where the page
  // cannot reach it, by its name beside the page.
  std::optional<std::string> self;
  if (const std::optional<std::string> page = site_page(run.line)) self = publish::relative_link(*page, feed_path);
  if (!self) {
    const std::size_t name = feed_path.find_last_of("/\\");
    self = publish::relative_link("", name == std::string::npos ? feed_path : feed_path.substr(name + 1));
  }
  publish::FeedLinks links{.site = run.line.site,
                           .page_set = !run.line.html_path && run.line.html_pages_path,
                           .rows_per_page = publish::PageSet::kRowsPerPage,
                           .self = self.value_or(std::string())};
  return std::make_unique<publish::AtomFeed>(out, page_title(run.line), run.seen.feed_id(), std::move(links), run.facts);
}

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

// The page set is made in begin_outputs, which gives it its folder.
std::unique_ptr<publish::Output> make_page_set(publish::TextOut&, RunContext&) { return nullptr; }

// The head of the page (or of the page set's index) at `page_path`, with a link to each
// other output of the run that a browser reaches from it and shows right.
publish::PageHead page_head(const RunContext& run, const std::vector<PlannedOutput>& planned,
                            std::string_view page_path) {
  publish::PageHead head{page_title(run.line), {}, run.facts.generated, run.facts.new_days, std::nullopt,
                         std::nullopt, run.line.download};
  for (const PlannedOutput& other : planned) {
    const std::optional<std::string> href = publish::relative_link(page_path, other.path);
    if (other.path == page_path || !href) continue;
    // Only what a browser shows as it is: the code page 437 files are the BBS's.
    const char* text = other.make == make_json      ? "JSON"
                       : other.make == make_utf8_copy ? "The listing (UTF-8)"
                       : other.make == make_feed      ? "New files (Atom feed)"
                                                      : nullptr;
    if (text != nullptr) head.outputs.push_back({*href, text});
    if (other.make == make_feed) head.feed = *href;
    // The page lists the newest new files; the feed, the newest of them, is where a browser
    // finds more (NEWFILES, which holds them all, is code page 437: the BBS's).
    if (other.make == make_feed) head.all_new_files = publish::PageLink{*href, text};
  }
  return head;
}

// Every output that the run writes, the listing first, in the order they are put in place.
std::vector<PlannedOutput> planned_outputs(const CommandLine& line, const std::string& listing_path) {
  std::vector<PlannedOutput> planned;
  const auto add = [&](std::string path, PlannedOutput::Make make) {
    planned.push_back({std::move(path), make, std::nullopt, nullptr, nullptr, nullptr, nullptr});
  };
  if (!listing_path.empty()) add(listing_path, make_listing);
  if (line.json_path) add(host::dos_path_from_argument(*line.json_path), make_json);
  if (line.html_path) add(host::dos_path_from_argument(*line.html_path), make_page);
  if (line.utf8_path) add(host::dos_path_from_argument(*line.utf8_path), make_utf8_copy);
  if (line.html_pages_path) {
    add(FolderOfPages(host::dos_path_from_argument(*line.html_pages_path)).path_of("index.html"), make_page_set);
  }
  if (line.new_path) add(host::dos_path_from_argument(*line.new_path), make_new_files);
  if (line.atom_path) add(host::dos_path_from_argument(*line.atom_path), make_feed);
  if (line.state_path) add(host::dos_path_from_argument(*line.state_path), make_state);
  return planned;
}

// Begins every output: in a run its writer, in a check the question whether it could be.
// False when the walk ends.
bool begin_outputs(std::vector<PlannedOutput>& planned, RunContext& run, publish::Outputs& outputs,
                   Findings& found) {
  std::unique_ptr<OutputsAside> aside;
  for (PlannedOutput& output : planned) {
    // The page set's folder is looked at in a check too.
    if (output.make == make_page_set) {
      output.pages = std::make_unique<FolderOfPages>(host::dos_path_from_argument(*run.line.html_pages_path), run.fs);
    }
    if (found.checking()) {
      if (host::Result<bool> writable = host::check_output(output.path); !writable) {
        found.problem(kOutputNotOpened, failure_line("create", output.path, writable));
      }
      continue;
    }
    if (output.make == make_page_set) {
      // Its pages are made as the walk reaches them; whether they can be is asked now.
      if (host::Result<bool> writable = host::check_output(output.path); !writable) {
        return !found.problem(kOutputNotOpened, failure_line("create", output.path, writable));
      }
      auto set = std::make_unique<publish::PageSet>(*output.pages, page_head(run, planned, output.path));
      output.page_set = set.get();
      outputs.add(std::move(set));
      continue;
    }
    host::Result<host::Writer> writer = host::Writer::replacing(output.path, run.fs);
    if (!writer) return !found.problem(kOutputNotOpened, failure_line("create", output.path, writer));
    output.writer.emplace(std::move(writer).value());
    output.out = std::make_unique<publish::WriterOut>(*output.writer);
    publish::TextOut* out = output.out.get();
    if (output.make == make_utf8_copy) {
      output.utf8 = std::make_unique<publish::Utf8Out>(*output.out);
      out = output.utf8.get();
    }
    std::unique_ptr<publish::Output> made = output.make == make_page
                                               ? std::make_unique<publish::HtmlExport>(*out, page_head(run, planned, output.path))
                                               : output.make(*out, run);
    // The big exports make their text beside the walk; the listing, the state and the
    // small outputs in it.
    if (output.make == make_json || output.make == make_page || output.make == make_utf8_copy) {
      if (!aside) aside = std::make_unique<OutputsAside>();
      aside->add(std::move(made));
    } else {
      outputs.add(std::move(made));
    }
  }
  // With the exports made beside the walk, every output's disk work goes beside it too.
  if (aside) {
    outputs.add(std::move(aside));
    for (PlannedOutput& output : planned) {
      if (output.writer) output.writer->send_in_background();
    }
  }
  return true;
}

// No output may replace one of the files the run reads, by any spelling or link, nor go
// where another output goes. False when the walk ends.
// A refused output takes no place, so a check tells it once, not again at the .DIR file
// it names.
std::optional<std::string> guard_output(const std::string& path, const std::optional<host::FileId>& target,
                                        const records::DataSet& data_set, std::vector<OutputPlace>& places) {
  if (data_set.holds(target, path)) return is_an_input_line(path);
  const OutputPlace place = place_of(path, target);
  if (is_taken(place, places)) return is_taken_line(path);
  places.push_back(place);
  return std::nullopt;
}

bool guard_outputs(const std::vector<PlannedOutput>& planned, const records::DataSet& data_set,
                   std::vector<OutputPlace>& places, Findings& found) {
  for (const PlannedOutput& output : planned) {
    if (std::optional<std::string> refused = guard_output(output.path, output.target(), data_set, places)) {
      if (found.problem(kOutputNotOpened, std::move(*refused))) return false;
    }
  }
  return true;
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

// The configuration's area lines, from the third to the first empty one: each area's
// record read, and in a run its section written; in a check its .DIR file opened and
// looked at. `areas` is nothing where FBASES.DAT did not open (a check's problem told
// already): the lines are read on, for the warnings after them. False when the walk ends.
bool walk_areas(ConfigLines& config, const records::DataFiles& data, records::RecordFile* areas,
                records::RecordFile* extended, const std::vector<OutputPlace>& places, RunContext& run,
                console::Console& console, publish::Outputs& outputs, records::DataSet& data_set,
                Findings& found) {
  const bool keep_going = run.line.keep_going;
  std::array<std::byte, records::kAreaRecordSize> area_raw{};
  for (std::string line = config.next(); !line.empty(); line = config.next()) {
    if (areas == nullptr) continue;
    const std::int16_t area_number = parse_area_number(line);
    if (std::optional<std::string> odd = config.not_a_number(line)) found.warn(std::move(*odd));
    // A number that names no complete area record is no area: it is passed over rather
    // than listed under whatever record was read before it.
    if (area_number < 0) {
      found.warn(config.area_not_there(area_number, areas->record_count()));
      continue;
    }
    const records::RecordRead got = areas->read_record(static_cast<std::uint32_t>(area_number), area_raw);
    if (got.failed()) {
      if (found.problem(kFbasesNotRead, failure_line("read", data.fbases(), got.error, areas->failure()))) {
        return false;
      }
      areas = nullptr;
      continue;
    }
    if (!got.whole()) {
      found.warn(config.area_not_there(area_number, areas->record_count()));
      continue;
    }
    const records::AreaRecord area = records::decode_area_record(area_raw);
    const std::string area_name = std::string(shown_text(area.area_name));
    const std::string dir_file_name = records::dir_file_name(shown_text(area.dir_name));
    if (!found.checking()) show_area_line(console, dir_file_name);

    // The first area whose .DIR file does not open ends the run, unless the sysop asked
    // to keep going; its line on the screen and the message show where it stopped.
    const std::string dir_path = data.dir_file(dir_file_name);
    host::Result<records::RecordFile> dir_file = data.open_dir_file(dir_file_name, run.fs);
    if (!dir_file) {
      std::string failure = config.in_area(failure_line("open", dir_path, dir_file), area_number, area_name);
      if (keep_going) {
        found.left_out(std::move(failure) + "; the area is left out");
      } else if (found.dir_problem(kDirNotOpened, dir_file_name, std::move(failure))) {
        return false;
      }
      continue;
    }
    // A .DIR file that reaches an output by a path of its own (a link from elsewhere).
    if (is_taken({dir_file->id(), std::nullopt, {}}, places)) {
      if (found.problem(kOutputNotOpened, is_an_input_line(dir_path))) return false;
      continue;
    }
    // Looked at once more when the outputs are put in place.
    data_set.add(dir_file->id());
    if (found.checking()) continue;

    outputs.begin_area({.number = area_number, .name = area_name, .dir_file = dir_file_name,
                        .most_files = dir_file->record_count() > 0 ? dir_file->record_count() - 1 : 0});
    FirstSeenOf first_seen;
    if (run.line.state_path) {
      first_seen = [&run, area = run.seen.area(dir_file_name)](std::string_view name, std::uint32_t size) {
        return run.seen.see(area, name, size, run.facts.generated, run.line.new_days);
      };
    }
    switch (write_area_files(dir_file.value(), *extended, console, outputs, first_seen)) {
      case SectionEnd::complete: break;
      case SectionEnd::dir_read_failed: {
        std::string failure = config.in_area(failure_line("read", dir_path, host::kGeneralFailure, dir_file->failure()),
                                             area_number, area_name);
        // Its files read so far are in every output already: the section ends with them.
        if (keep_going) {
          found.left_out(std::move(failure) + "; the area's section ends at the last file read");
          break;
        }
        found.dir_problem(kDirNotRead, dir_file_name, std::move(failure));
        return false;
      }
      case SectionEnd::extended_read_failed:
        found.problem(kExtendedNotRead,
                      failure_line("read", data.extended(), host::kGeneralFailure, extended->failure()));
        return false;
    }
    dir_file->close();
  }
  return true;
}

// The state that --state names, read whole into `seen` (none there yet: the baseline).
// False when the walk ends.
bool read_state(const CommandLine& line, std::int64_t now, SeenFiles& seen, host::FileSystem& fs, Findings& found) {
  const std::string path = host::dos_path_from_argument(*line.state_path);
  host::Result<host::File> file = host::File::open_existing(path, host::Access::in_order, fs);
  if (!file) {
    if (file.error() == host::kFileNotFound) return true;
    return !found.problem(kStateNotRead, failure_line("open", path, file));
  }
  StateReader reader(now, file->size());
  std::array<std::byte, 64 * 1024> chunk;
  for (;;) {
    const host::ReadResult got = file->read(chunk);
    if (got.error != 0) return !found.problem(kStateNotRead, failure_line("read", path, got.error, file->failure()));
    const bool good = got.bytes == 0 ? reader.finish()
                                     : reader.feed({reinterpret_cast<const char*>(chunk.data()), got.bytes});
    if (!good) {
      return !found.problem(kStateNotRead, host::program_line("veldrin", host::shown_path(*line.state_path) + " line " +
                                                                         std::to_string(reader.error_line()) + ": " +
                                                                         reader.error() + "; it is left as it is"));
    }
    if (got.bytes == 0) break;
  }
  seen = std::move(reader).take();
  return true;
}

// Every output written out whole, then all put in their targets' places together. A run
// that fails leaves all the older ones as they were.
bool finish_outputs(std::vector<PlannedOutput>& planned, const records::DataSet& data_set, Findings& found) {
  for (PlannedOutput& output : planned) {
    if (output.pages) output.pages->record(output.page_set->pages());
    if (output.pages && output.pages->refused()) return !found.problem(kOutputNotOpened, *output.pages->refused());
  }
  for (PlannedOutput& output : planned) {
    if (output.pages) {
      output.pages->flush();
    } else {
      output.writer->flush();
    }
  }
  if (std::optional<std::string> failure = write_failure(planned)) {
    return !found.problem(kOutputNotWritten, std::move(*failure));
  }
  // All in place or none: one that fails at its last step puts back those before it. The
  // pages of a set go in the order they were made, its index last.
  std::vector<host::Writer*> writers;
  for (PlannedOutput& output : planned) {
    if (output.pages) {
      output.pages->add_writers(writers);
    } else {
      writers.push_back(&*output.writer);
    }
  }
  if (host::Writer::finish_together(writers, nullptr, data_set.files()) != 0) {
    return !found.problem(kOutputNotWritten, *write_failure(planned));
  }
  for (const PlannedOutput& output : planned) {
    if (output.pages) {
      for (std::string& warning : output.pages->remove_stale(output.page_set->pages())) found.warn(std::move(warning));
    }
  }
  return true;
}

// The one walk of a run and of a check, over the configuration file that the command line
// names: every file that a run opens is opened here, in the run's order, and every
// decision about them is made here, so a check cannot tell 0 where the run then fails.
void walk(const CommandLine& command_line, std::int64_t now, console::Console& console, host::FileSystem& fs,
          Findings& found) {
  const std::string config_path = host::dos_path_from_argument(command_line.config_path);
  host::Result<host::File> config_file = host::File::open_existing(config_path, host::Access::in_order, fs);
  if (!config_file) {
    // Nothing else can be looked at without it, in a check either.
    std::string failure = failure_line("open", config_path, config_file);
    if (host::lost_its_backslashes(command_line.config_path))
      failure += " (" + std::string(host::kLostBackslashesHint) + ")";
    found.problem(kConfigNotOpened, std::move(failure));
    return;
  }
  ConfigLines config(std::move(config_file).value(), command_line.config_path);
  const std::string data_path = config.next_path();
  const records::DataFiles data = records::DataFiles::of_data_path(data_path);
  const std::string listing_path = config.next_path();
  // A zero byte would cut a path short, and name another file than the sysop's.
  if (config.refused_line()) {
    found.problem(kConfigNotRead, *config.refused_line());
    return;
  }

  // A configuration of fewer than two lines names no listing, which no host can make.
  if (listing_path.empty() && found.problem(kOutputNotOpened, config.names_no_listing())) return;
  std::vector<PlannedOutput> planned = planned_outputs(command_line, listing_path);
  SeenFiles seen;
  RunContext run{command_line, {.generated = now, .new_days = std::nullopt}, seen, fs};
  if (command_line.state_path) run.facts.new_days = command_line.new_days;
  publish::Outputs outputs;
  if (!begin_outputs(planned, run, outputs, found)) return;

  // A data file not found under a line 1 that begins with a blank or lacks its final
  // backslash is told with the fix.
  const auto data_file_failure = [&](const std::string& path, const auto& failed) {
    std::string line = failure_line("open", path, failed);
    if (failed.error() == host::kFileNotFound || failed.error() == host::kPathNotFound) {
      line += config.data_path_hint(data_path);
    }
    return line;
  };
  host::Result<records::RecordFile> extended = data.open_extended(fs);
  if (!extended && found.problem(kExtendedNotOpened, data_file_failure(data.extended(), extended))) return;
  host::Result<records::RecordFile> areas = data.open_fbases(fs);
  if (!areas && found.problem(kFbasesNotOpened, data_file_failure(data.fbases(), areas))) return;

  std::vector<OutputPlace> places;
  const std::optional<host::FileId> extended_id = extended ? extended->id() : std::nullopt;
  const std::optional<host::FileId> areas_id = areas ? areas->id() : std::nullopt;
  // Every file of the data set, listed or not, there or not, is kept from the outputs.
  records::DataSet data_set =
      records::DataSet::of(data, areas ? &areas.value() : nullptr, {config.id(), extended_id, areas_id});
  if (!guard_outputs(planned, data_set, places, found)) return;
  // The page set's pages, but for its index (guarded above), are guarded as they are made;
  // the files of its folder and the other outputs are looked at first.
  for (PlannedOutput& output : planned) {
    if (!output.pages) continue;
    // The index, in whatever case the folder holds it, was guarded with the other outputs.
    const auto run_file = [&data_set, &places, index = output.path,
                           index_place = std::vector<OutputPlace>{place_of(output.path, host::file_id(output.path))}](
                              const std::string& path) -> std::optional<std::string> {
      const std::optional<host::FileId> target = host::file_id(path);
      const OutputPlace place = place_of(path, target);
      if (path == index || is_taken(place, index_place)) return std::nullopt;
      if (data_set.holds(target, path)) return is_an_input_line(path);
      if (is_taken(place, places)) return is_taken_line(path);
      return std::nullopt;
    };
    for (const PlannedOutput& other : planned) {
      if (&other == &output) continue;
      if (std::optional<std::string> refused = output.pages->in_the_way(other.path)) {
        if (found.problem(kOutputNotOpened, std::move(*refused))) return;
      }
    }
    for (std::string& refused : output.pages->look(config_path, run_file)) {
      if (found.problem(kOutputNotOpened, std::move(refused))) return;
    }
    output.pages->guard_with(
        [run_file, &places, index = output.path](const std::string& path) -> std::optional<std::string> {
          if (path == index) return std::nullopt;
          if (std::optional<std::string> refused = run_file(path)) return refused;
          const OutputPlace place = place_of(path, host::file_id(path));
          if (is_taken(place, places)) return is_taken_line(path);  // the index's file by another name
          places.push_back(place);
          return std::nullopt;
        });
  }

  // A second run on the same state waits here for the first to end, and then reads what
  // the first one wrote. The lock file is made as an output is, and guarded as one. A check
  // takes no turn: it changes nothing.
  std::optional<host::FileLock> state_lock;
  if (command_line.state_path) {
    const std::string lock_path = host::dos_path_from_argument(*command_line.state_path) + ".lock";
    if (std::optional<std::string> refused = guard_output(lock_path, host::file_id(lock_path), data_set, places)) {
      if (found.problem(kOutputNotOpened, std::move(*refused))) return;
    } else if (found.checking()) {
      if (host::Result<bool> lockable = host::FileLock::check(lock_path); !lockable) {
        found.problem(kOutputNotOpened, failure_line("lock", lock_path, lockable));
      }
    } else if (host::Result<host::FileLock> lock = host::FileLock::acquire(lock_path); !lock) {
      if (found.problem(kOutputNotOpened, failure_line("lock", lock_path, lock))) return;
    } else {
      state_lock.emplace(std::move(lock).value());
    }
  }
  if (command_line.state_path && !read_state(command_line, now, seen, fs, found)) return;
  // The baseline, and the first run on a state of the version before, give the feed its id.
  if (command_line.state_path && !seen.feed_id()) seen.set_feed_id(new_feed_id());

  if (!found.checking()) {
    show_banner(console);
    if (areas) outputs.plan_areas(AreasAhead(config, areas.value()).areas());
    outputs.begin_listing();
  }
  if (!walk_areas(config, data, areas ? &areas.value() : nullptr, extended ? &extended.value() : nullptr, places,
                  run, console, outputs, data_set, found)) {
    return;
  }
  if (config.read_error() != 0) {
    if (found.problem(kConfigNotRead, failure_line("read", config_path, config.read_error(), config.failure()))) {
      return;
    }
  } else if (config.refused_line()) {
    if (found.problem(kConfigNotRead, *config.refused_line())) return;
  } else if (std::optional<std::string> unread = config.lines_after_the_end()) {
    // The areas after an empty line are never listed; the sysop hears of it.
    found.warn(std::move(*unread));
  }
  if (found.checking()) return;

  outputs.end_listing();
  extended->close();
  areas->close();
  if (!finish_outputs(planned, data_set, found)) return;
  console.flush();
}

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
  walk(*parsed.command_line, *now, console, fs, found);
  return std::move(found).outcome(parsed.command_line->quiet);
}

}  // namespace lister
