// Small text helpers of the stand-in: fixed record fields, JSON strings and log-safe copies of
// narrow strings. Pure functions; safe from any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::sim {

// Copies `text` into a fixed zero-terminated field, cut to fit.
template <std::size_t N>
void copy_text(char (&field)[N], std::string_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}

// A stable 64-bit hash of a text (FNV-1a), for ids and numbers derived from a name.
inline std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// A null C string reads as the empty text.
inline std::string text_of(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// A JSON string literal: quotes, backslashes and control characters escaped, other bytes
// (UTF-8 sequences included) kept as they are.
inline std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A narrow string of unknown encoding made safe for a UTF-8 log line: bytes outside
// printable ASCII become \xNN.
inline std::string printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Writes a new id into the host's 100-byte buffer: at most 99 bytes and a zero.
inline void write_id(char* buffer, const std::string& id) {
  const std::size_t n = std::min<std::size_t>(id.size(), corvane::sdk::kVoiceIdBufferSize - 1);
  id.copy(buffer, n);
  buffer[n] = '\0';
}

}  // namespace corvane::sim
