/*
 * Checks the block paths of the UTF-8 and UTF-16 conversions against plain converters written
 * here, which work one character at a time and call none of the tested functions. The conversion
 * tests take their samples from texts(), run them through each path that paths() returns, and vary
 * length, offset, room or the place of a bad sequence so that block edges fall at different
 * points. Decoded output goes through check_decode, which decodes the consumed bytes again with
 * strict_decode; encoded output is compared with utf8_of or unit_utf8_of. The last test converts
 * nothing and checks only which path the process chose.
 */
#include "corvane/host/simd_utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corvane::simd {
namespace {

// Every path this processor can run, the process's own first.
std::vector<Path> paths() {
  // SSE2 goes in unasked while AVX2 must be reported available, so on a processor without AVX2 the
  // loops over paths() run once instead of failing.
  std::vector<Path> all{Path::kSse2};
  if (available(Path::kAvx2)) all.push_back(Path::kAvx2);
  return all;
}

// True for either half of a pair; callers that need to know which half compare with 0xDBFF or
// 0xDC00 themselves.
bool surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Proper UTF-8 of text without unpaired surrogates, one character at a time.
std::string utf8_of(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high half takes the next unit without a bounds check, so the text must not end in one.
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Each unit encoded on its own.
std::string unit_utf8_of(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) {
    // Surrogates are encoded here because utf8_of would join a high half with the unit after it.
    // D83D alone becomes ED A0 BD, and a pair takes six bytes instead of four.
    if (surrogate(u)) {
      out += static_cast<char>(0xE0 | u >> 12);
      out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += utf8_of(std::u16string(1, u));
    }
  }
  return out;
}

// The units of well-formed UTF-8, or nothing.
std::optional<std::u16string> strict_decode(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    // Zero marks bytes that cannot lead a sequence: continuations, C0, C1 and everything from F5
    // up.
    const int n = b < 0x80                 ? 1
                  : b >= 0xC2 && b <= 0xDF ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
    if (n == 0 || i + n > bytes.size()) return std::nullopt;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) {
      const auto t = static_cast<uint8_t>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (t & 0x3F);
    }
    // Indexed by sequence length, the smallest value that needs that many bytes. E0 80 80 decodes
    // to 0, below 0x800, so it is refused as overlong.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

// Texts of each kind the block paths tell apart, and of their mixtures, long enough that
// every block kind meets every other at every offset.
std::vector<std::u16string> texts() {
  // The pieces include the edges of each encoded length (U+0080, U+07FF, U+0800, U+FFFF, U+10000,
  // U+10FFFF) and the neighbours of the surrogate range, U+D7FF and U+E000.
  const std::u16string pieces[] = {u"plain ASCII text, ", u"\u00E9\u00E8\u03A9\u0416\u07FF\u0080",
                                   u"\u4E2D\u6587\u0800\uFFFF\uD7FF\uE000",
                                   u"\U0001F600\U00010000\U0010FFFF", u"x\u00E9y\u4E2Dz\U0001F600"};
  std::vector<std::u16string> out;
  for (const std::u16string& p : pieces) {
    std::u16string run;
    while (run.size() < 300) run += p;
    out.push_back(run);
  }
  // The fixed seed makes the mixtures the same on each run, so the text number in a failure
  // message can be reproduced.
  std::mt19937 random(7);
  for (int t = 0; t < 8; ++t) {
    std::u16string mixed;
    while (mixed.size() < 600) {
      const std::u16string& p = pieces[random() % 5];
      mixed += p.substr(0, 1 + random() % p.size());
      // The random cut may fall inside a pair. Dropping the stranded high half keeps the text free
      // of unpaired surrogates, as utf8_of requires.
      if (surrogate(mixed.back()) && mixed.back() <= 0xDBFF) mixed.pop_back();
    }
    out.push_back(mixed);
  }
  return out;
}

// A decoder's answer is well formed, whole characters, and exactly their units, with
// nothing written past the room; on well-formed input it takes everything.
void check_decode(Path p, std::string_view bytes, bool well_formed, const std::string& row) {
  // One unit more than the decoder may fill, since no character gives more units than bytes; the
  // last one must keep its marker. A failed ASSERT here leaves only this helper, and the calling
  // test goes on.
  std::vector<char16_t> room(bytes.size() + 1, u'\xCCCC');
  const Progress done = utf8_to_utf16(p, bytes.data(), bytes.size(), room.data());
  // Had the decoder stopped inside a character, this prefix would end in a cut sequence and give
  // no value.
  const std::optional<std::u16string> expected = strict_decode(bytes.substr(0, done.read));
  ASSERT_TRUE(expected.has_value()) << row << " read " << done.read;
  ASSERT_EQ(std::u16string(room.data(), done.written), *expected) << row;
  if (well_formed) {
    ASSERT_EQ(done.read, bytes.size()) << row;
  }
  ASSERT_EQ(room[bytes.size()], u'\xCCCC') << row << ": written past the room";
}

TEST(SimdUtf8, DecodesEveryPrefixOfEveryKindOnEveryPath) {
  for (Path p : paths()) {
    int t = 0;
    for (const std::u16string& text : texts()) {
      const std::string bytes = utf8_of(text);
      // Offsets up to three also start pieces on continuation bytes, inside characters of two to
      // four bytes.
      for (size_t from = 0; from < 4; ++from) {
        // Each length up to 100 is tried, then steps of 37 keep the run short: 100, 137, 174.
        for (size_t len = 0; from + len <= bytes.size(); len += len < 100 ? 1 : 37) {
          const std::string_view piece = std::string_view(bytes).substr(from, len);
          const bool whole = strict_decode(piece).has_value();
          check_decode(p, piece, whole,
                       std::string(name(p)) + " text " + std::to_string(t) + " from " +
                           std::to_string(from) + " len " + std::to_string(len));
        }
      }
      ++t;
    }
  }
}

TEST(SimdUtf8, StopsBeforeEveryMalformedSequence) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The last case is two literals because A is a hexadecimal digit and would otherwise be read as
  // part of the escape.
  const Case bad[] = {{"continuation", "\x80"},
                      {"C0 overlong", "\xC0\xAF"},
                      {"E0 overlong", "\xE0\x80\x80"},
                      {"surrogate", "\xED\xA0\x80"},
                      {"F0 overlong", "\xF0\x80\x80\x80"},
                      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
                      {"F5", "\xF5\x80\x80\x80"},
                      {"cut three", "\xE4\xB8"},
                      {"cut four", "\xF0\x9F\x98"},
                      {"FF", "\xFF"},
                      {"two then ascii",
                       "\xC3"
                       "A"}};
  for (Path p : paths()) {
    int t = 0;
    for (const std::u16string& text : texts()) {
      const std::string good = utf8_of(text);
      for (const Case& c : bad) {
        for (size_t at = 0; at < 120; at += 7) {
          // Cut at a character boundary so the good part before it is whole.
          size_t cut = std::min(at, good.size());
          while (cut > 0 && (static_cast<uint8_t>(good[cut]) & 0xC0) == 0x80) --cut;
          // What follows the bad bytes starts with a lead byte, so the cut sequences are not
          // completed by accident.
          const std::string bytes = good.substr(0, cut) + c.bytes + good.substr(cut);
          std::vector<char16_t> room(bytes.size());
          const Progress done = utf8_to_utf16(p, bytes.data(), bytes.size(), room.data());
          const std::string row = std::string(name(p)) + " " + c.name + " text " +
                                  std::to_string(t) + " at " + std::to_string(cut);
          // Only an upper bound: a path may stop earlier, and check_decode then verifies what it
          // did consume.
          ASSERT_LE(done.read, cut) << row;
          check_decode(p, bytes, false, row);
        }
      }
      ++t;
    }
  }
}

TEST(SimdUtf8, EncodesUnitsOneByOneOnEveryPath) {
  std::vector<std::u16string> all = texts();
  // Holds a proper pair, then lone halves of both kinds; unit by unit, each of these counts three
  // bytes.
  all.push_back(std::u16string(u"\xD800\xDC00\xDC00\xD800 lone \xDBFF") + u"\u4E2D\u4E2D\u4E2D");
  std::u16string three(70, u'\xD83D');  // surrogates alone, three bytes each
  all.push_back(three);
  for (Path p : paths()) {
    for (const std::u16string& text : all) {
      for (size_t len = 0; len <= text.size(); len += len < 80 ? 1 : 29) {
        const std::u16string_view piece = std::u16string_view(text).substr(0, len);
        const std::string expected = unit_utf8_of(piece);
        const std::string row = std::string(name(p)) + " len " + std::to_string(len);
        ASSERT_EQ(unit_utf8_size(p, piece.data(), piece.size()), expected.size()) << row;
        // The text after the zero would show up in the counts if a path measured past it. The zero
        // itself is not counted.
        const std::u16string cut = std::u16string(piece) + u'\0' + text;
        const Progress to_zero = unit_utf8_size_to_zero(p, cut.data(), cut.size());
        ASSERT_EQ(to_zero.read, piece.size()) << row;
        ASSERT_EQ(to_zero.written, expected.size()) << row;
        // units_to_utf8 is given no room, so the buffer has exactly the expected size and the
        // returned pointer must be its end.
        std::string out(expected.size(), '\0');
        char* end = units_to_utf8(p, piece.data(), piece.size(), out.data());
        ASSERT_EQ(end, out.data() + out.size()) << row;
        ASSERT_EQ(out, expected) << row;
      }
    }
  }
}

// Proper UTF-8 up to the first unpaired surrogate, and never a character cut by the room.
TEST(SimdUtf8, EncodesCharactersUpToAnUnpairedSurrogateOrTheRoom) {
  for (Path p : paths()) {
    int t = 0;
    for (const std::u16string& text : texts()) {
      const std::string whole = utf8_of(text);
      // The last position, text.size(), inserts nothing, so there the whole text must be consumed.
      for (size_t lone : {size_t{0}, size_t{5}, size_t{17}, size_t{40}, text.size()}) {
        std::u16string units = text;
        if (lone < units.size()) {
          // Inserting before a low half would strand the high half in front of it, and encoding
          // would stop one unit earlier than expected.
          if (surrogate(units[lone]) && units[lone] >= 0xDC00) ++lone;  // keep pairs whole
          units.insert(lone, 1, u'\xDC00');
        }
        const size_t stop = std::min(lone, text.size());
        const std::string expected = utf8_of(std::u16string_view(units).substr(0, stop));
        // Ample room, so that only the lone surrogate can end the conversion early.
        std::string out(whole.size() + 64, '\0');
        const Progress done = utf16_to_utf8(p, units.data(), units.size(), out.data(), out.size());
        const std::string row =
            std::string(name(p)) + " text " + std::to_string(t) + " lone " + std::to_string(lone);
        ASSERT_EQ(done.read, stop) << row;
        ASSERT_EQ(out.substr(0, done.written), expected) << row;
      }
      // Each text has at least 300 units and so at least 300 bytes; none fits in these rooms.
      for (size_t room = 0; room < 200; room += 13) {
        std::string out(room, '\0');
        const Progress done = utf16_to_utf8(p, text.data(), text.size(), out.data(), room);
        const std::string row =
            std::string(name(p)) + " text " + std::to_string(t) + " room " + std::to_string(room);
        ASSERT_EQ(out.substr(0, done.written), utf8_of(text.substr(0, done.read))) << row;
        if (done.read < text.size()) {
          const size_t next = surrogate(text[done.read]) ? 2 : 1;
          // With 13 bytes of room and three-byte characters, four fit in 12 bytes and a fifth
          // would need 15, so stopping there is right; stopping after three would fail, as 9 + 3
          // is not above 13.
          ASSERT_GT(done.written + utf8_of(text.substr(done.read, next)).size(), room)
              << row << ": stopped before a character that fits";
        }
      }
      ++t;
    }
  }
}

// The ctest runs with CORVANE_SIMD=sse2 must reach the baseline.
TEST(SimdUtf8, TheEnvironmentForcesTheBaseline) {
  const char* forced = std::getenv("CORVANE_SIMD");
  if (forced != nullptr && std::strcmp(forced, "sse2") == 0) {
    EXPECT_EQ(path(), Path::kSse2);
  } else {
    // With the variable unset or holding another value, the test expects AVX2 wherever it is
    // available.
    EXPECT_EQ(path(), available(Path::kAvx2) ? Path::kAvx2 : Path::kSse2);
  }
}

}  // namespace
}  // namespace corvane::simd
