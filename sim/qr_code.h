// A QR code encoder for the stand-in's binding codes: byte mode, error correction level L or M,
// versions 1 to 10 (up to 213 bytes at level M), with Reed-Solomon error correction, format
// and version information and the standard mask selection by penalty score. Pure functions
// on values; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::sim {

enum class QrLevel { kLow, kMedium };

class QrCode {
 public:
  static constexpr int kMinVersion = 1;
  static constexpr int kMaxVersion = 10;

  // Encodes `data` byte for byte into the smallest version that holds it. `mask` 0..7 forces
  // that mask; -1 picks the one with the lowest penalty. Empty when the data does not fit
  // version 10 or the mask is out of range.
  static std::optional<QrCode> encode(std::string_view data, QrLevel level = QrLevel::kMedium,
                                      int mask = -1);

  int version() const { return version_; }
  int mask() const { return mask_; }
  // Modules per side: 17 + 4 × version.
  int size() const { return size_; }
  // True for a dark module; x is the column and y the row, both from the top-left corner.
  bool dark(int x, int y) const { return modules_[index(x, y)] != 0; }

 private:
  QrCode(int version, QrLevel level);

  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * size_ + x); }
  void set_function(int x, int y, bool dark);
  void draw_function_patterns();
  void draw_finder(int cx, int cy);
  void draw_alignment(int cx, int cy);
  void draw_format_bits(int mask);
  void draw_version_bits();
  void place_codewords(const std::vector<std::uint8_t>& codewords);
  void apply_mask(int mask);
  long penalty() const;

  int version_;
  QrLevel level_;
  int size_;
  int mask_ = 0;
  std::vector<std::uint8_t> modules_;
  std::vector<std::uint8_t> is_function_;
};

// The Reed-Solomon error correction codewords of `data` over GF(256) with the QR polynomial
// 0x11D: the remainder of data · x^degree divided by the generator of that degree.
std::vector<std::uint8_t> reed_solomon_remainder(const std::vector<std::uint8_t>& data, int degree);

}  // namespace corvane::sim
