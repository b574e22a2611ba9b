#include "lister/run.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/command_line.h"
#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/file.h"
#include "host/file_identity.h"
#include "host/writer.h"
#include "lister/area_section.h"
#include "lister/check.h"
#include "lister/command_line.h"
#include "lister/config_reader.h"
#include "lister/diagnostics.h"
#include "lister/export.h"
#include "lister/html_export.h"
#include "lister/json_export.h"
#include "lister/listing_format.h"
#include "lister/output_places.h"
#include "lister/utf8_export.h"
#include "lister/wizard.h"
#include "records/bbs_files.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {
namespace {

constexpr int kFilesColumn = 35;

// A failure: its message on standard output, as the sysop's scripts know it, and the line
// on standard error that says what was tried and why it failed.
Outcome failed(std::string message, std::string diagnostic) {
  Outcome out{1, std::move(message)};
  out.diagnostics.push_back(std::move(diagnostic));
  return out;
}

// A failure naming a file from the BBS's data.
Outcome failed_on(std::string_view what, std::string_view name, std::string diagnostic) {
  std::string message(what);
  message += host::printable(name);
  return failed(std::move(message), std::move(diagnostic));
}

Outcome usage() {
  std::string text(kBanner);
  text += "\r\n\nUsage:\r\n\nVELDRIN <cfg file>\r\n\nVELDRIN /C to configure\r\n";
  return {1, std::move(text)};
}

// One export of a run: its file, replaced whole at the end like the listing, and the
// export that writes it.
struct ExportFile {
  ExportFile(std::string dos_path, host::Writer w) : path(std::move(dos_path)), writer(std::move(w)), out(writer) {}
  std::string path;  // as the host's paths are written
  host::Writer writer;
  WriterOut out;
};

// Prepares the exports that the command line asks for; nothing when one cannot be
// begun, with `diagnostic` saying why. Each is made beside its target as the listing is,
// and none is told anything yet.
std::optional<std::vector<std::unique_ptr<ExportFile>>> begin_exports(const CommandLine& line, Exports& exports,
                                                                      std::string& diagnostic) {
  std::vector<std::unique_ptr<ExportFile>> files;
  const auto begin = [&](const std::optional<std::string>& path) -> ExportFile* {
    std::string dos_path = host::dos_path_from_argument(*path);
    host::Result<host::Writer> writer = host::Writer::replacing(dos_path);
    if (!writer) {
      diagnostic = failure_line("create", dos_path, writer);
      return nullptr;
    }
    files.push_back(std::make_unique<ExportFile>(std::move(dos_path), std::move(writer).value()));
    return files.back().get();
  };
  if (line.json_path) {
    ExportFile* file = begin(line.json_path);
    if (file == nullptr) return std::nullopt;
    exports.add(std::make_unique<JsonExport>(file->out));
  }
  if (line.html_path) {
    ExportFile* file = begin(line.html_path);
    if (file == nullptr) return std::nullopt;
    exports.add(std::make_unique<HtmlExport>(file->out, line.title.value_or(std::string(kDefaultTitle))));
  }
  if (line.utf8_path) {
    ExportFile* file = begin(line.utf8_path);
    if (file == nullptr) return std::nullopt;
    exports.add(std::make_unique<Utf8Export>(file->out));
  }
  return files;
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

// A run on the configuration file that the command line names, from its opening to the
// last area. The listing and each export go to a new file that takes the old one's place
// only when the run has ended well, so callers download the last whole listing (and
// visitors see the last whole page) while this one is made, and a run that fails leaves
// them.
Outcome run_listing(const CommandLine& command_line, console::Console& console, std::vector<std::string>& warnings,
                    host::FileSystem& fs) {
  const std::string config_path = host::dos_path_from_argument(command_line.config_path);
  host::Result<host::File> config_file = host::File::open_existing(config_path, host::Access::in_order, fs);
  if (!config_file) return failed("Error opening CFG file.", failure_line("open", config_path, config_file));
  ConfigLines config(std::move(config_file).value(), command_line.config_path);
  const records::DataFiles data = records::DataFiles::of_data_path(config.next());
  const std::string listing_path = config.next();

  // A configuration of fewer than two lines names no listing, which no host can make.
  if (listing_path.empty()) return failed("Error opening output file.", config.names_no_listing());
  host::Result<host::Writer> listing = host::Writer::replacing(listing_path);
  if (!listing) return failed("Error opening output file.", failure_line("create", listing_path, listing));
  Exports exports;
  std::string export_failure;
  std::optional<std::vector<std::unique_ptr<ExportFile>>> export_files =
      begin_exports(command_line, exports, export_failure);
  if (!export_files) return failed("Error opening output file.", std::move(export_failure));

  host::Result<records::RecordFile> extended =
      records::RecordFile::open(data.extended(), records::kExtendedRecordSize,
                                records::OpenMode::read_only_deny_none, fs);
  if (!extended) return failed("Error opening EXTENDED.DAT", failure_line("open", data.extended(), extended));
  host::Result<records::RecordFile> areas =
      records::RecordFile::open(data.fbases(), records::kAreaRecordSize, records::OpenMode::read_only_deny_none, fs);
  if (!areas) return failed("Error opening FBASES.DAT", failure_line("open", data.fbases(), areas));
  // A listing path that names one of the files the run reads, by any spelling or link,
  // would destroy it. The same holds for every export, which must not take the listing's
  // place or another export's either.
  const std::optional<host::FileId> target = listing->target();
  if (records::is_bbs_input(target, listing_path, data, {config.id(), extended->id(), areas->id()})) {
    return failed("Error opening output file.", is_an_input_line(listing_path));
  }
  std::vector<OutputPlace> places = {place_of(listing_path, target)};
  for (const auto& file : *export_files) {
    const std::optional<host::FileId> export_target = file->writer.target();
    const OutputPlace place = place_of(file->path, export_target);
    if (records::is_bbs_input(export_target, file->path, data, {config.id(), extended->id(), areas->id()})) {
      return failed("Error opening output file.", is_an_input_line(file->path));
    }
    if (is_taken(place, places)) return failed("Error opening output file.", is_taken_line(file->path));
    places.push_back(place);
  }
  // The first output whose writes failed, told with its path and the host's reason.
  const auto write_failure = [&]() -> std::optional<std::string> {
    if (listing->error() != 0) return failure_line("write", listing_path, listing->error(), listing->failure());
    for (const auto& file : *export_files) {
      if (file->writer.error() != 0) {
        return failure_line("write", file->path, file->writer.error(), file->writer.failure());
      }
    }
    return std::nullopt;
  };

  show_banner(console);
  exports.begin_listing();

  std::array<std::byte, records::kAreaRecordSize> area_raw{};
  for (std::string line = config.next(); !line.empty(); line = config.next()) {
    const std::int16_t area_number = parse_area_number(line);
    // A number that names no complete area record is no area: it is passed over rather
    // than listed under whatever record was read before it.
    if (area_number < 0) {
      warnings.push_back(config.area_not_there(area_number, areas->record_count()));
      continue;
    }
    const records::RecordRead got = areas->read_record(static_cast<std::uint32_t>(area_number), area_raw);
    if (got.failed()) {
      return failed("Error reading FBASES.DAT", failure_line("read", data.fbases(), got.error, areas->failure()));
    }
    if (!got.whole()) {
      warnings.push_back(config.area_not_there(area_number, areas->record_count()));
      continue;
    }
    const records::AreaRecord area = records::decode_area_record(area_raw);
    const std::string area_name = std::string(shown_text(area.area_name));
    const std::string dir_file_name = records::dir_file_name(shown_text(area.dir_name));
    show_area_line(console, dir_file_name);

    // The first area whose .DIR file does not open ends the run; its line on the screen
    // and the message show the sysop where it stopped.
    const std::string dir_path = data.dir_file(dir_file_name);
    host::Result<records::RecordFile> dir_file =
        records::RecordFile::open(dir_path, records::kFileRecordSize, records::OpenMode::read_only_deny_none, fs);
    if (!dir_file) return failed_on("Error opening ", dir_file_name, failure_line("open", dir_path, dir_file));
    // A .DIR file that reaches the listing by a path of its own (a link from elsewhere).
    if (is_taken({dir_file->id(), std::nullopt, {}}, places)) {
      return failed("Error opening output file.", is_an_input_line(dir_path));
    }
    exports.begin_area({.number = area_number, .name = area_name, .dir_file = dir_file_name});
    switch (write_area_section(listing.value(), area_name, dir_file.value(), extended.value(), console, exports)) {
      case SectionEnd::complete: break;
      case SectionEnd::dir_read_failed:
        return failed_on("Error reading ", dir_file_name,
                         failure_line("read", dir_path, host::kGeneralFailure, dir_file->failure()));
      case SectionEnd::extended_read_failed:
        return failed("Error reading EXTENDED.DAT",
                      failure_line("read", data.extended(), host::kGeneralFailure, extended->failure()));
    }
    dir_file->close();
    if (std::optional<std::string> failure = write_failure()) return failed("Error writing output file.", *failure);
  }
  if (config.read_error() != 0) {
    return failed("Error reading CFG file.", failure_line("read", config_path, config.read_error(), config.failure()));
  }
  // The areas after an empty line are never listed; the sysop hears of it.
  if (std::optional<std::string> unread = config.lines_after_the_end()) warnings.push_back(std::move(*unread));
  exports.end_listing();

  extended->close();
  areas->close();
  // Every output is written out whole before the first takes its target's place, so a
  // full disk leaves all the older ones as they were.
  listing->flush();
  for (const auto& file : *export_files) file->writer.flush();
  if (std::optional<std::string> failure = write_failure()) return failed("Error writing output file.", *failure);
  if (listing->finish() != 0) return failed("Error writing output file.", *write_failure());
  for (const auto& file : *export_files) {
    // FIXME: a failure here, after the listing is in place, cannot put it back; only the
    // last step (sync and rename) of one file is left to fail by now.
    if (file->writer.finish() != 0) return failed("Error writing output file.", *write_failure());
  }
  console.flush();
  return {0, {}};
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
  if (parsed.command_line->check) return check_setup(*parsed.command_line, fs);
  // Warnings go out with the run's end, whatever it is, before the failure that ended it.
  std::vector<std::string> warnings;
  Outcome outcome = run_listing(*parsed.command_line, console, warnings, fs);
  if (!parsed.command_line->quiet) {
    outcome.diagnostics.insert(outcome.diagnostics.begin(), warnings.begin(), warnings.end());
  }
  return outcome;
}

}  // namespace lister
