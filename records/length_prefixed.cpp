/*
 * Reads a length byte and yields that many of the characters behind it, as a view or as an owned
 * copy of that view.
 */
#include "records/length_prefixed.h"

#include <algorithm>
#include <cstdint>

namespace records {

std::string_view length_prefixed_view(std::span<const std::byte> field) {
  // Without a length byte there is nothing to read, and size() - 1 would wrap around.
  if (field.empty()) return {};
  const std::size_t capacity = field.size() - 1;
  const std::size_t length = std::min<std::size_t>(std::to_integer<std::uint8_t>(field[0]), capacity);
  return std::string_view(reinterpret_cast<const char*>(field.data() + 1), length);
}

std::string length_prefixed_text(std::span<const std::byte> field) {
  return std::string(length_prefixed_view(field));
}

}  // namespace records
