#include "lister/run.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/command_line.h"
#include "host/file.h"
#include "host/file_identity.h"
#include "host/paths.h"
#include "host/writer.h"
#include "lister/area_section.h"
#include "lister/command_line.h"
#include "lister/config_reader.h"
#include "lister/export.h"
#include "lister/html_export.h"
#include "lister/json_export.h"
#include "lister/listing_format.h"
#include "lister/utf8_export.h"
#include "lister/wizard.h"
#include "records/bbs_files.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {
namespace {

constexpr int kFilesColumn = 35;

Outcome failed(std::string message) { return {1, std::move(message)}; }

// A failure naming a file from the BBS's data.
Outcome failed_on(std::string_view what, std::string_view name) {
  std::string message(what);
  message += records::printable_name(name);
  return failed(std::move(message));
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
// begun. Each is made beside its target as the listing is, and none is told anything yet.
std::optional<std::vector<std::unique_ptr<ExportFile>>> begin_exports(const CommandLine& line, Exports& exports) {
  std::vector<std::unique_ptr<ExportFile>> files;
  const auto begin = [&](const std::optional<std::string>& path) -> ExportFile* {
    std::string dos_path = host::dos_path_from_argument(*path);
    host::Result<host::Writer> writer = host::Writer::replacing(dos_path);
    if (!writer) return nullptr;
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

// Where an output goes, to tell two outputs apart: the file that is there, or for one not
// there yet its folder and its name, which DOS compares case-blind.
struct OutputPlace {
  std::optional<host::FileId> file;
  std::optional<host::FileId> folder;
  std::string name;
};

OutputPlace place_of(std::string_view dos_path, const std::optional<host::FileId>& target) {
  if (target) return {target, std::nullopt, {}};
  const std::string_view folder = host::dos_folder_of(dos_path);
  const std::vector<std::string> parts = host::split_dos_path(dos_path);
  return {std::nullopt, host::file_id(folder.empty() ? std::string_view(".") : folder), parts.back()};
}

bool same_place(const OutputPlace& a, const OutputPlace& b) {
  if (a.file || b.file) return a.file == b.file;
  return a.folder && a.folder == b.folder && host::same_dos_name(a.name, b.name);
}

// True when an output would go where another one goes: the one put in place last would
// take the other one's place. Each output's new file has a name of its own, so two of
// them to one target could both be begun.
bool is_taken(const OutputPlace& place, const std::vector<OutputPlace>& taken) {
  for (const OutputPlace& other : taken) {
    if (same_place(place, other)) return true;
  }
  return false;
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
Outcome run_listing(const CommandLine& command_line, console::Console& console) {
  host::Result<host::File> config_file =
      host::File::open_existing(host::dos_path_from_argument(command_line.config_path), host::Access::in_order);
  if (!config_file) return failed("Error opening CFG file.");
  ConfigStream config(std::move(config_file).value());
  const records::DataFiles data = records::DataFiles::of_data_path(read_config_line(config));
  const std::string listing_path = read_config_line(config);

  host::Result<host::Writer> listing = host::Writer::replacing(listing_path);
  if (!listing) return failed("Error opening output file.");
  Exports exports;
  std::optional<std::vector<std::unique_ptr<ExportFile>>> export_files = begin_exports(command_line, exports);
  if (!export_files) return failed("Error opening output file.");

  host::Result<records::RecordFile> extended =
      records::RecordFile::open(data.extended(), records::kExtendedRecordSize, records::OpenMode::read_only_deny_none);
  if (!extended) return failed("Error opening EXTENDED.DAT");
  host::Result<records::RecordFile> areas =
      records::RecordFile::open(data.fbases(), records::kAreaRecordSize, records::OpenMode::read_only_deny_none);
  if (!areas) return failed("Error opening FBASES.DAT");
  // A listing path that names one of the files the run reads, by any spelling or link,
  // would destroy it. The same holds for every export, which must not take the listing's
  // place or another export's either.
  const std::optional<host::FileId> target = listing->target();
  if (records::is_bbs_input(target, listing_path, data, {config.id(), extended->id(), areas->id()})) {
    return failed("Error opening output file.");
  }
  std::vector<OutputPlace> places = {place_of(listing_path, target)};
  for (const auto& file : *export_files) {
    const std::optional<host::FileId> export_target = file->writer.target();
    const OutputPlace place = place_of(file->path, export_target);
    if (records::is_bbs_input(export_target, file->path, data, {config.id(), extended->id(), areas->id()}) ||
        is_taken(place, places)) {
      return failed("Error opening output file.");
    }
    places.push_back(place);
  }
  const auto write_failed = [&] {
    if (listing->error() != 0) return true;
    for (const auto& file : *export_files) {
      if (file->writer.error() != 0) return true;
    }
    return false;
  };

  show_banner(console);
  exports.begin_listing();

  std::array<std::byte, records::kAreaRecordSize> area_raw{};
  for (std::string line = read_config_line(config); !line.empty(); line = read_config_line(config)) {
    const std::int16_t area_number = parse_area_number(line);
    // A number that names no complete area record is no area: it is passed over rather
    // than listed under whatever record was read before it.
    if (area_number < 0) continue;
    const records::RecordRead got = areas->read_record(static_cast<std::uint32_t>(area_number), area_raw);
    if (got.failed()) return failed("Error reading FBASES.DAT");
    if (!got.whole()) continue;
    const records::AreaRecord area = records::decode_area_record(area_raw);
    const std::string area_name = std::string(shown_text(area.area_name));
    const std::string dir_file_name = records::dir_file_name(shown_text(area.dir_name));
    show_area_line(console, dir_file_name);

    // The first area whose .DIR file does not open ends the run; its line on the screen
    // and the message show the sysop where it stopped.
    host::Result<records::RecordFile> dir_file = records::RecordFile::open(
        data.dir_file(dir_file_name), records::kFileRecordSize, records::OpenMode::read_only_deny_none);
    if (!dir_file) return failed_on("Error opening ", dir_file_name);
    // A .DIR file that reaches the listing by a path of its own (a link from elsewhere).
    if (is_taken({dir_file->id(), std::nullopt, {}}, places)) return failed("Error opening output file.");
    exports.begin_area({.number = area_number, .name = area_name, .dir_file = dir_file_name});
    switch (write_area_section(listing.value(), area_name, dir_file.value(), extended.value(), console, exports)) {
      case SectionEnd::complete: break;
      case SectionEnd::dir_read_failed: return failed_on("Error reading ", dir_file_name);
      case SectionEnd::extended_read_failed: return failed("Error reading EXTENDED.DAT");
    }
    dir_file->close();
    if (write_failed()) return failed("Error writing output file.");
  }
  if (config.read_error() != 0) return failed("Error reading CFG file.");
  exports.end_listing();

  extended->close();
  areas->close();
  // Every output is written out whole before the first takes its target's place, so a
  // full disk leaves all the older ones as they were.
  listing->flush();
  for (const auto& file : *export_files) file->writer.flush();
  if (write_failed()) return failed("Error writing output file.");
  if (listing->finish() != 0) return failed("Error writing output file.");
  for (const auto& file : *export_files) {
    // FIXME: a failure here, after the listing is in place, cannot put it back; only the
    // last step (sync and rename) of one file is left to fail by now.
    if (file->writer.finish() != 0) return failed("Error writing output file.");
  }
  console.flush();
  return {0, {}};
}

}  // namespace

Outcome run(std::span<const std::string> args, console::Console& console) {
  const ParsedCommandLine parsed = parse_command_line(args);
  if (!parsed.command_line) {
    Outcome mistyped{1, {}};
    mistyped.diagnostic = parsed.error;
    return mistyped;
  }
  switch (parsed.command_line->action) {
    case Action::usage: return usage();
    case Action::help: return {0, std::string(help_text())};
    case Action::version: return {0, "veldrin " PROJECT_VERSION_TEXT "\n"};
    case Action::configure: return run_wizard(console);
    case Action::list: break;
  }
  return run_listing(*parsed.command_line, console);
}

}  // namespace lister
