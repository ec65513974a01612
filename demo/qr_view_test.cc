// The QR view against images that the stand-in's own encoder draws.
#include "demo/qr_view.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/bmp.h"
#include "sim/qr_code.h"

namespace corvane::demo {
namespace {

// Encoded by all three tests. They compare module patterns and do not decode the text back out of
// a picture.
const char kPayload[] = "https://bind.quorin-sim.invalid/device?sn=QZ-DEMO-0001&pid=4242";

// The same picture stored top-down: a negative height and the rows in reading order.
std::string top_down(const std::string& bottom_up, int width, int height) {
  std::string out = bottom_up;
  const int32_t negative = -height;
  // Bytes 22 to 25 of a BMP hold the height as a signed little-endian number, where a negative
  // value means the rows run top-down. A height of 132 becomes -132, stored as 7C FF FF FF.
  for (int i = 0; i < 4; ++i) out[22 + i] = static_cast<char>((negative >> (8 * i)) & 0xFF);
  // Only the low byte of the pixel offset is read, so the headers and palette must end before byte
  // 256. The cast keeps an offset above 127 from turning negative.
  const size_t pixels_at = static_cast<unsigned char>(out[10]);
  // BMP rows are padded to whole groups of 4 bytes: a width of 33 pixels takes 8 bytes, not 5.
  const size_t row = ((static_cast<size_t>(width) + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    // Rows are taken from the untouched input, because the later half of the loop needs rows that
    // `out` has already overwritten.
    out.replace(pixels_at + row * y, row,
                bottom_up.substr(pixels_at + row * (height - 1 - y), row));
  }
  return out;
}

TEST(DemoQrView, FindsTheModulesOfTheStandInsImagesAtAnyScale) {
  const auto qr = sim::QrCode::encode(kPayload);
  ASSERT_TRUE(qr.has_value());
  struct Case {
    const char* name;
    int scale;
    int quiet;
    bool top_down;
  } cases[] = {
      {"as the stand-in writes it", 4, 4, false},
      {"one pixel a module, no quiet zone", 1, 0, false},
      {"odd scale", 3, 2, false},
      {"top-down rows", 4, 4, true},
  };
  for (const Case& c : cases) {
    const sim::Bitmap bitmap = sim::render(*qr, c.scale, c.quiet);
    std::string bytes = sim::encode_bmp(bitmap);
    if (c.top_down) bytes = top_down(bytes, bitmap.width, bitmap.height);
    const auto picture = read_bmp(bytes);
    ASSERT_TRUE(picture.has_value()) << c.name;
    ASSERT_EQ(picture->width, bitmap.width) << c.name;
    ASSERT_EQ(picture->height, bitmap.height) << c.name;
    const auto modules = find_modules(*picture);
    ASSERT_TRUE(modules.has_value()) << c.name;
    // Must stop the test on a mismatch, since `at` does no bounds check in the loops below.
    ASSERT_EQ(modules->size, qr->size()) << c.name;
    for (int y = 0; y < qr->size(); ++y) {
      for (int x = 0; x < qr->size(); ++x) {
        ASSERT_EQ(modules->at(x, y), qr->dark(x, y)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(DemoQrView, RefusesWhatIsNotAOneBitBmpOrHoldsNoCode) {
  const auto qr = sim::QrCode::encode(kPayload);
  ASSERT_TRUE(qr.has_value());
  const std::string good = sim::encode_bmp(sim::render(*qr));
  std::string deep = good;
  deep[28] = 24;  // 24 bits a pixel
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a bitmap", "GIF89a" + std::string(100, '\0')},
      {"cut short", good.substr(0, good.size() / 2)},
      {"24 bits a pixel", deep},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_bmp(c.bytes).has_value()) << c.name;

  // A blank image is a valid BMP, so reading has to succeed and only the search for modules may
  // refuse it.
  sim::Bitmap blank{40, 40, std::vector<bool>(1600, false)};
  const auto empty = read_bmp(sim::encode_bmp(blank));
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(find_modules(*empty).has_value());
  sim::Bitmap square{28, 28, std::vector<bool>(784, true)};  // dark, but no finder patterns
  EXPECT_FALSE(find_modules(*read_bmp(sim::encode_bmp(square))).has_value());
}

// Reads the glyphs back: each text row holds two rows of cells, the top and bottom halves.
std::vector<std::vector<bool>> cells_of(const std::vector<std::string>& rows) {
  std::vector<std::vector<bool>> cells;
  for (const std::string& row : rows) {
    std::vector<bool> top, bottom;
    for (size_t i = 0; i < row.size();) {
      // Block glyphs take three bytes in UTF-8 and a space takes one, so the index moves by the
      // glyph's own length.
      const std::string glyph = row[i] == ' ' ? " " : row.substr(i, 3);
      i += glyph.size();
      top.push_back(glyph == "█" || glyph == "▀");
      bottom.push_back(glyph == "█" || glyph == "▄");
    }
    cells.push_back(top);
    cells.push_back(bottom);
  }
  return cells;
}

TEST(DemoQrView, DrawsEveryModuleInsideTheQuietZoneInEitherInk) {
  const auto qr = sim::QrCode::encode(kPayload);
  ASSERT_TRUE(qr.has_value());
  const auto modules = find_modules(*read_bmp(sim::encode_bmp(sim::render(*qr))));
  ASSERT_TRUE(modules.has_value());
  const int quiet = 4;
  const int side = qr->size() + 2 * quiet;
  for (const bool ink_is_dark : {true, false}) {
    const auto rows = draw(*modules, quiet, ink_is_dark);
    // QR sides are odd, so the last text row has a spare lower half: a side of 37 gives 19 text
    // rows and 38 rows of cells, and the loop below stops at 37.
    ASSERT_EQ(rows.size(), static_cast<size_t>((side + 1) / 2));
    const auto cells = cells_of(rows);
    for (int y = 0; y < side; ++y) {
      ASSERT_EQ(cells[y].size(), static_cast<size_t>(side));
      for (int x = 0; x < side; ++x) {
        const int mx = x - quiet;
        const int my = y - quiet;
        const bool inside = mx >= 0 && my >= 0 && mx < qr->size() && my < qr->size();
        const bool dark = inside && qr->dark(mx, my);
        // With light ink the test is inverted, so the quiet zone, which counts as light, must be
        // filled with glyphs.
        ASSERT_EQ(cells[y][x], dark == ink_is_dark) << ink_is_dark << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::demo
