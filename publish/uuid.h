// UUIDs (RFC 9562) for the feed's ids: one made of random bytes for a board's feed, and a
// name-based one (version 5, SHA-1) for each file in it, the same for the same file in
// every run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace publish {

using Uuid = std::array<std::uint8_t, 16>;

/// The SHA-1 digest (FIPS 180-4) of `bytes`.
std::array<std::uint8_t, 20> sha1(std::string_view bytes);

/// A random UUID (version 4) of 16 random bytes: their version and variant bits set.
Uuid random_uuid(std::span<const std::uint8_t, 16> random);

/// The name-based UUID (version 5) of `name` in the name space `space`.
Uuid name_based_uuid(const Uuid& space, std::string_view name);

/// "f81d4fae-7dec-11d0-a765-00a0c91e6bf6": lower-case hex, as RFC 9562 writes them.
std::string uuid_text(const Uuid& uuid);

/// The UUID that `text` writes in that form (either letter case), or nothing.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace publish
