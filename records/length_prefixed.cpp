#include "records/length_prefixed.h"

#include <algorithm>
#include <cstdint>

namespace records {

std::string length_prefixed_text(std::span<const std::byte> field) {
  if (field.empty()) return {};
  const std::size_t capacity = field.size() - 1;
  const std::size_t length = std::min<std::size_t>(std::to_integer<std::uint8_t>(field[0]), capacity);
  const auto* text = reinterpret_cast<const char*>(field.data() + 1);
  return std::string(text, length);
}

}  // namespace records
