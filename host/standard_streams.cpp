/*
 * Puts diagnostics on standard error, one per line, clear of unfinished output.
 */
#include "host/standard_streams.h"

namespace host {

void write_diagnostics(std::span<const std::string> lines, std::string_view message) {
  if (lines.empty()) return;
  const bool open_line = !message.empty() && message.back() != '\n';
  // The empty text writes only a line end, closing the message's line.
  if (open_line && standard_output_and_error_share_a_stream()) write_standard_error_line({});
  for (const std::string& line : lines) write_standard_error_line(line);
}

}  // namespace host
