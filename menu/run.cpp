#include "menu/run.h"

#include <cstdio>

#include "host/command_line.h"
#include "host/dos_error.h"
#include "menu/build.h"
#include "records/bbs_files.h"

namespace menu {
namespace {

// A nightly job whose line lost its argument, or that cannot find its files, must notice.
constexpr int kUsageExitCode = 1;
constexpr int kMissingFileExitCode = 1;
constexpr std::string_view kReportStart = "Runtime error ";

constexpr std::string_view kHelp =
    "Usage: marbeck DATAPATH\n"
    "Writes FBLIST.ANS in the current folder: HEADER.ANS, then MIDDLE.ANS once for\n"
    "every file area of the BBS whose data folder is DATAPATH (%1 the area's name,\n"
    "%2 the number of records in its .DIR file), then FOOTER.ANS. For example:\n"
    "  marbeck 'C:\\BBS\\DATA'\n"
    "FBLIST.ANS is replaced only when the build succeeds.\n"
    "\n"
    "  --help, -h, /?  show this help\n"
    "  --version       show the version\n"
    "\n"
    "Exit codes: 0 FBLIST.ANS written; 1 no data path given, or FBASES.DAT or\n"
    "MIDDLE.ANS not found; 2 to 254 a run-time error, its number; 255 Ctrl-C.\n";

}  // namespace

host::Outcome run(const std::vector<std::string>& args) {
  if (args.empty()) return {kUsageExitCode, usage_complaint()};
  // Asked of the first argument alone, where a data path stands; the arguments after it
  // are ignored as they always were.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") return {0, std::string(kHelp)};
  if (args[0] == "--version") return {0, "marbeck " PROJECT_VERSION_TEXT "\n"};
  const std::string data_path = host::dos_path_from_argument(args[0]);
  const records::DataFiles data = records::DataFiles::of_data_folder(data_path);
  if (!file_exists(data.fbases(), host::Access::at_offsets)) return {kMissingFileExitCode, fbases_complaint(data_path)};
  if (!file_exists(records::kMiddleTemplate, host::Access::in_order)) return {kMissingFileExitCode, middle_complaint()};
  if (std::optional<Failure> failure = build_menu(data)) return runtime_error(failure->error, failure->location);
  return {0, {}};
}

bool is_complaint(const host::Outcome& outcome) {
  return !outcome.message.empty() && !outcome.message.starts_with(kReportStart);
}

std::string usage_complaint() {
  return "\r\n"
         "        You Fucked up\r\n"
         "Run with the parameter thingy like this:\r\n"
         "\r\n"
         "MARBECK.EXE <Renegade data path>\r\n"
         "\r\n"
         "for example: MARBECK C:\\RENEGADE\\DATA \r\n";
}

std::string fbases_complaint(std::string_view data_path) {
  std::string out =
      "\r\n"
      "        You Fucked up\r\n"
      "\r\n"
      "Cant Find ";
  out += data_path;
  out +=
      "\\FBASES.DAT\r\n"
      "\r\n"
      "Get right next time you dumbshit\r\n"
      "\r\n";
  return out;
}

std::string middle_complaint() {
  return "\r\n"
         "        You Fucked up\r\n"
         "\r\n"
         "Cant Find MIDDLE.ANS\r\n"
         "\r\n"
         "Get right next time you dumbshit\r\n"
         "\r\n";
}

std::string runtime_error_report(int error, std::string_view location) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", error);
  std::string out(kReportStart);
  out += number;
  out += " at ";
  out += records::printable_name(location);
  out += ".\r\n";
  return out;
}

host::Outcome runtime_error(int error, std::string_view location) {
  // The exit code is the number, so it must be one that an exit code can carry and that
  // no caller could take for success.
  if (error < 1 || error > 255) error = host::kGeneralFailure;
  return {error, runtime_error_report(error, location)};
}

}  // namespace menu
