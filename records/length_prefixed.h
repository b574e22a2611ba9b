// The BBS's length-prefixed text fields: a length byte L, then L characters, then bytes
// that mean nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace records {

/// The text of a length-prefixed field of `field.size()` bytes. The field's capacity is its
/// size less one; a length byte above it is cut to it, so no text reads past its field.
std::string length_prefixed_text(std::span<const std::byte> field);

/// The same text without copying it: a view into `field`.
std::string_view length_prefixed_view(std::span<const std::byte> field);

}  // namespace records
