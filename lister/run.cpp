#include "lister/run.h"

#include <array>
#include <cstdint>
#include <optional>

#include "host/file.h"
#include "host/writer.h"
#include "lister/area_section.h"
#include "lister/config_reader.h"
#include "lister/wizard.h"
#include "lister/listing_format.h"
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

bool is_configure_switch(const std::string& arg) { return arg == "/C" || arg == "/c"; }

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

// A run on the configuration file `config_path`, from its opening to the last area. The
// listing goes to a new file that takes the old one's place only when the run has ended
// well, so callers download the last whole listing while this one is made, and a run that
// fails leaves it.
Outcome run_listing(const std::string& config_path, console::Console& console) {
  host::Result<host::File> config_file = host::File::open_existing(config_path, host::Access::in_order);
  if (!config_file) return failed("Error opening CFG file.");
  ConfigStream config(std::move(config_file).value());
  const records::DataFiles data = records::DataFiles::of_data_path(read_config_line(config));
  const std::string listing_path = read_config_line(config);

  host::Result<host::Writer> listing = host::Writer::replacing(listing_path);
  if (!listing) return failed("Error opening output file.");

  host::Result<records::RecordFile> extended =
      records::RecordFile::open(data.extended(), records::kExtendedRecordSize, records::OpenMode::read_only_deny_none);
  if (!extended) return failed("Error opening EXTENDED.DAT");
  host::Result<records::RecordFile> areas =
      records::RecordFile::open(data.fbases(), records::kAreaRecordSize, records::OpenMode::read_only_deny_none);
  if (!areas) return failed("Error opening FBASES.DAT");
  // A listing path that names one of the files the run reads, by any spelling or link,
  // would destroy it.
  const std::optional<host::FileId> target = listing->target();
  if (records::is_bbs_input(target, listing_path, data, {config.id(), extended->id(), areas->id()})) {
    return failed("Error opening output file.");
  }

  show_banner(console);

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
    if (target && dir_file->id() == target) return failed("Error opening output file.");
    switch (write_area_section(listing.value(), area_name, dir_file.value(), extended.value(), console)) {
      case SectionEnd::complete: break;
      case SectionEnd::dir_read_failed: return failed_on("Error reading ", dir_file_name);
      case SectionEnd::extended_read_failed: return failed("Error reading EXTENDED.DAT");
    }
    dir_file->close();
    if (listing->error() != 0) return failed("Error writing output file.");
  }
  if (config.read_error() != 0) return failed("Error reading CFG file.");

  extended->close();
  areas->close();
  if (listing->finish() != 0) return failed("Error writing output file.");
  console.flush();
  return {0, {}};
}

}  // namespace

Outcome run(std::span<const std::string> args, console::Console& console) {
  if (args.empty()) return usage();
  if (is_configure_switch(args[0])) return run_wizard(console);
  return run_listing(args[0], console);
}

}  // namespace lister
