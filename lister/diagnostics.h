// The lister's lines for standard error: failures with the host path tried and the host's
// reason, and the refusals of an output's place. What is told of the configuration's lines
// is told by ConfigLines (config_lines.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file.h"
#include "host/result.h"

namespace lister {

/// "veldrin: cannot <doing> <host path>: <reason>", or the note of an unmapped drive letter
/// where the file was not found (see host::failure_line).
std::string failure_line(std::string_view doing, std::string_view dos_path, int dos_error,
                         const host::FailureDetail& detail);

template <class T>
std::string failure_line(std::string_view doing, std::string_view dos_path, const host::Result<T>& failed) {
  return failure_line(doing, dos_path, failed.error(), failed.detail());
}

/// An output that would replace one of the files the run reads.
std::string is_an_input_line(std::string_view dos_path);

/// An output that goes where another output of the run goes.
std::string is_taken_line(std::string_view dos_path);

}  // namespace lister
