/*
 * Makes, writes and parses 16-byte UUIDs, with SHA-1 worked out here for the name-based kind.
 * name_based_uuid passes name space and name to sha1, which feeds 64-byte blocks to sha1_block and
 * pads the end, while random_uuid takes its bytes from the caller. uuid_text and parse_uuid share
 * the dash positions through dash_at. Nothing is kept between calls.
 */
#include "publish/uuid.h"

#include <bit>

namespace publish {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool dash_at(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Folds the 64 bytes at `block` into `h`, which carries the hash from one block to the next, so
// blocks must come in message order. The sums wrap at 32 bits, as SHA-1 requires.
void sha1_block(std::array<std::uint32_t, 5>& h, const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | std::uint32_t{block[4 * t + 3]};
  }
  for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d), k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6;
    }
    const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
    e = d, d = c, c = std::rotl(b, 30), b = a, a = temp;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

}  // namespace

std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
  std::array<std::uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const std::size_t rest = bytes.size() % 64;
  const std::size_t whole = bytes.size() - rest;
  for (std::size_t at = 0; at < whole; at += 64) sha1_block(h, reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
  // The rest, a 1 bit, zeros, and the length in bits, in one or two blocks.
  std::uint8_t tail[128] = {};
  for (std::size_t i = 0; i < rest; ++i) tail[i] = static_cast<std::uint8_t>(bytes[whole + i]);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 bytes after the rest: with a rest of 55 the length
  // fills bytes 56 to 63 of one block, with 56 it moves to the end of a second.
  const std::size_t tail_size = rest < 56 ? 64 : 128;
  const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
  for (std::size_t i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t at = 0; at < tail_size; at += 64) sha1_block(h, tail + at);
  std::array<std::uint8_t, 20> digest{};
  for (std::size_t i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

Uuid random_uuid(std::span<const std::uint8_t, 16> random) {
  Uuid uuid{};
  for (std::size_t i = 0; i < 16; ++i) uuid[i] = random[i];
  // The version takes the high four bits of byte 6 (0xFF becomes 0x4F), the variant the top two of
  // byte 8 (0xFF becomes 0xBF).
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
  return uuid;
}

Uuid name_based_uuid(const Uuid& space, std::string_view name) {
  std::string input(reinterpret_cast<const char*>(space.data()), space.size());
  input += name;
  const std::array<std::uint8_t, 20> digest = sha1(input);
  Uuid uuid{};
  for (std::size_t i = 0; i < 16; ++i) uuid[i] = digest[i];
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x50);
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
  return uuid;
}

std::string uuid_text(const Uuid& uuid) {
  std::string out;
  for (std::size_t i = 0; i < 16; ++i) {
    if (dash_at(out.size())) out += '-';
    out += kHex[uuid[i] >> 4];
    out += kHex[uuid[i] & 0xF];
  }
  return out;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Uuid uuid{};
  std::size_t byte = 0;
  // Each turn reads two digits, and a dash moves `i` one further: from 8 the digits at 9 and 10
  // are read, and the next turn starts at 11. The size check above keeps `i + 1` at 35 or less and
  // the pairs at 16.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    if (dash_at(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
    }
    const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    uuid[byte++] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return uuid;
}

}  // namespace publish
