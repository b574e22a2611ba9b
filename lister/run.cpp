#include "lister/run.h"

#include <array>
#include <cstdint>

#include "host/file.h"
#include "lister/area_section.h"
#include "lister/config_reader.h"
#include "lister/wizard.h"
#include "lister/listing_format.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {
namespace {

constexpr int kFilesColumn = 35;

Outcome failed(std::string message) { return {1, std::move(message)}; }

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

// Steps 3 to 10 of a run on the configuration file `config_path`.
Outcome run_listing(const std::string& config_path, console::Console& console) {
  host::Result<host::File> config_file = host::File::open_existing(config_path, host::Access::read_only);
  if (!config_file) return failed("Error opening CFG file.");
  ConfigStream config(std::move(config_file).value());
  const std::string data_path = read_config_line(config);
  const std::string listing_path = read_config_line(config);

  // The listing is opened before the data files but emptied only once both have opened,
  // so a run that cannot start leaves the last good listing as it was.
  host::Result<host::File> listing_file = host::File::open_for_writing(listing_path);
  if (!listing_file) return failed("Error opening output file.");
  ListingStream listing(std::move(listing_file).value());

  host::Result<records::RecordFile> extended =
      records::RecordFile::open(data_path + "extended.dat", records::kExtendedRecordSize,
                                records::OpenMode::read_only_deny_none);
  if (!extended) return failed("Error opening EXTENDED.DAT");
  host::Result<records::RecordFile> areas = records::RecordFile::open(
      data_path + "fbases.dat", records::kAreaRecordSize, records::OpenMode::read_only_deny_none);
  if (!areas) return failed("Error opening FBASES.DAT");
  if (listing.file().truncate() != 0) return failed("Error opening output file.");

  show_banner(console);

  std::array<std::byte, records::kAreaRecordSize> area_raw{};
  for (std::string line = read_config_line(config); !line.empty(); line = read_config_line(config)) {
    const std::int16_t area_number = parse_area_number(line);
    // A number that names no complete area record is no area: it is passed over rather
    // than listed under whatever record was read before it.
    if (area_number < 0 ||
        areas->read_record(static_cast<std::uint32_t>(area_number), area_raw) < area_raw.size()) {
      continue;
    }
    const records::AreaRecord area = records::decode_area_record(area_raw);
    const std::string area_name = std::string(shown_text(area.area_name));
    const std::string dir_file_name = std::string(shown_text(area.dir_name)) + ".DIR";
    show_area_line(console, dir_file_name);

    // The first area whose .DIR file does not open ends the run quietly: its line on the
    // screen shows the sysop where it stopped.
    host::Result<records::RecordFile> dir_file = records::RecordFile::open(
        data_path + dir_file_name, records::kFileRecordSize, records::OpenMode::read_only_deny_none);
    if (!dir_file) break;
    write_area_section(listing, area_name, dir_file.value(), extended.value(), console);
    dir_file->close();
    if (listing.error() != 0) return failed("Error writing output file.");
  }

  extended->close();
  areas->close();
  if (listing.close() != 0) return failed("Error writing output file.");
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
