// BMP layout: 14-byte file header, 40-byte info header, 8-byte palette, then the pixel rows
// from the bottom up, each padded to a multiple of four bytes. All numbers little-endian.
#include "sim/bmp.h"

#include <cstdio>

#include "sim/qr_code.h"

namespace corvane::sim {
namespace {

// Draws a QR code into a bitmap, converts bitmaps to 1-bit BMP bytes and back, and writes bytes to
// disk. Images in memory run from the top down with true for black, while the encoder writes rows
// from the bottom up and sets a bit for white, so encoder and decoder both flip the rows and
// translate the colours. They share row_bytes for the row length, and put and get are matching
// little-endian halves.
constexpr std::uint32_t kPixelOffset = 14 + 40 + 8;

// Rounds the bits of a row up to whole 32-bit units: width 32 gives 63 / 32 * 4 = 4 bytes, width
// 33 gives 8.
std::size_t row_bytes(int width) { return (static_cast<std::size_t>(width) + 31) / 32 * 4; }

void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Does not check the range itself; decode_bmp first makes sure that the headers are present.
std::uint32_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

// scale must not be zero, as pixels are divided by it. A 21-module code with scale 4 and quiet 4
// is (21 + 8) * 4 = 116 pixels wide, and pixel 16 is the first of module 0.
Bitmap render(const QrCode& qr, int scale, int quiet) {
  Bitmap image;
  image.width = image.height = (qr.size() + 2 * quiet) * scale;
  image.black.assign(static_cast<std::size_t>(image.width * image.height), false);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int mx = x / scale - quiet;
      const int my = y / scale - quiet;
      const bool inside = mx >= 0 && my >= 0 && mx < qr.size() && my < qr.size();
      // The order of the test matters: qr.dark is asked only for modules inside the code.
      image.black[static_cast<std::size_t>(y * image.width + x)] = inside && qr.dark(mx, my);
    }
  }
  return image;
}

std::string encode_bmp(const Bitmap& image) {
  const std::size_t stride = row_bytes(image.width);
  const auto pixels = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(image.height));
  std::string out;
  out.reserve(kPixelOffset + pixels);
  out += "BM";
  put(out, kPixelOffset + pixels, 4);
  put(out, 0, 4);
  put(out, kPixelOffset, 4);
  put(out, 40, 4);
  put(out, static_cast<std::uint32_t>(image.width), 4);
  put(out, static_cast<std::uint32_t>(image.height), 4);  // positive: rows bottom-up
  put(out, 1, 2);                                         // planes
  put(out, 1, 2);                                         // bits per pixel
  put(out, 0, 4);                                         // no compression
  put(out, pixels, 4);
  put(out, 2835, 4);  // 72 dpi
  put(out, 2835, 4);
  put(out, 2, 4);  // palette entries
  put(out, 2, 4);
  put(out, 0x000000, 4);  // index 0: black
  put(out, 0xFFFFFF, 4);  // index 1: white
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < image.width; ++x) {
      // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1. Black pixels and
      // padding stay 0.
      if (!image.at(x, y))
        row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

std::optional<Bitmap> decode_bmp(std::string_view bytes) {
  // The length is checked first, so the fixed header and palette positions read below are all
  // present.
  if (bytes.size() < kPixelOffset || bytes.substr(0, 2) != "BM") return std::nullopt;
  if (get(bytes, 14, 4) != 40 || get(bytes, 26, 2) != 1 || get(bytes, 28, 2) != 1 ||
      get(bytes, 30, 4) != 0) {
    return std::nullopt;
  }
  Bitmap image;
  image.width = static_cast<int>(get(bytes, 18, 4));
  image.height = static_cast<int>(get(bytes, 22, 4));
  const std::size_t offset = get(bytes, 10, 4);
  // Sizes beyond the range of int turn negative in the casts and are refused here, as is the
  // negative height of a top-down bitmap.
  if (image.width <= 0 || image.height <= 0 || image.width > 65536 || image.height > 65536) {
    return std::nullopt;
  }
  const std::size_t stride = row_bytes(image.width);
  if (offset < 54 + 8 || bytes.size() < offset + stride * static_cast<std::size_t>(image.height)) {
    return std::nullopt;
  }
  // Palette index 1 may be either colour; a colour is black when its green is below half.
  bool index_black[2];
  // Palette entries are stored as blue, green, red and a reserved byte from position 54, so the
  // greens are bytes 55 and 59.
  for (int i = 0; i < 2; ++i)
    index_black[i] = static_cast<unsigned char>(bytes[54 + 4 * i + 1]) < 0x80;
  image.black.assign(static_cast<std::size_t>(image.width * image.height), false);
  for (int y = 0; y < image.height; ++y) {
    // Row 0 of the image is the last one stored: with height 3 it lies two strides after offset.
    const std::size_t row = offset + stride * static_cast<std::size_t>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      const int index = (static_cast<unsigned char>(bytes[row + static_cast<std::size_t>(x / 8)]) >>
                         (7 - x % 8)) &
                        1;
      image.black[static_cast<std::size_t>(y * image.width + x)] = index_black[index];
    }
  }
  return image;
}

bool write_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes buffered data, so its failure counts as a failed write.
  return std::fclose(f) == 0 && written;
}

}  // namespace corvane::sim
