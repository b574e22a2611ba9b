#include "lister/diagnostics.h"

#include "host/diagnostic.h"
#include "host/paths.h"

namespace lister {
namespace {

constexpr std::string_view kProgram = "veldrin";

}  // namespace

std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail) {
  return host::failure_line({kProgram, doing, dos_path, dos_error, &detail, host::unmapped_drive(dos_path)});
}

std::string is_an_input_line(std::string_view dos_path) {
  return host::program_line(kProgram, "will not write " + host::shown_path(host::resolve_dos_path(dos_path)) +
                                          ": it is one of the files the run reads");
}

std::string is_taken_line(std::string_view dos_path) {
  return host::program_line(kProgram, "will not write " + host::shown_path(host::resolve_dos_path(dos_path)) +
                                          " twice: another output of the run goes there");
}

}  // namespace lister
