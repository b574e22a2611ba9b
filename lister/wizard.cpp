#include "lister/wizard.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "host/paths.h"
#include "host/writer.h"
#include "lister/diagnostics.h"
#include "lister/listing_format.h"
#include "lister/messages.h"
#include "records/bbs_files.h"
#include "records/layouts.h"
#include "records/record_file.h"

namespace lister {
namespace {

// Both "\" and "/" separate folders in the paths the lister opens, so a data path typed
// with either at its end already ends in a separator.
bool ends_with_separator(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

int write_line(host::Writer& file, std::string line) {
  line += "\r\n";
  return file.write(line);
}

// The dialogue left at a typed answer: the program ends at once, and the configuration
// file being made goes with the writer.
Outcome broken_off(const console::TypedLine& line) {
  return {host::kInterruptExitCode, {}, line.end == console::LineEnd::quit};
}

Outcome failed(std::string_view message, std::string diagnostic) {
  Outcome out{1, std::string(message)};
  out.diagnostics.push_back(std::move(diagnostic));
  return out;
}


}  // namespace

Outcome run_wizard(console::Console& console, host::FileSystem& fs) {
  console.clear_screen();
  console.set_attribute(console::kLightGreen);  // every prompt and answer of the dialogue

  console.print("Enter the name of the configuration file you wish to create:\r\n");
  // The file is written new beside the old one, which it replaces only when the dialogue
  // is complete: a dialogue broken off or failed leaves the previous configuration.
  const console::TypedLine config_name = console.read_line();
  if (config_name.broken_off()) return broken_off(config_name);
  host::Result<host::Writer> config = host::Writer::replacing(config_name.text, fs);
  if (!config) return failed(message::kNewConfigNotOpened, failure_line("create", config_name.text, config));

  console.print("\r\nEnter the path to your Renegade data files:\r\n");
  const console::TypedLine data_answer = console.read_line();
  if (data_answer.broken_off()) return broken_off(data_answer);
  std::string data_path = data_answer.text;
  if (!ends_with_separator(data_path)) data_path += '\\';
  const records::DataFiles data = records::DataFiles::of_data_path(data_path);
  // The first failed write of the file, with its path and the host's reason.
  const auto write_failed = [&] {
    return failed(message::kNewConfigNotWritten, failure_line("write", config_name.text, config->error(), config->failure()));
  };
  if (write_line(config.value(), data_path) != 0) return write_failed();

  host::Result<records::RecordFile> areas = data.open_fbases(fs);
  if (!areas) return failed(message::kFbasesNotOpened, failure_line("open", data.fbases(), areas));
  // A configuration file made over one of the BBS's data files, or in the place of an
  // area's missing .DIR file, would destroy it.
  if (records::DataSet::of(data, &areas.value()).holds(config->target(), config_name.text)) {
    return failed(message::kNewConfigNotOpened, is_an_input_line(config_name.text));
  }

  console.print("\r\nEnter the path and filename of the file listing you wish to create:\r\n");
  const console::TypedLine listing_path = console.read_line();
  if (listing_path.broken_off()) return broken_off(listing_path);
  if (write_line(config.value(), listing_path.text) != 0) return write_failed();

  std::array<std::byte, records::kAreaRecordSize> raw{};
  const std::uint32_t area_count = areas->record_count();
  for (std::uint32_t i = 0; i < area_count; ++i) {
    // Only a file that the BBS shortened since its count reads short; its missing areas
    // are not asked about.
    const records::RecordRead got = areas->read_record(i, raw);
    if (got.failed()) {
      return failed(message::kFbasesNotRead, failure_line("read", data.fbases(), got.error, areas->failure()));
    }
    if (!got.whole()) break;
    console.clear_screen();
    std::string question = "Include ";
    question += shown_text(records::decode_area_record(raw).area_name);
    question += " in the file listings (Y/N)?";
    console.print(question);
    // Any key but Y or N leaves the area out without a word, as does the end of input.
    const int read = console.read_key();
    const int key = read >= 0 && read < 0x80 ? host::dos_upper(static_cast<char>(read)) : read;
    if (key == 'Y') {
      console.print(" Yes");
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
      if (write_line(config.value(), std::string(digits, end)) != 0) return write_failed();
    } else if (key == 'N') {
      console.print(" No");
    }
  }

  areas->close();
  if (config->finish() != 0) return write_failed();
  console.flush();
  return {0, {}};
}

}  // namespace lister
