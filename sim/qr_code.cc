// QR encoding after ISO/IEC 18004, limited to what the stand-in needs: byte mode, levels L and
// M, versions 1 to 10.
#include "sim/qr_code.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corvane::sim {
namespace {

// How one version and level splits its codewords: `ec` error correction codewords per block,
// then up to two groups of blocks with their data codeword counts.
struct BlockLayout {
  int ec;
  int blocks1;
  int data1;
  int blocks2;
  int data2;

  constexpr int data_codewords() const { return blocks1 * data1 + blocks2 * data2; }
  constexpr int total_codewords() const { return data_codewords() + ec * (blocks1 + blocks2); }
};

constexpr std::array<std::array<BlockLayout, 10>, 2> kLayouts = {{
    {{{7, 1, 19, 0, 0},
      {10, 1, 34, 0, 0},
      {15, 1, 55, 0, 0},
      {20, 1, 80, 0, 0},
      {26, 1, 108, 0, 0},
      {18, 2, 68, 0, 0},
      {20, 2, 78, 0, 0},
      {24, 2, 97, 0, 0},
      {30, 2, 116, 0, 0},
      {18, 2, 68, 2, 69}}},
    {{{10, 1, 16, 0, 0},
      {16, 1, 28, 0, 0},
      {26, 1, 44, 0, 0},
      {18, 2, 32, 0, 0},
      {24, 2, 43, 0, 0},
      {16, 4, 27, 0, 0},
      {18, 4, 31, 0, 0},
      {22, 2, 38, 2, 39},
      {22, 3, 36, 2, 37},
      {26, 4, 43, 1, 44}}},
}};

// Modules left for data and error correction once the function patterns are drawn.
constexpr int raw_data_modules(int version) {
  int result = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int alignments = version / 7 + 2;
    result -= (25 * alignments - 10) * alignments - 55;
    if (version >= 7) result -= 36;
  }
  return result;
}

constexpr bool layouts_fill_their_symbols() {
  for (const auto& level : kLayouts) {
    for (int v = 1; v <= 10; ++v) {
      if (level[v - 1].total_codewords() != raw_data_modules(v) / 8) return false;
    }
  }
  return true;
}
static_assert(layouts_fill_their_symbols());

// Centre coordinates of the alignment patterns, the first always 6.
constexpr std::array<std::array<int, 3>, 10> kAlignmentCentres = {{{0, 0, 0},
                                                                   {6, 18, 0},
                                                                   {6, 22, 0},
                                                                   {6, 26, 0},
                                                                   {6, 30, 0},
                                                                   {6, 34, 0},
                                                                   {6, 22, 38},
                                                                   {6, 24, 42},
                                                                   {6, 26, 46},
                                                                   {6, 28, 50}}};

const BlockLayout& layout(int version, QrLevel level) {
  return kLayouts[level == QrLevel::kLow ? 0 : 1][static_cast<std::size_t>(version - 1)];
}

int count_bits(int version) { return version <= 9 ? 8 : 16; }

// Format information: the level's two bits (L 01, M 00) and the mask, BCH(15,5) protected and
// XORed with the fixed pattern so it is never all zero.
int format_bits(QrLevel level, int mask) {
  const int data = ((level == QrLevel::kLow ? 1 : 0) << 3) | mask;
  int rem = data;
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

bool bit(long value, int i) { return ((value >> i) & 1) != 0; }

class BitBuffer {
 public:
  void append(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i)
      bits_.push_back(static_cast<std::uint8_t>((value >> i) & 1));
  }
  std::size_t size() const { return bits_.size(); }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(bits_.size() / 8, 0);
    for (std::size_t i = 0; i < out.size() * 8; ++i) {
      out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (bits_[i] << (7 - i % 8)));
    }
    return out;
  }

 private:
  std::vector<std::uint8_t> bits_;
};

// Mode indicator, count, data, terminator and pad codewords, filling exactly the data
// capacity of the version.
std::vector<std::uint8_t> data_codewords(std::string_view data, int version, QrLevel level) {
  const std::size_t capacity =
      static_cast<std::size_t>(layout(version, level).data_codewords()) * 8;
  BitBuffer bits;
  bits.append(0x4, 4);
  bits.append(static_cast<std::uint32_t>(data.size()), count_bits(version));
  for (char c : data) bits.append(static_cast<unsigned char>(c), 8);
  bits.append(0, static_cast<int>(std::min<std::size_t>(4, capacity - bits.size())));
  bits.append(0, static_cast<int>((8 - bits.size() % 8) % 8));
  for (std::uint32_t pad = 0xEC; bits.size() < capacity; pad ^= 0xEC ^ 0x11) bits.append(pad, 8);
  return bits.bytes();
}

std::uint8_t gf_multiply(std::uint8_t a, std::uint8_t b) {
  int product = 0;
  for (int i = 7; i >= 0; --i) {
    product = (product << 1) ^ ((product >> 7) * 0x11D);
    if (((b >> i) & 1) != 0) product ^= a;
  }
  return static_cast<std::uint8_t>(product);
}

// Coefficients of the generator polynomial (x - α^0)(x - α^1)...(x - α^(degree-1)), highest
// power first and its leading 1 left out.
std::vector<std::uint8_t> rs_generator(int degree) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(degree), 0);
  g.back() = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (std::size_t j = 0; j < g.size(); ++j) {
      g[j] = gf_multiply(g[j], root);
      if (j + 1 < g.size()) g[j] ^= g[j + 1];
    }
    root = gf_multiply(root, 0x02);
  }
  return g;
}

// Splits the data into blocks, appends each block's error correction and interleaves them
// column by column: data codewords first, then error correction codewords.
std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, const BlockLayout& l) {
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<std::vector<std::uint8_t>> ecs;
  std::size_t at = 0;
  for (int b = 0; b < l.blocks1 + l.blocks2; ++b) {
    const std::size_t n = static_cast<std::size_t>(b < l.blocks1 ? l.data1 : l.data2);
    blocks.emplace_back(data.begin() + static_cast<long>(at),
                        data.begin() + static_cast<long>(at + n));
    ecs.push_back(reed_solomon_remainder(blocks.back(), l.ec));
    at += n;
  }
  std::vector<std::uint8_t> out;
  const std::size_t longest = static_cast<std::size_t>(std::max(l.data1, l.data2));
  for (std::size_t i = 0; i < longest; ++i) {
    for (const auto& block : blocks) {
      if (i < block.size()) out.push_back(block[i]);
    }
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(l.ec); ++i) {
    for (const auto& ec : ecs) out.push_back(ec[i]);
  }
  return out;
}

bool mask_flips(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (x + y) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (x + y) % 3 == 0;
    case 4:
      return (x / 3 + y / 2) % 2 == 0;
    case 5:
      return x * y % 2 + x * y % 3 == 0;
    case 6:
      return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
      return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

}  // namespace

std::vector<std::uint8_t> reed_solomon_remainder(const std::vector<std::uint8_t>& data,
                                                 int degree) {
  const std::vector<std::uint8_t> generator = rs_generator(degree);
  std::vector<std::uint8_t> rem(static_cast<std::size_t>(degree), 0);
  for (std::uint8_t b : data) {
    const std::uint8_t factor = b ^ rem.front();
    rem.erase(rem.begin());
    rem.push_back(0);
    for (std::size_t i = 0; i < rem.size(); ++i) rem[i] ^= gf_multiply(generator[i], factor);
  }
  return rem;
}

std::optional<QrCode> QrCode::encode(std::string_view data, QrLevel level, int mask) {
  if (mask < -1 || mask > 7) return std::nullopt;
  int version = kMinVersion;
  for (; version <= kMaxVersion; ++version) {
    const std::size_t needed = 4 + static_cast<std::size_t>(count_bits(version)) + data.size() * 8;
    if (needed <= static_cast<std::size_t>(layout(version, level).data_codewords()) * 8) break;
  }
  if (version > kMaxVersion) return std::nullopt;

  QrCode qr(version, level);
  qr.place_codewords(interleave(data_codewords(data, version, level), layout(version, level)));
  if (mask < 0) {
    long best = -1;
    for (int m = 0; m < 8; ++m) {
      qr.apply_mask(m);
      qr.draw_format_bits(m);
      const long p = qr.penalty();
      if (best < 0 || p < best) {
        best = p;
        mask = m;
      }
      qr.apply_mask(m);  // XOR again to undo
    }
  }
  qr.apply_mask(mask);
  qr.draw_format_bits(mask);
  qr.mask_ = mask;
  return qr;
}

QrCode::QrCode(int version, QrLevel level)
    : version_(version),
      level_(level),
      size_(17 + 4 * version),
      modules_(static_cast<std::size_t>(size_ * size_), 0),
      is_function_(modules_.size(), 0) {
  draw_function_patterns();
}

void QrCode::set_function(int x, int y, bool dark) {
  modules_[index(x, y)] = dark ? 1 : 0;
  is_function_[index(x, y)] = 1;
}

void QrCode::draw_function_patterns() {
  for (int i = 0; i < size_; ++i) {
    set_function(6, i, i % 2 == 0);
    set_function(i, 6, i % 2 == 0);
  }
  draw_finder(3, 3);
  draw_finder(size_ - 4, 3);
  draw_finder(3, size_ - 4);
  if (version_ >= 2) {
    const auto& centres = kAlignmentCentres[static_cast<std::size_t>(version_ - 1)];
    const int n = version_ >= 7 ? 3 : 2;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const bool on_finder =
            (i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0);
        if (!on_finder)
          draw_alignment(centres[static_cast<std::size_t>(i)],
                         centres[static_cast<std::size_t>(j)]);
      }
    }
  }
  draw_format_bits(0);  // reserves the format areas; the real bits come with the mask
  draw_version_bits();
}

// A 7×7 finder with its light separator, clipped at the symbol's edge.
void QrCode::draw_finder(int cx, int cy) {
  for (int dy = -4; dy <= 4; ++dy) {
    for (int dx = -4; dx <= 4; ++dx) {
      const int x = cx + dx;
      const int y = cy + dy;
      if (x < 0 || x >= size_ || y < 0 || y >= size_) continue;
      const int ring = std::max(std::abs(dx), std::abs(dy));
      set_function(x, y, ring != 2 && ring != 4);
    }
  }
}

void QrCode::draw_alignment(int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      set_function(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
  }
}

// Both copies of the 15 format bits, and the dark module that always sits beside them.
void QrCode::draw_format_bits(int mask) {
  const int bits = format_bits(level_, mask);
  for (int i = 0; i <= 5; ++i) set_function(8, i, bit(bits, i));
  set_function(8, 7, bit(bits, 6));
  set_function(8, 8, bit(bits, 7));
  set_function(7, 8, bit(bits, 8));
  for (int i = 9; i < 15; ++i) set_function(14 - i, 8, bit(bits, i));
  for (int i = 0; i < 8; ++i) set_function(size_ - 1 - i, 8, bit(bits, i));
  for (int i = 8; i < 15; ++i) set_function(8, size_ - 15 + i, bit(bits, i));
  set_function(8, size_ - 8, true);
}

// Versions 7 and up carry their number, BCH(18,6) protected, in two 6×3 blocks.
void QrCode::draw_version_bits() {
  if (version_ < 7) return;
  long rem = version_;
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  const long bits = (static_cast<long>(version_) << 12) | rem;
  for (int i = 0; i < 18; ++i) {
    const int a = size_ - 11 + i % 3;
    const int b = i / 3;
    set_function(a, b, bit(bits, i));
    set_function(b, a, bit(bits, i));
  }
}

// Fills the non-function modules in the zigzag order: two-column strips from the right edge,
// alternately upwards and downwards, stepping over the vertical timing pattern. Remainder
// modules past the last codeword stay light.
void QrCode::place_codewords(const std::vector<std::uint8_t>& codewords) {
  std::size_t i = 0;
  const std::size_t total_bits = codewords.size() * 8;
  for (int right = size_ - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    const bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < size_; ++step) {
      const int y = upward ? size_ - 1 - step : step;
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        if (is_function_[index(x, y)] != 0 || i >= total_bits) continue;
        modules_[index(x, y)] = (codewords[i / 8] >> (7 - i % 8)) & 1;
        ++i;
      }
    }
  }
}

void QrCode::apply_mask(int mask) {
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) {
      if (is_function_[index(x, y)] == 0 && mask_flips(mask, x, y)) modules_[index(x, y)] ^= 1;
    }
  }
}

// The four penalty rules: long runs, 2×2 blocks, finder-like 1:1:3:1:1 patterns with four
// light modules on one side, and the distance of the dark share from one half.
long QrCode::penalty() const {
  long result = 0;
  auto line_penalty = [&](auto module_at) {
    for (int a = 0; a < size_; ++a) {
      int run = 1;
      for (int b = 1; b <= size_; ++b) {
        if (b < size_ && module_at(a, b) == module_at(a, b - 1)) {
          ++run;
          continue;
        }
        if (run >= 5) result += 3 + (run - 5);
        run = 1;
      }
      static constexpr std::array<int, 11> kPattern = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
      for (int b = 0; b + 11 <= size_; ++b) {
        bool forward = true;
        bool backward = true;
        for (int k = 0; k < 11; ++k) {
          const bool m = module_at(a, b + k);
          forward = forward && m == (kPattern[static_cast<std::size_t>(k)] != 0);
          backward = backward && m == (kPattern[static_cast<std::size_t>(10 - k)] != 0);
        }
        if (forward) result += 40;
        if (backward) result += 40;
      }
    }
  };
  line_penalty([&](int row, int col) { return dark(col, row); });
  line_penalty([&](int col, int row) { return dark(col, row); });

  long dark_count = 0;
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) {
      if (dark(x, y)) ++dark_count;
      if (x + 1 < size_ && y + 1 < size_ && dark(x, y) == dark(x + 1, y) &&
          dark(x, y) == dark(x, y + 1) && dark(x, y) == dark(x + 1, y + 1)) {
        result += 3;
      }
    }
  }
  const long total = static_cast<long>(size_) * size_;
  result += 10 * (std::labs(dark_count * 100 / total - 50) / 5);
  return result;
}

}  // namespace corvane::sim
