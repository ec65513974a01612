/*
 * Tests the QR encoder in layers, from the error correction arithmetic up to whole images. Version
 * choice and fixed patterns are checked on the modules directly, and the bitmap writer is checked
 * by decoding its output. The last test sends rendered symbols through an external scanner, which
 * covers what the module checks cannot: that codewords, mask and format bits agree with each
 * other.
 */
#include "sim/qr_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/bmp.h"
#include "sim/test_support.h"

namespace corvane::sim {
namespace {

using testing::ScratchFolder;

TEST(ReedSolomonTest, MatchesTheWorkedHelloWorldExample) {
  // Version 1-M "HELLO WORLD" in alphanumeric mode: its 16 data codewords and their 10 error
  // correction codewords, as the standard's worked example gives them.
  const std::vector<std::uint8_t> data = {32, 91, 11,  120, 209, 114, 220, 77,
                                          67, 64, 236, 17,  236, 17,  236, 17};
  // Ten is the error correction count per block that the encoder's layout table gives for 1-M,
  // whose 16 data codewords form a single block.
  EXPECT_EQ(reed_solomon_remainder(data, 10),
            (std::vector<std::uint8_t>{196, 35, 39, 119, 235, 215, 231, 226, 93, 23}));
}

// The cases sit on the capacity edges. 1-M holds 16 codewords, 128 bits: 14 bytes need 4 + 8 + 112
// = 124, while 15 need 132 and move to version 2. From version 10 the count field takes 16 bits
// instead of 8.
TEST(QrCodeTest, PicksTheSmallestVersionThatHoldsTheData) {
  struct Case {
    const char* name;
    std::size_t bytes;
    QrLevel level;
    int version;
  };
  // Byte-mode capacities: 1-M 14, 2-M 26, 9-M 180, 10-M 213, 1-L 17, 10-L 271.
  const Case cases[] = {
      {"empty", 0, QrLevel::kMedium, 1},   {"1-M full", 14, QrLevel::kMedium, 1},
      {"2-M", 15, QrLevel::kMedium, 2},    {"2-M full", 26, QrLevel::kMedium, 2},
      {"10-M", 181, QrLevel::kMedium, 10}, {"10-M full", 213, QrLevel::kMedium, 10},
      {"1-L full", 17, QrLevel::kLow, 1},  {"10-L full", 271, QrLevel::kLow, 10},
  };
  for (const auto& c : cases) {
    const auto qr = QrCode::encode(std::string(c.bytes, 'x'), c.level);
    ASSERT_TRUE(qr.has_value()) << c.name;
    EXPECT_EQ(qr->version(), c.version) << c.name;
    EXPECT_EQ(qr->size(), 17 + 4 * c.version) << c.name;
  }
  // One byte past 10-M: 4 + 16 + 214 × 8 = 1732 bits against 216 × 8 = 1728.
  EXPECT_FALSE(QrCode::encode(std::string(214, 'x'), QrLevel::kMedium).has_value());
  EXPECT_FALSE(QrCode::encode(std::string(272, 'x'), QrLevel::kLow).has_value());
  EXPECT_FALSE(QrCode::encode("x", QrLevel::kMedium, 8).has_value());
}

TEST(QrCodeTest, DrawsFinderAndTimingPatterns) {
  const auto qr = QrCode::encode("https://bind.quorin-sim.invalid/device?sn=SN1");
  ASSERT_TRUE(qr.has_value());
  const int n = qr->size();
  for (const auto& [cx, cy] : {std::pair{3, 3}, std::pair{n - 4, 3}, std::pair{3, n - 4}}) {
    EXPECT_TRUE(qr->dark(cx, cy));          // centre
    EXPECT_FALSE(qr->dark(cx + 2, cy));     // light ring
    EXPECT_TRUE(qr->dark(cx + 3, cy + 3));  // outer ring corner
  }
  // Columns and rows 0 to 7 and the last eight belong to the finders and their separators, so only
  // the stretch between them shows the plain alternation.
  for (int i = 8; i < n - 8; ++i) {
    EXPECT_EQ(qr->dark(i, 6), i % 2 == 0) << i;
    EXPECT_EQ(qr->dark(6, i), i % 2 == 0) << i;
  }
  EXPECT_TRUE(qr->dark(8, n - 8));  // the dark module
}

TEST(BmpTest, ImageReadsBackAsTheModules) {
  const auto qr = QrCode::encode("round trip");
  ASSERT_TRUE(qr.has_value());
  const int scale = 3;
  const int quiet = 4;
  const auto image = decode_bmp(encode_bmp(render(*qr, scale, quiet)));
  ASSERT_TRUE(image.has_value());
  // Ten bytes fit version 1, so the side is (21 + 8) × 3 = 87 pixels.
  ASSERT_EQ(image->width, (qr->size() + 2 * quiet) * scale);
  ASSERT_EQ(image->height, image->width);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // Dividing before subtracting keeps the left margin negative: pixel 11 gives 3 - 4 = -1, and
      // pixel 12 gives module 0.
      const int mx = x / scale - quiet;
      const int my = y / scale - quiet;
      const bool inside = mx >= 0 && my >= 0 && mx < qr->size() && my < qr->size();
      ASSERT_EQ(image->at(x, y), inside && qr->dark(mx, my)) << x << "," << y;
    }
  }
  EXPECT_FALSE(decode_bmp("BM not a bitmap").has_value());
}

// zbarimg reading our images back is the real check of the encoder: RS blocks, interleaving,
// placement, masks and format bits must all be right for a scanner to read the data.
TEST(QrCodeTest, ScannerReadsEveryVersionLevelAndMask) {
  if (!testing::zbarimg_available()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  struct Case {
    std::string name;
    std::string data;
    QrLevel level;
    int mask;
  };
  std::vector<Case> cases;
  // Forcing the mask exercises each of the eight formulas, whichever one the penalty score would
  // favour.
  for (int mask = 0; mask < 8; ++mask) {
    cases.push_back({"mask " + std::to_string(mask),
                     "https://bind.quorin-sim.invalid/?m=" + std::to_string(mask), QrLevel::kMedium,
                     mask});
  }
  // After the single byte, which is mostly padding, these are the full level M capacities of
  // versions 1 to 10, so each block layout of that level gets scanned.
  for (const std::size_t bytes : {1, 14, 26, 42, 62, 84, 106, 122, 152, 180, 213}) {
    std::string data;
    for (std::size_t i = 0; i < bytes; ++i) data += static_cast<char>('a' + i % 26);
    cases.push_back({"M, " + std::to_string(bytes) + " bytes", data, QrLevel::kMedium, -1});
  }
  // Full symbols of versions 1, 7 and 10 at level L; 7 is the first with version information, and
  // 10 mixes blocks of 68 and 69 codewords.
  for (const std::size_t bytes : {17, 154, 271}) {
    cases.push_back(
        {"L, " + std::to_string(bytes) + " bytes", std::string(bytes, 'Q'), QrLevel::kLow, -1});
  }
  cases.push_back({"UTF-8 text", "Caf\xC3\xA9 \xE5\xA4\x9C\xE7\xA9\xBA", QrLevel::kMedium, -1});

  ScratchFolder folder;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto qr = QrCode::encode(c.data, c.level, c.mask);
    ASSERT_TRUE(qr.has_value()) << c.name;
    const auto path = folder.path() / ("case" + std::to_string(i) + ".bmp");
    ASSERT_TRUE(write_file(path.string(), encode_bmp(render(*qr)))) << c.name;
    EXPECT_EQ(testing::zbar_decode(path), c.data)
        << c.name << ", version " << qr->version() << ", mask " << qr->mask();
  }
}

}  // namespace
}  // namespace corvane::sim
