// The lister's lines for standard error: failures with the host path tried and the host's
// reason, and the refusals of an output's place. What is told of the configuration's lines
// is told by ConfigLines (config_lines.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

/// The failure to create the output at `dos_path`. Where its folder does not exist and
/// other outputs of the run (`outputs`, every output's path) go there too, one line tells
/// it for all of them, naming the folder once: "veldrin: cannot create files.html,
/// files.json in /var/www/bbs: No such file or directory". It is the same line for each.
std::string create_failure_line(std::string_view dos_path, int dos_error, const host::FailureDetail& detail,
                                std::span<const std::string> outputs);

template <class T>
std::string create_failure_line(std::string_view dos_path, const host::Result<T>& failed,
                                std::span<const std::string> outputs) {
  return create_failure_line(dos_path, failed.error(), failed.detail(), outputs);
}

/// What a run tells on a terminal while it waits for the lock at `lock_path` that another
/// run on the state at `state_path` holds.
std::string waiting_for_lock_line(std::string_view state_path, std::string_view lock_path);

/// An output that would replace one of the files the run reads.
std::string is_an_input_line(std::string_view dos_path);

/// An output that goes where another output of the run goes.
std::string is_taken_line(std::string_view dos_path);

}  // namespace lister
