// The corpus of the text differential test: byte strings (read as UTF-8, as code page 1252
// or 936 text, or as C strings) and UTF-16 texts that every text helper is run on, in the
// Windows build under Wine and in the native build, so the two can be compared byte for
// byte. The corpus is made once, by the native build, from a seed, and written to a file
// that both builds read; a line is `b LABEL HEX` or `u LABEL HEX` (two hex digits a byte,
// four a UTF-16 unit, `-` for none). Single-threaded; nothing here keeps state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::textdiff {

struct Entry {
  std::string label;  // the family it comes from, such as "utf8-truncated"; no spaces
  bool is_text = false;
  std::string bytes;    // when !is_text
  std::u16string text;  // when is_text
};

// Exhaustive tables (every byte, byte pair, UTF-16 unit and the interesting three- and
// four-byte UTF-8 forms), hand-picked adversarial rows and `random_count` random rows of
// each random family, all from `seed`. Byte strings hold no zero byte except in the rows of
// the family "embedded-zero".
std::vector<Entry> make_corpus(uint64_t seed, size_t random_count);

void write_corpus(std::FILE* out, const std::vector<Entry>& corpus);
// Throws std::runtime_error naming the line on a malformed line.
std::vector<Entry> read_corpus(std::FILE* in);

std::string hex(std::string_view bytes);
std::string hex(std::u16string_view units);

}  // namespace corvane::textdiff
