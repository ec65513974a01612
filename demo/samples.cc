// The demo's sample media and their protected copies.
#include "demo/samples.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace corvane::demo {

namespace {

// The stand-in's protection, as its documentation (sim/README.md, "Decoder") gives it: each
// byte XORed with a keystream byte that depends on the key and on the byte's position in the
// file, from a seed (FNV-1a over the key, then its length) and a SplitMix64 word per 8-byte
// block. Written here from that description: a host makes its files without the vendor's code.
class Keystream {
 public:
  explicit Keystream(std::string_view key) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    seed_ = (h ^ key.size()) * 0x100000001b3ull;
  }

  // The keystream's 8 bytes for the block of positions 8 * block to 8 * block + 7, the first
  // in the lowest byte.
  uint64_t word(uint64_t block) const {
    uint64_t z = seed_ + (block + 1) * 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t seed_ = 0;
};

void put_le(Bytes& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_text(Bytes& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

}  // namespace

Bytes make_audio_sample(uint32_t samples) {
  constexpr uint32_t kRate = 8000;
  constexpr double kPi = 3.14159265358979323846;
  const uint32_t data_bytes = samples * 2;
  Bytes out;
  put_text(out, "RIFF");
  put_le(out, 36 + data_bytes, 4);
  put_text(out, "WAVEfmt ");
  put_le(out, 16, 4);         // format chunk size
  put_le(out, 1, 2);          // PCM
  put_le(out, 1, 2);          // mono
  put_le(out, kRate, 4);      // sample rate
  put_le(out, kRate * 2, 4);  // bytes per second
  put_le(out, 2, 2);          // block align
  put_le(out, 16, 2);         // bits per sample
  put_text(out, "data");
  put_le(out, data_bytes, 4);
  for (uint32_t i = 0; i < samples; ++i) {
    const double s = 12000.0 * std::sin(2 * kPi * 440.0 * i / kRate);
    put_le(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(s))), 2);
  }
  return out;
}

Bytes make_video_sample(size_t size) {
  Bytes out;
  put_le(out, 24, 4);
  put_text(out, "ftypisom");
  put_le(out, 512, 4);
  put_text(out, "isomavc1");
  // A linear congruential sequence: varied bytes, the same on every run.
  uint32_t state = 2463534242u;
  while (out.size() < size) {
    state = state * 1664525u + 1013904223u;
    out.push_back(static_cast<uint8_t>(state >> 24));
  }
  out.resize(size);
  return out;
}

Bytes protect(const Bytes& plain, std::string_view key, uint64_t limit) {
  Bytes out = plain;
  const Keystream keystream(key);
  const uint64_t n = std::min<uint64_t>(limit, out.size());
  uint64_t word = 0;
  for (uint64_t position = 0; position < n; ++position) {
    if (position % 8 == 0) word = keystream.word(position / 8);
    out[position] ^= static_cast<uint8_t>(word >> (8 * (position % 8)));
  }
  return out;
}

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::optional<Bytes> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace corvane::demo
