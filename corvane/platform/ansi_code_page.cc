#include "corvane/platform/ansi_code_page.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <string>

#include "corvane/platform/unit_runs.h"

namespace corvane::platform {
namespace {

// One mapping Windows makes differently from iconv: for decoding, `from` is a byte or a
// lead and trail byte (lead << 8 | trail); for encoding, a UTF-16 unit, and `to` the bytes.
struct Correction {
  uint16_t from;
  uint16_t to;
};

struct CodePageCorrections {
  uint32_t code_page;
  const Correction* decode;
  size_t decode_count;
  const Correction* encode;
  size_t encode_count;
};

#include "corvane/platform/code_page_corrections.inc"

// What Windows gives for a character or byte sequence a page has no mapping for, with
// flags 0 and no default character given: '?' in both directions for 1252 and 936.
constexpr char16_t kDefaultUnit = u'?';
constexpr uint16_t kDefaultByte = '?';

std::string iconv_name(uint32_t code_page) { return "CP" + std::to_string(code_page); }

// Reads one UTF-16LE unit of iconv's output, if the output is exactly one unit.
bool single_unit(long written, const char* out, char16_t& unit) {
  if (written != 2) return false;
  unit = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
  return true;
}

}  // namespace

class AnsiCodePage::Iconv {
 public:
  Iconv(const char* to, const std::string& from) : cd_(iconv_open(to, from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in` from a fresh state. Returns the bytes written, or -1 with errno
  // telling why (EINVAL: the input ends inside a character).
  long convert(const char* in, size_t in_len, char* out, size_t out_cap) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t dst_left = out_cap;
    if (iconv(cd_, &src, &in_len, &dst, &dst_left) == static_cast<size_t>(-1)) return -1;
    return static_cast<long>(out_cap - dst_left);
  }

 private:
  iconv_t cd_;
};

AnsiCodePage::AnsiCodePage(uint32_t number) : number_(number), encode_(0x10000, kDefaultByte) {}

char16_t AnsiCodePage::decode_pair(uint8_t lead, uint8_t trail) const {
  return pairs_.empty() ? kDefaultUnit : pairs_[lead << 8 | trail];
}

std::unique_ptr<AnsiCodePage> AnsiCodePage::from_iconv(uint32_t code_page) {
  Iconv decoder("UTF-16LE", iconv_name(code_page));
  Iconv encoder(iconv_name(code_page).c_str(), "UTF-16LE");
  if (!decoder.ok() || !encoder.ok()) return nullptr;
  std::unique_ptr<AnsiCodePage> page(new AnsiCodePage(code_page));
  page->read_bytes(decoder);
  page->read_pairs(decoder);
  page->read_units(encoder);
  return page;
}

// A byte iconv finds incomplete on its own is a lead byte.
void AnsiCodePage::read_bytes(Iconv& decoder) {
  char out[8];
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    const long n = decoder.convert(&in, 1, out, sizeof out);
    lead_[b] = n < 0 && errno == EINVAL;
    if (!single_unit(n, out, single_[b])) single_[b] = kDefaultUnit;
  }
}

void AnsiCodePage::read_pairs(Iconv& decoder) {
  char out[8];
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!lead_[lead]) continue;
    if (pairs_.empty()) pairs_.assign(0x10000, kDefaultUnit);
    for (unsigned trail = 1; trail < 256; ++trail) {
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const long n = decoder.convert(in, 2, out, sizeof out);
      char16_t unit;
      if (single_unit(n, out, unit)) pairs_[lead << 8 | trail] = unit;
    }
  }
}

void AnsiCodePage::read_units(Iconv& encoder) {
  char out[8];
  for (unsigned u = 0; u < 0x10000; ++u) {
    const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    const long n = encoder.convert(in, 2, out, sizeof out);
    const auto first = static_cast<uint8_t>(out[0]);
    if (n == 1) encode_[u] = first;
    if (n == 2 && lead_[first]) {
      encode_[u] = static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(out[1]));
    }
  }
}

bool AnsiCodePage::maps_ascii_as_is() const {
  for (unsigned b = 0; b < 0x80; ++b) {
    if (lead_[b] || single_[b] != b || encode_[b] != b) return false;
  }
  return true;
}

bool AnsiCodePage::has_single_bytes_only() const {
  if (!pairs_.empty()) return false;
  for (uint16_t bytes : encode_) {
    if (bytes > 0xFF) return false;
  }
  return true;
}

void AnsiCodePage::apply_corrections() {
  for (const CodePageCorrections& page : kCodePageCorrections) {
    if (page.code_page != number_) continue;
    for (size_t i = 0; i < page.decode_count; ++i) {
      const Correction& c = page.decode[i];
      if (c.from < 0x100) {
        single_[c.from] = c.to;
      } else if (!pairs_.empty()) {
        pairs_[c.from] = c.to;
      }
    }
    for (size_t i = 0; i < page.encode_count; ++i) encode_[page.encode[i].from] = page.encode[i].to;
  }
}

const AnsiCodePage* AnsiCodePage::find(uint32_t code_page) {
  // Conversions look pages up without a lock: a page is pushed once onto the front of this
  // list, fully built, and never moves or dies. Only building a page takes the mutex.
  static std::atomic<const AnsiCodePage*> pages{nullptr};
  static std::mutex build_mutex;

  auto lookup = [&](const AnsiCodePage* page) {
    while (page != nullptr && page->number_ != code_page) page = page->next_;
    return page;
  };
  if (const AnsiCodePage* page = lookup(pages.load(std::memory_order_acquire))) return page;
  std::lock_guard<std::mutex> lock(build_mutex);
  const AnsiCodePage* head = pages.load(std::memory_order_relaxed);
  if (const AnsiCodePage* page = lookup(head)) return page;
  std::unique_ptr<AnsiCodePage> built = from_iconv(code_page);
  if (built == nullptr) return nullptr;
  built->apply_corrections();
  built->ascii_as_is_ = built->maps_ascii_as_is();
  built->single_byte_ = built->has_single_bytes_only();
  built->next_ = head;
  pages.store(built.get(), std::memory_order_release);
  return built.release();
}

// Where the whole text surely fits (one unit per byte at most, two bytes per unit), it is
// written straight into the destination; otherwise unit by unit, so that a destination too
// small receives what fits.
void AnsiCodePage::decode(const char* src, size_t len, OutputBuffer<char16_t>& out) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(src);
  if (char16_t* dst = out.room_for(len)) {
    if (single_byte_) {
      // A single-byte page: one unit a byte, straight from the table, without a branch.
      for (size_t i = 0; i < len; ++i) dst[i] = single_[bytes[i]];
      out.advance(len);
      return;
    }
    char16_t* const start = dst;
    for (size_t i = 0; i < len; ++i) {
      if (ascii_as_is_) {
        const size_t ascii = ascii_prefix(src + i, len - i);
        widen_zero_extended(src + i, ascii, dst);
        i += ascii;
        dst += ascii;
        if (i == len) break;
      }
      const uint8_t b = bytes[i];
      *dst++ =
          lead_[b] && i + 1 < len && bytes[i + 1] != 0 ? decode_pair(b, bytes[++i]) : single_[b];
    }
    out.advance(static_cast<size_t>(dst - start));
    return;
  }
  for (size_t i = 0; i < len; ++i) {
    uint8_t b = bytes[i];
    // A zero byte is never taken as a trail byte: the lead byte before it stands alone.
    if (lead_[b] && i + 1 < len && bytes[i + 1] != 0) {
      out.put(decode_pair(b, bytes[++i]));
    } else {
      out.put(single_[b]);
    }
  }
}

void AnsiCodePage::encode(const char16_t* src, size_t len, OutputBuffer<char>& out) const {
  if (char* dst = out.room_for(2 * len)) {
    if (single_byte_) {
      // A single-byte page encodes every unit as one byte.
      for (size_t i = 0; i < len; ++i) dst[i] = static_cast<char>(encode_[src[i]]);
      out.advance(len);
      return;
    }
    char* const start = dst;
    for (size_t i = 0; i < len; ++i) {
      if (ascii_as_is_) {
        const size_t ascii = narrow_ascii_prefix(src + i, len - i, dst);
        i += ascii;
        dst += ascii;
        if (i == len) break;
      }
      const uint16_t bytes = encode_[src[i]];
      if (bytes > 0xFF) *dst++ = static_cast<char>(bytes >> 8);
      *dst++ = static_cast<char>(bytes & 0xFF);
    }
    out.advance(static_cast<size_t>(dst - start));
    return;
  }
  for (size_t i = 0; i < len; ++i) {
    uint16_t bytes = encode_[src[i]];
    if (bytes > 0xFF) {
      const char pair[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
      out.put(pair, 2);
    } else {
      out.put(static_cast<char>(bytes));
    }
  }
}

}  // namespace corvane::platform
