// The stand-in vendor library's media protection: a keyed XOR transform whose keystream
// depends on the key and on the absolute position of each byte in the file. Decoding a chunk
// needs the right key and the chunk's true offset; a wrong offset or a skipped chunk gives
// wrong bytes. The transform is its own inverse, so the same call protects a plain file and
// decodes a protected one. Header-only and standard C++ only, so tests can make protected
// sample files without linking the stand-in (a host writes its own from sim/README.md). An
// instance is immutable after construction and may be used from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::sim {

class KeyedTransform {
 public:
  // Any byte string is a key, the empty one included.
  explicit KeyedTransform(std::string_view key) : seed_(seed_of(key)) {}

  // XORs `len` bytes at `data` with the keystream from file position `offset` on.
  void apply(void* data, std::uint64_t len, std::uint64_t offset) const {
    auto* bytes = static_cast<unsigned char*>(data);
    std::uint64_t block = offset / 8;
    std::uint64_t word = keystream_word(block);
    for (std::uint64_t i = 0; i < len; ++i) {
      const std::uint64_t position = offset + i;
      if (position / 8 != block) {
        block = position / 8;
        word = keystream_word(block);
      }
      bytes[i] ^= static_cast<unsigned char>(word >> (8 * (position % 8)));
    }
  }

  // The keystream byte at one file position; what `apply` XORs there.
  unsigned char keystream_byte(std::uint64_t position) const {
    return static_cast<unsigned char>(keystream_word(position / 8) >> (8 * (position % 8)));
  }

 private:
  // FNV-1a over the key, so every key byte and the key's length change the stream.
  static std::uint64_t seed_of(std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : key) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    h ^= key.size();
    return h * 0x100000001b3ull;
  }

  // SplitMix64 of the seed and the 8-byte block index: every block of the file gets its own
  // well-mixed word, computed directly from its position with no state carried between calls.
  std::uint64_t keystream_word(std::uint64_t block) const {
    std::uint64_t z = seed_ + (block + 1) * 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  std::uint64_t seed_;
};

}  // namespace corvane::sim
