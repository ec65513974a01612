// Monochrome (1 bit per pixel) Windows bitmaps: how the stand-in stores its QR code images,
// and how tests read them back. Pure functions on values; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim {

class QrCode;

// A black-and-white image, row by row from the top-left corner; true is black.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<bool> black;

  bool at(int x, int y) const { return black[static_cast<std::size_t>(y * width + x)]; }
};

// The QR code drawn `scale` pixels per module inside a light quiet zone of `quiet` modules.
Bitmap render(const QrCode& qr, int scale = 4, int quiet = 4);

// The bytes of a BMP file: a BITMAPINFOHEADER, a two-colour palette (black, white) and
// bottom-up rows padded to four bytes.
std::string encode_bmp(const Bitmap& image);

// Reads a file written by encode_bmp (or any uncompressed 1-bit BMP with a 40-byte header);
// empty when the bytes are not one.
std::optional<Bitmap> decode_bmp(std::string_view bytes);

// Writes the bytes to a file named by a narrow path, passed to the C runtime unchanged (on
// Windows that is the ANSI code page). False when the file cannot be written in full.
bool write_file(const std::string& path, std::string_view bytes);

}  // namespace corvane::sim
