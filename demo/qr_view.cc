// QR images from BMP bytes to modules to half-block text.
#include "demo/qr_view.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace corvane::demo {

namespace {

// Takes a one-bit BMP to a picture of dark and light pixels, reduces that to one value per QR
// module, and draws the modules as text. read_bmp resolves palette and row order, so the later
// steps know nothing of the file format. read_bmp and find_modules return nullopt for input that
// does not fit, and the next step builds on what they checked. The code's content is never
// decoded.
uint32_t le(std::string_view bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

// A finder pattern: a dark 7x7 ring, a light ring, a dark 3x3 centre, at module (x, y).
bool finder_at(const Modules& m, int x, int y) {
  for (int dy = 0; dy < 7; ++dy) {
    for (int dx = 0; dx < 7; ++dx) {
      // The distance from the centre along the longer axis: 0 and 1 form the dark centre, 2 the
      // light ring, 3 the dark border. At dx 1, dy 3 it is 2, so the module must be light.
      const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
      if (m.at(x + dx, y + dy) != (ring != 2)) return false;
    }
  }
  return true;
}

// All four edges are inclusive, so a width is right - left + 1.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
};

std::optional<Box> dark_box(const Picture& p) {
  // Starts inside out, so the first dark pixel sets all four edges; a picture without one leaves
  // right at -1.
  Box box{p.width, p.height, -1, -1};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!p.at(x, y)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
  }
  if (box.right < 0) return std::nullopt;
  return box;
}

}  // namespace

std::optional<Picture> read_bmp(std::string_view bytes) {
  constexpr size_t kFileHeader = 14;
  // The 54 bytes required cover the fixed header fields read below, the last of which ends at
  // offset 33.
  if (bytes.size() < kFileHeader + 40 || bytes.substr(0, 2) != "BM") return std::nullopt;
  const uint32_t pixels_at = le(bytes, 10, 4);
  const uint32_t header_size = le(bytes, 14, 4);
  const auto width = static_cast<int32_t>(le(bytes, 18, 4));
  const auto signed_height = static_cast<int32_t>(le(bytes, 22, 4));
  const uint32_t bits = le(bytes, 28, 2);
  const uint32_t compression = le(bytes, 30, 4);
  // The height limits also come before the negation below, which would overflow for the smallest
  // int32_t.
  if (header_size < 40 || bits != 1 || compression != 0 || width <= 0 || width > 10000 ||
      signed_height == 0 || signed_height < -10000 || signed_height > 10000) {
    return std::nullopt;
  }
  const int height = signed_height < 0 ? -signed_height : signed_height;
  const size_t palette_at = kFileHeader + header_size;
  // Stored rows are padded to whole groups of 4 bytes: width 32 takes 4 bytes, width 33 takes 8.
  const size_t row_bytes = ((static_cast<size_t>(width) + 31) / 32) * 4;
  if (palette_at + 8 > bytes.size() || pixels_at + row_bytes * height > bytes.size()) {
    return std::nullopt;
  }
  bool entry_dark[2];
  for (size_t e = 0; e < 2; ++e) {
    const size_t at = palette_at + 4 * e;  // blue, green, red, reserved
    const uint32_t sum = le(bytes, at, 1) + le(bytes, at + 1, 1) + le(bytes, at + 2, 1);
    // Dark means an average channel value below 128. Deciding this per entry lets either palette
    // index stand for black.
    entry_dark[e] = sum < 3 * 128;
  }
  Picture picture{width, height, std::vector<bool>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const int stored = signed_height > 0 ? height - 1 - y : y;  // positive height: bottom-up
    const size_t row = pixels_at + row_bytes * static_cast<size_t>(stored);
    for (int x = 0; x < width; ++x) {
      const auto byte = static_cast<unsigned char>(bytes[row + static_cast<size_t>(x / 8)]);
      // The leftmost pixel is in the highest bit: x = 10 is bit 5 of the row's second byte.
      picture.dark[static_cast<size_t>(y) * width + x] = entry_dark[(byte >> (7 - x % 8)) & 1];
    }
  }
  return picture;
}

std::optional<Modules> find_modules(const Picture& picture) {
  const auto box = dark_box(picture);
  if (!box) return std::nullopt;
  int run = 0;
  while (box->left + run <= box->right && picture.at(box->left + run, box->top)) ++run;
  if (run % 7 != 0) return std::nullopt;
  const int scale = run / 7;
  const int width = box->right - box->left + 1;
  const int height = box->bottom - box->top + 1;
  if (width != height || width % scale != 0) return std::nullopt;
  const int size = width / scale;
  // QR sizes run from 21 to 177 in steps of 4, so 25 passes and 23 does not.
  if (size < 21 || size > 177 || (size - 17) % 4 != 0) return std::nullopt;
  Modules modules{size, std::vector<bool>(static_cast<size_t>(size) * size)};
  for (int my = 0; my < size; ++my) {
    for (int mx = 0; mx < size; ++mx) {
      // Samples near the module's middle, away from its edges. With left 10 and scale 4, module 2
      // is read at x = 20.
      const int x = box->left + mx * scale + scale / 2;
      const int y = box->top + my * scale + scale / 2;
      modules.dark[static_cast<size_t>(my) * size + mx] = picture.at(x, y);
    }
  }
  // A QR code has finders in three corners, none at the bottom right. For size 21 the far ones
  // start at module 14.
  const int far = size - 7;
  if (!finder_at(modules, 0, 0) || !finder_at(modules, far, 0) || !finder_at(modules, 0, far)) {
    return std::nullopt;
  }
  return modules;
}

std::vector<std::string> draw(const Modules& modules, int quiet, bool ink_is_dark) {
  const int side = modules.size + 2 * quiet;
  // Outside the code is the light quiet zone.
  auto ink = [&](int x, int y) {
    const int mx = x - quiet;
    const int my = y - quiet;
    const bool inside = mx >= 0 && my >= 0 && mx < modules.size && my < modules.size;
    const bool dark = inside && modules.at(mx, my);
    // Ink is what the terminal draws in its foreground colour. With ink_is_dark false the light
    // modules and the quiet zone are drawn, and dark modules stay background.
    return dark == ink_is_dark;
  };
  std::vector<std::string> rows;
  for (int y = 0; y < side; y += 2) {
    std::string row;
    for (int x = 0; x < side; ++x) {
      const bool top = ink(x, y);
      // One text row holds two module rows. A side of 29 gives 15 text rows, and the last one's
      // lower half has no module and stays without ink.
      const bool bottom = y + 1 < side ? ink(x, y + 1) : false;
      row += top ? (bottom ? "█" : "▀") : (bottom ? "▄" : " ");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace corvane::demo
