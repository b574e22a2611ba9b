#include "menu/run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/dos_error.h"
#include "host/ending.h"
#include "host/file.h"
#include "host/standard_streams.h"
#include "host/writer.h"
#include "menu/template_expansion.h"

namespace menu {
namespace {

constexpr int kInterruptExitCode = 255;

constexpr int kComplaintExitCode = 0;      // the usage text
constexpr int kMissingFileExitCode = 1;    // a "Cant Find": a nightly job must notice it

// 0, or the DOS error number of a failed write to standard output.
int write_standard_output(std::string_view text) {
  host::Writer out = host::Writer::standard_output();
  out.write(text);
  return out.finish();
}

int complain(const std::string& complaint, int exit_code) {
  if (const int err = write_standard_output(complaint); err != 0) {
    end_with_runtime_error(err, "write standard output");
  }
  return exit_code;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  // Ctrl-C stops the build where it stands. A run started with interrupts ignored (a
  // background job) keeps ignoring them.
  host::set_interrupt_exit_code(kInterruptExitCode);
  // Complaints go out byte for byte; a closed standard output is a failed write to
  // report, not a reason to die silently.
  host::prepare_standard_streams();

  if (args.empty()) return complain(usage_complaint(), kComplaintExitCode);
  const std::string& data_path = args[0];
  if (!file_exists(data_path + "\\FBASES.DAT")) return complain(fbases_complaint(data_path), kMissingFileExitCode);
  if (!file_exists("MIDDLE.ANS")) return complain(middle_complaint(), kMissingFileExitCode);
  if (std::optional<Failure> failure = build_menu(data_path)) {
    end_with_runtime_error(failure->error, failure->location);
  }
  return 0;
}

bool file_exists(std::string_view name) {
  if (name.empty()) return false;
  host::Result<host::File> file = host::File::open_existing(name, host::Access::read_write);
  return file.ok() && file->close() == 0;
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
  std::string out = "Runtime error ";
  out += number;
  out += " at ";
  for (const char c : location) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  out += ".\r\n";
  return out;
}

void end_with_runtime_error(int error, std::string_view location) {
  // The exit code is the number, so it must be one that an exit code can carry and that
  // no caller could take for success.
  if (error < 1 || error > 255) error = host::kGeneralFailure;
  write_standard_output(runtime_error_report(error, location));
  std::_Exit(error);
}

}  // namespace menu
