#include "menu/run.h"

#include <array>
#include <cstdio>
#include <optional>

#include "host/command_line.h"
#include "host/diagnostic.h"
#include "host/dos_error.h"
#include "host/output_check.h"
#include "host/paths.h"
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
    "  --check DATAPATH  check FBASES.DAT, the templates, every area's .DIR file\n"
    "                  and the current folder; write and change nothing\n"
    "  --help, -h, /?  show this help\n"
    "  --version       show the version\n"
    "\n"
    "A failure is told on standard output as always, and on standard error with\n"
    "the path that was tried and the reason.\n"
    "\n"
    "Exit codes: 0 FBLIST.ANS written (--check: a build would start cleanly); 1 no\n"
    "data path given, FBASES.DAT or MIDDLE.ANS not found, or a problem --check\n"
    "found; 2 to 254 a run-time error, its number; 255 Ctrl-C.\n";

host::Outcome with_diagnostic(host::Outcome outcome, std::optional<std::string> line) {
  if (line) outcome.diagnostics.push_back(std::move(*line));
  return outcome;
}

// marbeck --check: what a build needs, looked at without building. Every problem is told;
// a template that the build would pass over without a word is told as a warning.
host::Outcome check_build(const records::DataFiles& data) {
  std::vector<std::string> warnings;
  std::vector<std::string> problems;
  host::Result<records::RecordFile> fbases =
      records::RecordFile::open(data.fbases(), records::kAreaRecordSize);
  if (!fbases) problems.push_back(failure_line("open", data.fbases(), fbases.error(), fbases.detail()));
  if (std::optional<std::string> missing = open_failure(records::kMiddleTemplate, host::Access::in_order)) {
    problems.push_back(*missing);
  }
  for (const std::string_view optional_template : {records::kHeaderTemplate, records::kFooterTemplate}) {
    host::Result<host::File> file = host::File::open_existing(optional_template, host::Access::in_order);
    if (!file && file.error() != host::kFileNotFound) {
      warnings.push_back(failure_line("open", optional_template, file.error(), file.detail()) + "; it is left out");
    }
  }
  if (host::Result<bool> writable = host::check_output(records::kMenuFile); !writable) {
    problems.push_back(failure_line("create", records::kMenuFile, writable.error(), writable.detail()));
  }
  const std::optional<host::FileId> menu = host::file_id(records::kMenuFile);
  if (records::is_bbs_input(menu, records::kMenuFile, data,
                            {fbases ? fbases->id() : std::nullopt, host::file_id(records::kHeaderTemplate),
                             host::file_id(records::kMiddleTemplate), host::file_id(records::kFooterTemplate)})) {
    problems.push_back(refused_line());
  }
  if (fbases) {
    std::array<std::byte, records::kAreaRecordSize> raw;
    for (std::uint32_t k = 0;; ++k) {
      const records::RecordRead got = fbases->read_record(k, raw);
      if (got.failed()) {
        problems.push_back(failure_line("read", data.fbases(), got.error, fbases->failure()));
        break;
      }
      if (got.status == records::RecordRead::Status::end && k > 0) break;
      if (!got.whole()) {
        const std::string why = k == 0 && got.status == records::RecordRead::Status::end
                                    ? "the file is empty"
                                    : "the file ends inside area record " + std::to_string(k);
        problems.push_back(
            failure_line("read", data.fbases(), host::kReadPastEnd, {host::resolve_dos_path(data.fbases()), why}));
        break;
      }
      const records::AreaRecord area = records::decode_area_record(raw);
      const std::string dir_path = data.dir_file(records::dir_file_name(area.dir_name));
      host::Result<records::RecordFile> dir =
          records::RecordFile::open(dir_path, records::kFileRecordSize);
      if (!dir) {
        problems.push_back(failure_line("open", dir_path, dir.error(), dir.detail()));
      } else if (menu && dir->id() == menu) {
        problems.push_back(refused_line());
      }
    }
  }
  host::Outcome out{problems.empty() ? 0 : 1, {}};
  out.diagnostics = std::move(warnings);
  out.diagnostics.insert(out.diagnostics.end(), problems.begin(), problems.end());
  return out;
}

}  // namespace

host::Outcome run(const std::vector<std::string>& args) {
  if (args.empty()) return {kUsageExitCode, usage_complaint()};
  // Asked of the first argument alone, where a data path stands; the arguments after it
  // are ignored as they always were.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") return {0, std::string(kHelp)};
  if (args[0] == "--version") return {0, "marbeck " PROJECT_VERSION_TEXT "\n"};
  if (args[0] == "--check") {
    if (args.size() < 2) {
      return with_diagnostic({kUsageExitCode, {}},
                             program_line("--check needs the data path: marbeck --check DATAPATH"));
    }
    return check_build(records::DataFiles::of_data_folder(host::dos_path_from_argument(args[1])));
  }
  const std::string data_path = host::dos_path_from_argument(args[0]);
  const records::DataFiles data = records::DataFiles::of_data_folder(data_path);
  if (std::optional<std::string> missing = open_failure(data.fbases(), host::Access::at_offsets)) {
    return with_diagnostic({kMissingFileExitCode, fbases_complaint(data_path)}, std::move(missing));
  }
  if (std::optional<std::string> missing = open_failure(records::kMiddleTemplate, host::Access::in_order)) {
    return with_diagnostic({kMissingFileExitCode, middle_complaint()}, std::move(missing));
  }
  if (std::optional<Failure> failure = build_menu(data)) {
    return with_diagnostic(runtime_error(failure->error, failure->location), std::move(failure->diagnostic));
  }
  return {0, {}};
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
  out += host::printable(location);
  out += ".\r\n";
  return out;
}

host::Outcome runtime_error(int error, std::string_view location) {
  // The exit code is the number, so it must be one that an exit code can carry and that
  // no caller could take for success.
  if (error < 1 || error > 255) error = host::kGeneralFailure;
  host::Outcome out{error, runtime_error_report(error, location)};
  out.kind = host::Message::report;
  return out;
}

}  // namespace menu
