// Reads a QR code image the way a host shows it to a user: an uncompressed 1-bit BMP file
// (what the vendor library writes) is read into pixels, the code's modules are found by
// their size in pixels, and the modules are drawn on a terminal with half-block characters,
// two module rows to a text row, inside a quiet zone. Pure functions on values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::demo {

// Pixels row by row from the top-left corner; true is dark.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;

  bool at(int x, int y) const { return dark[static_cast<size_t>(y) * width + x]; }
};

// The square grid of a QR code; true is a dark module.
struct Modules {
  int size = 0;
  std::vector<bool> dark;

  bool at(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

// The pixels of an uncompressed 1-bit BMP (bottom-up or top-down, any palette: a palette
// entry is dark when its brightness is below half). Empty when the bytes are not one.
std::optional<Picture> read_bmp(std::string_view bytes);

// The modules of the one QR code in the picture: the dark pixels' bounding box is the code,
// the top-left finder pattern's first row is seven modules wide. Empty when the picture
// holds no square code of 21 to 177 modules a side with its three finder patterns.
std::optional<Modules> find_modules(const Picture& picture);

// Text rows drawing the modules with "█", "▀", "▄" and " " inside a quiet zone of `quiet`
// modules. With `ink_is_dark` the glyphs draw the dark modules (for a light terminal);
// otherwise they draw the light ones, so the code reads right on a dark terminal.
std::vector<std::string> draw(const Modules& modules, int quiet, bool ink_is_dark);

}  // namespace corvane::demo
