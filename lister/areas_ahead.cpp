/*
 * Parses the configuration lines still to come, reads the area record that each valid number
 * selects, and keeps its texts as owned strings beside a list that views them.
 */
#include "lister/areas_ahead.h"

#include <array>
#include <cstddef>

#include "lister/config_reader.h"
#include "lister/listing_format.h"
#include "records/bbs_files.h"
#include "records/layouts.h"

namespace lister {

AreasAhead::AreasAhead(ConfigLines& config, records::RecordFile& areas) {
  std::array<std::byte, records::kAreaRecordSize> raw{};
  for (const std::string& line : config.lines_ahead()) {
    const std::int16_t number = parse_area_number(line);
    if (number < 0) continue;
    const records::RecordRead got = areas.read_record(static_cast<std::uint32_t>(number), raw);
    if (got.failed()) break;
    if (!got.whole()) continue;
    const records::AreaRecord area = records::decode_area_record(raw);
    names_.push_back(
        {number, std::string(shown_text(area.area_name)), records::dir_file_name(shown_text(area.dir_name))});
  }
  // A second pass, since names_ moves its strings as it grows, which could leave views taken in
  // the first loop dangling.
  for (const Named& n : names_) listed_.push_back({.number = n.number, .name = n.name, .dir_file = n.dir_file});
}

}  // namespace lister
