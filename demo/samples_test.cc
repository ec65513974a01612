// The demo's own protection of its sample files is the one the stand-in's decoder undoes.
#include "demo/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/keyed_transform.h"

namespace corvane::demo {
namespace {

TEST(DemoSamples, ProtectionIsTheStandInsKeystreamUpToTheLimit) {
  const struct Case {
    std::string key;
    size_t size;
    uint64_t limit;
  } cases[] = {
      {"media-key", 0, UINT64_MAX},
      {"media-key", 1, UINT64_MAX},
      {"media-key", 4800 * 2 + 401, UINT64_MAX},            // blocks of 8 and a ragged end
      {"", 17, UINT64_MAX},                                 // the empty key is a key
      {std::string("k\0\xff\xc3\xa9", 5), 64, UINT64_MAX},  // every byte counts, zero included
      {"video-key", 140000, kProtectedVideoPrefix},         // only the first 131072 bytes
      {"video-key", 13, 5},                                 // a limit inside a block
      {"video-key", 13, 0},
  };
  for (const Case& c : cases) {
    const std::string row = "key of " + std::to_string(c.key.size()) + " bytes, size " +
                            std::to_string(c.size) + ", limit " + std::to_string(c.limit);
    const Bytes plain = make_video_sample(c.size);
    Bytes expected = plain;
    const uint64_t n = std::min<uint64_t>(c.limit, plain.size());
    sim::KeyedTransform(c.key).apply(expected.data(), n, 0);
    const Bytes got = protect(plain, c.key, c.limit);
    EXPECT_EQ(got, expected) << row;
  }
}

}  // namespace
}  // namespace corvane::demo
