/*
 * Looks at what a listing run would need and gathers problems and warnings in one pass; only a
 * configuration file that does not open ends it early. check_setup reads the data path and the
 * listing path, tries the outputs, opens the two data files that the areas share and compares the
 * outputs with those inputs and with one another. It then hands the rest of the configuration to
 * check_areas. Both functions read on from the same ConfigLines, and check_areas needs the
 * finished list of output places, so the order of these steps has to stay.
 */
#include "lister/check.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/file.h"
#include "host/output_check.h"
#include "lister/config_reader.h"
#include "lister/diagnostics.h"
#include "lister/listing_format.h"
#include "lister/output_places.h"
#include "records/bbs_files.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {
namespace {

constexpr auto kDataFileMode = records::OpenMode::read_only_deny_none;

// What a check found: the problems that would stop a run, and the warnings a run would give.
struct Findings {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

// The listing and the exports, with their paths as the host's paths are written.
std::vector<std::string> output_paths(const CommandLine& line, const std::string& listing_path) {
  std::vector<std::string> paths;
  if (!listing_path.empty()) paths.push_back(listing_path);
  for (const auto* path : {&line.json_path, &line.html_path, &line.utf8_path}) {
    if (*path) paths.push_back(host::dos_path_from_argument(**path));
  }
  return paths;
}

// `areas` is null when the area file did not open, and becomes null after a failed read, so that
// failure is told once. The loop still takes the remaining lines, because the caller asks
// afterwards what stands behind the end of the list.
void check_areas(ConfigLines& config, const records::DataFiles& data, records::RecordFile* areas,
                 const std::vector<OutputPlace>& places, Findings& found, host::FileSystem& fs) {
  std::array<std::byte, records::kAreaRecordSize> raw{};
  for (std::string line = config.next(); !line.empty(); line = config.next()) {
    // Without FBASES.DAT no area can be looked up; its failure is told already.
    if (areas == nullptr) continue;
    const std::int16_t number = parse_area_number(line);
    // A line such as "32768" wraps to -32768, and the cast below would turn that into record
    // 4294934528; negative numbers are therefore answered before the read.
    if (number < 0) {
      found.warnings.push_back(config.area_not_there(number, areas->record_count()));
      continue;
    }
    const records::RecordRead got = areas->read_record(static_cast<std::uint32_t>(number), raw);
    if (got.failed()) {
      found.problems.push_back(failure_line("read", data.fbases(), got.error, areas->failure()));
      areas = nullptr;
      continue;
    }
    // A read can succeed and still give less than a whole record, which must not be decoded; the
    // number is warned about like a negative one.
    if (!got.whole()) {
      found.warnings.push_back(config.area_not_there(number, areas->record_count()));
      continue;
    }
    const records::AreaRecord area = records::decode_area_record(raw);
    const std::string dir_path = data.dir_file(records::dir_file_name(shown_text(area.dir_name)));
    host::Result<records::RecordFile> dir =
        records::RecordFile::open(dir_path, records::kFileRecordSize, kDataFileMode, fs);
    // The .DIR names are known only now, after the outputs were compared with the other inputs, so
    // the clash is looked for from this side: is this file already the place of an output?
    if (!dir) {
      found.problems.push_back(failure_line("open", dir_path, dir));
    } else if (is_taken({dir->id(), std::nullopt, {}}, places)) {
      found.problems.push_back(is_an_input_line(dir_path));
    }
  }
}

}  // namespace

host::Outcome check_setup(const CommandLine& line, host::FileSystem& fs) {
  Findings found;
  const std::string config_path = host::dos_path_from_argument(line.config_path);
  host::Result<host::File> config_file = host::File::open_existing(config_path, host::Access::in_order, fs);
  if (!config_file) {
    host::Outcome out{1, {}};
    out.diagnostics.push_back(failure_line("open", config_path, config_file));
    return out;
  }
  ConfigLines config(std::move(config_file).value(), line.config_path);
  const records::DataFiles data = records::DataFiles::of_data_path(config.next());
  const std::string listing_path = config.next();
  if (listing_path.empty()) found.problems.push_back(config.names_no_listing());

  const std::vector<std::string> outputs = output_paths(line, listing_path);
  for (const std::string& path : outputs) {
    if (host::Result<bool> writable = host::check_output(path); !writable) {
      found.problems.push_back(failure_line("create", path, writable));
    }
  }
  host::Result<records::RecordFile> extended =
      records::RecordFile::open(data.extended(), records::kExtendedRecordSize, kDataFileMode, fs);
  if (!extended) found.problems.push_back(failure_line("open", data.extended(), extended));
  host::Result<records::RecordFile> areas =
      records::RecordFile::open(data.fbases(), records::kAreaRecordSize, kDataFileMode, fs);
  if (!areas) found.problems.push_back(failure_line("open", data.fbases(), areas));

  // No output may replace an input, nor go where another output goes.
  const std::optional<host::FileId> extended_id = extended ? extended->id() : std::nullopt;
  const std::optional<host::FileId> areas_id = areas ? areas->id() : std::nullopt;
  std::vector<OutputPlace> places;
  for (const std::string& path : outputs) {
    const std::optional<host::FileId> target = host::file_id(path);
    const OutputPlace place = place_of(path, target);
    if (records::is_bbs_input(target, path, data, {config.id(), extended_id, areas_id})) {
      found.problems.push_back(is_an_input_line(path));
    } else if (is_taken(place, places)) {
      found.problems.push_back(is_taken_line(path));
    }
    // A refused output is added too: of three outputs with one target, the second and the third
    // are both told, and check_areas compares with every output.
    places.push_back(place);
  }

  check_areas(config, data, areas ? &areas.value() : nullptr, places, found, fs);
  // This has to follow check_areas, which reads the lines. A failed read looks like the empty line
  // that ends the list, so without this question a configuration cut short would pass.
  if (config.read_error() != 0) {
    found.problems.push_back(failure_line("read", config_path, config.read_error(), config.failure()));
  } else if (std::optional<std::string> unread = config.lines_after_the_end()) {
    found.warnings.push_back(std::move(*unread));
  }

  // Problems alone decide the exit code: two warnings and no problem give 0, with or without
  // --quiet.
  host::Outcome out{found.problems.empty() ? 0 : 1, {}};
  if (!line.quiet) out.diagnostics = std::move(found.warnings);
  out.diagnostics.insert(out.diagnostics.end(), found.problems.begin(), found.problems.end());
  return out;
}

}  // namespace lister
