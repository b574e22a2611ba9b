#include "menu/messages.h"

#include <cstdio>
#include <initializer_list>

#include "host/diagnostic.h"
#include "host/dos_error.h"

namespace menu {
namespace {

// Every complaint is seven lines: an empty one, the title, and five of its own.
std::string complaint(std::initializer_list<std::string_view> lines) {
  std::string out = "\r\n        You Fucked up\r\n";
  for (const std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string cant_find(std::string_view what) {
  const std::string line = "Cant Find " + std::string(what);
  return complaint({"", line, "", "Get right next time you dumbshit", ""});
}

}  // namespace

std::string usage_complaint() {
  return complaint({"Run with the parameter thingy like this:", "", "MARBECK.EXE <Renegade data path>", "",
                    "for example: MARBECK C:\\RENEGADE\\DATA "});
}

std::string fbases_complaint(std::string_view data_path) { return cant_find(std::string(data_path) + "\\FBASES.DAT"); }

std::string middle_complaint() { return cant_find("MIDDLE.ANS"); }

std::string runtime_error_report(int error, std::string_view location) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", error);
  std::string out = "Runtime error ";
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
