#include "tools/textdiff/corpus.h"

#include <cstring>
#include <random>
#include <stdexcept>

namespace corvane::textdiff {
namespace {

// The random source. Values are taken with a plain modulo rather than a standard
// distribution, whose results differ between standard libraries; the corpus is made by
// one build only, but the same seed should give the same corpus everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
  uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
  bool one_in(uint32_t n) { return below(n) == 0; }

 private:
  std::mt19937_64 engine_;
};

std::string utf8_form(uint32_t value, int length) {
  static constexpr uint8_t kLeadMark[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  std::string out(static_cast<size_t>(length), '\0');
  for (int i = length - 1; i > 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<char>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  out[0] = static_cast<char>(length == 1 ? value : (kLeadMark[length] | value));
  return out;
}

int shortest_length(uint32_t value) {
  return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
}

uint32_t random_scalar(Random& r) {
  switch (r.below(4)) {
    case 0:
      return r.between(0x20, 0x7E);
    case 1:
      return r.between(0x80, 0x7FF);
    case 2: {
      const uint32_t v = r.between(0x800, 0xFFFF - 0x800);
      return v >= 0xD800 ? v + 0x800 : v;  // no surrogates
    }
    default:
      return r.between(0x10000, 0x10FFFF);
  }
}

// One piece of adversarial UTF-8: well formed, cut short, overlong, an encoded surrogate,
// beyond U+10FFFF, stray continuation bytes, bytes that never lead, or any byte.
std::string utf8_fragment(Random& r) {
  switch (r.below(9)) {
    case 0:
      return std::string(1, static_cast<char>(r.between(0x20, 0x7E)));
    case 1: {
      const uint32_t v = random_scalar(r);
      return utf8_form(v, shortest_length(v));
    }
    case 2: {  // truncated
      const uint32_t v = r.between(0x80, 0x10FFFF);
      std::string form = utf8_form(v, shortest_length(v));
      return form.substr(0, r.between(1, static_cast<uint32_t>(form.size()) - 1));
    }
    case 3: {  // overlong
      const int length = static_cast<int>(r.between(2, 4));
      const uint32_t limit = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      return utf8_form(r.below(limit), length);
    }
    case 4:
      return utf8_form(r.between(0xD800, 0xDFFF), 3);  // surrogate
    case 5: {  // beyond U+10FFFF, in the four-, five- and six-byte forms
      const int length = static_cast<int>(r.between(4, 6));
      const uint32_t top = length == 4 ? 0x1FFFFF : length == 5 ? 0x3FFFFFF : 0x7FFFFFFF;
      return utf8_form(r.between(0x110000, top), length);
    }
    case 6:
      return std::string(r.between(1, 3), static_cast<char>(r.between(0x80, 0xBF)));
    case 7: {
      static constexpr uint8_t kNeverLead[] = {0xC0, 0xC1, 0xF5, 0xF6, 0xF7, 0xF8,
                                               0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
      return std::string(1, static_cast<char>(kNeverLead[r.below(sizeof kNeverLead)]));
    }
    default:
      return std::string(1, static_cast<char>(r.between(0x01, 0xFF)));
  }
}

// Code page 936 text: ASCII, double-byte characters (lead 81..FE, trail 40..FE but 7F), the
// single bytes 80 and FF, and sometimes a lead byte with a trail it cannot take or none.
std::string gbk_fragment(Random& r) {
  switch (r.below(6)) {
    case 0:
      return std::string(1, static_cast<char>(r.between(0x20, 0x7E)));
    case 1:
      return std::string(1, r.one_in(2) ? '\x80' : '\xFF');
    case 2:
      return std::string{static_cast<char>(r.between(0x81, 0xFE)),
                         static_cast<char>(r.between(0x01, 0x3F))};
    case 3:
      return std::string(1, static_cast<char>(r.between(0x81, 0xFE)));
    default: {
      uint32_t trail = r.between(0x40, 0xFD);
      if (trail >= 0x7F) ++trail;
      return std::string{static_cast<char>(r.between(0x81, 0xFE)), static_cast<char>(trail)};
    }
  }
}

// UTF-16 a host may hand over: a unit from one of the ranges (ASCII, Latin-1, look-alikes
// code page 1252 maps best-fit, Greek and Cyrillic, CJK, full-width forms, private use,
// U+FFFD and the noncharacters, unpaired high and low surrogates, any unit), a character
// code page 1252 has above 0xFF, or a surrogate pair, proper or reversed.
std::u16string text_fragment(Random& r) {
  struct Range {
    uint32_t lo, hi;
  };
  static constexpr Range kRanges[] = {
      {0x0020, 0x007E}, {0x0080, 0x00FF}, {0x0100, 0x024F}, {0x0370, 0x04FF},
      {0x4E00, 0x9FA5}, {0xFF01, 0xFF5E}, {0xE000, 0xF8FF}, {0xFFFD, 0xFFFF},
      {0xD800, 0xDBFF}, {0xDC00, 0xDFFF}, {0x0001, 0xFFFF},
  };
  static constexpr char16_t k1252Specials[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D,
                                               0x2018, 0x201C, 0x2022, 0x2013, 0x2122, 0x0178};
  auto from = [&r](const Range& range) {
    return static_cast<char16_t>(r.between(range.lo, range.hi));
  };
  constexpr uint32_t kRangeCount = sizeof kRanges / sizeof kRanges[0];
  const uint32_t pick = r.below(kRangeCount + 3);
  if (pick < kRangeCount) return std::u16string(1, from(kRanges[pick]));
  if (pick == kRangeCount) {
    return std::u16string(1, k1252Specials[r.below(sizeof k1252Specials / sizeof(char16_t))]);
  }
  const char16_t high = from(kRanges[8]), low = from(kRanges[9]);
  return pick == kRangeCount + 1 ? std::u16string{high, low} : std::u16string{low, high};
}

void add_bytes(std::vector<Entry>& corpus, const char* label, std::string bytes) {
  corpus.push_back({label, false, std::move(bytes), {}});
}

void add_text(std::vector<Entry>& corpus, const char* label, std::u16string text) {
  corpus.push_back({label, true, {}, std::move(text)});
}

void add_exhaustive_bytes(std::vector<Entry>& corpus) {
  for (uint32_t a = 0x01; a <= 0xFF; ++a) add_bytes(corpus, "byte", std::string(1, char(a)));
  // Every lead-and-trail pair of code page 936, and with it every two-byte UTF-8 form.
  for (uint32_t a = 0x80; a <= 0xFF; ++a) {
    for (uint32_t b = 0x01; b <= 0xFF; ++b) add_bytes(corpus, "byte-pair", {char(a), char(b)});
  }
  // Every lead of a longer UTF-8 form with every first continuation byte, then a byte that
  // continues it, ends it or starts another sequence.
  static constexpr uint8_t kThird[] = {0x41, 0x80, 0xBF, 0xC2, 0xE4};
  for (uint32_t a = 0xE0; a <= 0xF4; ++a) {
    for (uint32_t b = 0x80; b <= 0xBF; ++b) {
      for (uint8_t c : kThird) add_bytes(corpus, "utf8-three", {char(a), char(b), char(c)});
    }
  }
  static constexpr uint8_t kLater[] = {0x80, 0xBF};
  static constexpr uint8_t kFourth[] = {0x80, 0xBF, 0x41};
  for (uint32_t a = 0xF0; a <= 0xF4; ++a) {
    for (uint32_t b = 0x80; b <= 0xBF; ++b) {
      for (uint8_t c : kLater) {
        for (uint8_t d : kFourth)
          add_bytes(corpus, "utf8-four", {char(a), char(b), char(c), char(d)});
      }
    }
  }
}

void add_exhaustive_text(std::vector<Entry>& corpus) {
  for (uint32_t u = 0x0001; u <= 0xFFFF; ++u) add_text(corpus, "unit", {char16_t(u)});
  for (uint32_t hi = 0xD800; hi <= 0xDBFF; hi += 0x11) {
    add_text(corpus, "pair", {char16_t(hi), char16_t(0xDC00 + (hi & 0x3FF))});
  }
}

// Rows chosen by hand: the cases the helpers' own tests name, and what a C string or a
// 512-byte buffer makes special.
void add_adversarial(std::vector<Entry>& corpus) {
  const char* const bytes[] = {
      "\xC0\x80",
      "\xE0\x80\x80",
      "\xF0\x80\x80\x80",
      "\xED\xA0\xBD\xED\xB8\x80",
      "\xF4\x90\x80\x80",
      "\xF7\xBF\xBF\xBF",
      "\xF8\x88\x80\x80\x80",
      "\xFC\x84\x80\x80\x80\x80",
      "a\xE4",
      "a\xE4\x41",
      "a\xF0\x9F\x41",
      "\xE4\xB8\xE4\xB8\xAD",
      "\xE4\xB8\xAD",
      "A\xE4",
      "\xEF\xBB\xBF"
      "bom",
      "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
  };
  for (const char* b : bytes) add_bytes(corpus, "adversarial", b);
  // After a zero byte a C string has ended, but a counted string goes on.
  add_bytes(corpus, "embedded-zero", std::string("a\0b", 3));
  add_bytes(corpus, "embedded-zero", std::string("\xE4\xB8\xAD\0\xE4\xB8\xAD", 7));
  add_bytes(corpus, "embedded-zero", std::string("\0abc", 4));
  add_bytes(corpus, "embedded-zero",
            std::string("\xD6\xD0"
                        "a\0\xD6\xD0"
                        "a",
                        7));

  std::u16string latin1;
  for (size_t i = 0; i < 600; ++i) latin1 += static_cast<char16_t>(1 + i % 0xFF);
  for (size_t n : {510, 511, 512, 513, 600}) add_text(corpus, "length", latin1.substr(0, n));
  add_text(corpus, "length", latin1.substr(0, 510) + u"\u4E2D");
  add_text(corpus, "length", latin1.substr(0, 511) + u'\0' + u"more");
  add_text(corpus, "length", std::u16string(5000, u'\u00E9'));
  add_text(corpus, "length", std::u16string(255, u'\u4E2D'));
  add_text(corpus, "length", std::u16string(256, u'\u4E2D'));
  add_text(corpus, "embedded-zero", std::u16string(u"ab\0\u4E2D", 4));
  add_text(corpus, "embedded-zero", std::u16string(u"\0abc", 4));
  add_text(corpus, "adversarial", u"C:\\\u6570\u636E\\\u4E2D");
}

template <class Fragment>
auto soup(Random& r, Fragment fragment, uint32_t max_fragments) {
  decltype(fragment(r)) out;
  for (uint32_t n = r.between(1, max_fragments); n > 0; --n) out += fragment(r);
  return out;
}

void add_random(std::vector<Entry>& corpus, uint64_t seed, size_t count) {
  Random r(seed);
  for (size_t i = 0; i < count; ++i) add_bytes(corpus, "utf8-soup", soup(r, utf8_fragment, 12));
  for (size_t i = 0; i < count; ++i) {
    add_bytes(corpus, "utf8-valid",
              soup(
                  r,
                  [](Random& g) {
                    const uint32_t v = random_scalar(g);
                    return utf8_form(v, shortest_length(v));
                  },
                  16));
  }
  for (size_t i = 0; i < count; ++i) {
    add_bytes(
        corpus, "raw",
        soup(
            r, [](Random& g) { return std::string(1, static_cast<char>(g.between(0x01, 0xFF))); },
            24));
  }
  for (size_t i = 0; i < count; ++i) add_bytes(corpus, "cp936-text", soup(r, gbk_fragment, 16));
  for (size_t i = 0; i < count; ++i) {
    add_bytes(
        corpus, "cp1252-text",
        soup(
            r, [](Random& g) { return std::string(1, static_cast<char>(g.between(0x20, 0xFF))); },
            24));
  }
  for (size_t i = 0; i < count; ++i) add_text(corpus, "utf16-soup", soup(r, text_fragment, 12));
  // The same fragments after runs of ASCII of up to 40 characters, long enough to be taken
  // many at a time, so that fragments meet such runs at every offset.
  const auto after_ascii = [](auto fragment) {
    return [fragment](Random& g) {
      decltype(fragment(g)) out;
      for (uint32_t n = g.below(41); n > 0; --n) out += static_cast<char>(g.between(0x20, 0x7E));
      return out + fragment(g);
    };
  };
  for (size_t i = 0; i < count; ++i) {
    add_bytes(corpus, "utf8-ascii-runs", soup(r, after_ascii(utf8_fragment), 8));
  }
  for (size_t i = 0; i < count; ++i) {
    add_bytes(corpus, "cp936-ascii-runs", soup(r, after_ascii(gbk_fragment), 8));
  }
  for (size_t i = 0; i < count; ++i) {
    add_text(corpus, "utf16-ascii-runs", soup(r, after_ascii(text_fragment), 8));
  }
}

const char kHexDigits[] = "0123456789ABCDEF";

uint32_t hex_value(const std::string& line, size_t at, size_t digits) {
  uint32_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char* d = std::strchr(kHexDigits, line[at + i]);
    if (d == nullptr || *d == '\0') throw std::runtime_error("corpus: bad hex in: " + line);
    v = v << 4 | static_cast<uint32_t>(d - kHexDigits);
  }
  return v;
}

Entry parse_line(const std::string& line) {
  const size_t space1 = line.find(' '), space2 = line.find(' ', space1 + 1);
  if (line.size() < 5 || (line[0] != 'b' && line[0] != 'u') || space1 != 1 ||
      space2 == std::string::npos) {
    throw std::runtime_error("corpus: malformed line: " + line);
  }
  Entry e{line.substr(2, space2 - 2), line[0] == 'u', {}, {}};
  const size_t at = space2 + 1, digits = e.is_text ? 4 : 2;
  if (line.compare(at, std::string::npos, "-") == 0) return e;
  if ((line.size() - at) % digits != 0) throw std::runtime_error("corpus: odd hex in: " + line);
  for (size_t i = at; i < line.size(); i += digits) {
    const uint32_t v = hex_value(line, i, digits);
    if (e.is_text) e.text += static_cast<char16_t>(v);
    if (!e.is_text) e.bytes += static_cast<char>(v);
  }
  return e;
}

}  // namespace

std::vector<Entry> make_corpus(uint64_t seed, size_t random_count) {
  std::vector<Entry> corpus;
  add_exhaustive_bytes(corpus);
  add_exhaustive_text(corpus);
  add_adversarial(corpus);
  add_random(corpus, seed, random_count);
  return corpus;
}

void write_corpus(std::FILE* out, const std::vector<Entry>& corpus) {
  for (const Entry& e : corpus) {
    std::string digits = e.is_text ? hex(e.text) : hex(e.bytes);
    std::fprintf(out, "%c %s %s\n", e.is_text ? 'u' : 'b', e.label.c_str(),
                 digits.empty() ? "-" : digits.c_str());
  }
}

std::vector<Entry> read_corpus(std::FILE* in) {
  std::vector<Entry> corpus;
  std::string line;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    corpus.push_back(parse_line(line));
    line.clear();
  }
  if (!line.empty()) corpus.push_back(parse_line(line));
  return corpus;
}

std::string hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0xF];
  }
  return out;
}

std::string hex(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 4);
  for (char16_t u : units) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(u >> shift) & 0xF];
  }
  return out;
}

}  // namespace corvane::textdiff
