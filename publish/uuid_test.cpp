// The feed's ids: SHA-1 and the name-based UUID against the published known answers.
#include <gtest/gtest.h>

#include <string>

#include "publish/uuid.h"

namespace publish {
namespace {

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// The lengths reach the different ends of the padding: 3 bytes leave room for the length in one
// block, 56 need a second, and 1000000 is 15625 whole blocks, so the padding makes a block of its
// own, as it does for the empty text.
TEST(Sha1, GivesTheDigestsOfFips180) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the length no longer fits the first block's end.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    // A failure is traced by the text's length, since the last text is a million characters long.
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(hex(sha1(c.text)), c.digest);
  }
}

TEST(Uuid, ANameBasedUuidIsTheOneOfRfc9562sExample) {
  // RFC 9562, appendix A.4: the name space for DNS names and "www.example.com".
  const std::optional<Uuid> dns = parse_uuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  ASSERT_TRUE(dns);
  EXPECT_EQ(uuid_text(name_based_uuid(*dns, "www.example.com")), "2ed6657d-e927-568b-95e1-2665a8aea6a2");
}

// All ones show that the version and variant bits are cleared where they must be, all zeros that
// they are set.
TEST(Uuid, ARandomOneCarriesVersion4AndItsTextReadsBack) {
  std::array<std::uint8_t, 16> all_ones{};
  all_ones.fill(0xFF);
  EXPECT_EQ(uuid_text(random_uuid(all_ones)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  const std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(uuid_text(random_uuid(zeros)), "00000000-0000-4000-8000-000000000000");
  const std::optional<Uuid> upper = parse_uuid("F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6");
  ASSERT_TRUE(upper);
  EXPECT_EQ(uuid_text(*upper), "f81d4fae-7dec-11d0-a765-00a0c91e6bf6");
  // The second text has the right 36 characters but no dash at position 8, the third ends in a
  // letter that is no hex digit, and the last two are 35 and 37 characters long.
  for (const char* bad : {"", "f81d4fae7dec-11d0-a765-00a0c91e6bf6-", "f81d4fae-7dec-11d0-a765-00a0c91e6bfg",
                          "f81d4fae-7dec-11d0-a765-00a0c91e6bf", "f81d4fae-7dec-11d0-a765-00a0c91e6bf60"}) {
    EXPECT_FALSE(parse_uuid(bad)) << bad;
  }
}

}  // namespace
}  // namespace publish
