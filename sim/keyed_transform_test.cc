/*
 * Checks the keyed XOR transform from both sides: that it undoes itself and that it goes wrong
 * when the key or the position does. Each test derives its bytes from sample() or a zero byte, so
 * no stored vectors are needed. The chunk tests rest on the offset being the absolute file
 * position, not the position within a buffer.
 */
#include "sim/keyed_transform.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::sim {
namespace {

std::string sample(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 31 + 7);
  return s;
}

TEST(KeyedTransformTest, IsItsOwnInverseAndChangesTheBytes) {
  const KeyedTransform t("secret");
  const std::string plain = sample(10000);
  std::string data = plain;
  t.apply(data.data(), data.size(), 0);
  EXPECT_NE(data, plain);
  t.apply(data.data(), data.size(), 0);
  EXPECT_EQ(data, plain);
}

TEST(KeyedTransformTest, ChunksAtTheirOffsetsEqualOnePass) {
  const KeyedTransform t("k");
  const std::string plain = sample(10000);
  std::string whole = plain;
  t.apply(whole.data(), whole.size(), 0);
  // Uneven chunks that start and end inside 8-byte keystream blocks.
  std::string chunked = plain;
  // 4803 is 600 blocks and 3 bytes, so the second chunk starts at byte 3 of block 600 and the
  // third, 394 bytes long, at byte 6 of block 1200.
  for (std::size_t at = 0; at < chunked.size(); at += 4803) {
    const std::size_t n = std::min<std::size_t>(4803, chunked.size() - at);
    t.apply(chunked.data() + at, n, at);
  }
  EXPECT_EQ(chunked, whole);
}

TEST(KeyedTransformTest, WrongKeyOrOffsetGivesWrongBytes) {
  const std::string plain = sample(4800);
  std::string protected_bytes = plain;
  KeyedTransform("key").apply(protected_bytes.data(), protected_bytes.size(), 4800);
  struct Case {
    const char* name;
    std::string key;
    std::uint64_t offset;
    bool recovers;
  };
  const Case cases[] = {
      {"right key and offset", "key", 4800, true},
      {"offset of a skipped chunk", "key", 9600, false},
      {"offset restarted at 0", "key", 0, false},
      {"offset one byte off", "key", 4801, false},
      {"other key", "kez", 4800, false},
      {"longer key", "key ", 4800, false},
      {"empty key", "", 4800, false},
  };
  for (const auto& c : cases) {
    std::string data = protected_bytes;
    KeyedTransform(c.key).apply(data.data(), data.size(), c.offset);
    EXPECT_EQ(data == plain, c.recovers) << c.name;
    if (!c.recovers) {
      std::size_t same = 0;
      for (std::size_t i = 0; i < data.size(); ++i) same += data[i] == plain[i];
      // Chance alone matches about one byte in 256, some 19 of 4800; the limit here is 75.
      EXPECT_LT(same, data.size() / 64) << c.name;  // wrong nearly everywhere, not just once
    }
  }
}

TEST(KeyedTransformTest, KeystreamByteMatchesApply) {
  // The explicit length keeps the leading zero byte from ending the key.
  const KeyedTransform t(std::string("\0bin\xFF", 5));
  for (std::uint64_t p : {0ull, 7ull, 8ull, 131071ull, 1ull << 40}) {
    // XOR into zero leaves the keystream byte itself.
    unsigned char b = 0;
    t.apply(&b, 1, p);
    EXPECT_EQ(b, t.keystream_byte(p)) << p;
  }
}

}  // namespace
}  // namespace corvane::sim
