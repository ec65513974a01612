#include "corvane/platform/ansi_code_page.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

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

class Iconv {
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

std::string iconv_name(uint32_t code_page) { return "CP" + std::to_string(code_page); }

// Reads one UTF-16LE unit of iconv's output, if the output is exactly one unit.
bool single_unit(long written, const char* out, char16_t& unit) {
  if (written != 2) return false;
  unit = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
  return true;
}

}  // namespace

AnsiCodePage::AnsiCodePage(uint32_t number) : number_(number), encode_(0x10000, kDefaultByte) {}

char16_t AnsiCodePage::decode_pair(uint8_t lead, uint8_t trail) const {
  return pairs_.empty() ? kDefaultUnit : pairs_[lead << 8 | trail];
}

std::unique_ptr<AnsiCodePage> AnsiCodePage::from_iconv(uint32_t code_page) {
  Iconv decoder("UTF-16LE", iconv_name(code_page));
  Iconv encoder(iconv_name(code_page).c_str(), "UTF-16LE");
  if (!decoder.ok() || !encoder.ok()) return nullptr;
  std::unique_ptr<AnsiCodePage> page(new AnsiCodePage(code_page));
  char out[8];
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    long n = decoder.convert(&in, 1, out, sizeof out);
    page->lead_[b] = n < 0 && errno == EINVAL;
    if (!single_unit(n, out, page->single_[b])) page->single_[b] = kDefaultUnit;
  }
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!page->lead_[lead]) continue;
    if (page->pairs_.empty()) page->pairs_.assign(0x10000, kDefaultUnit);
    for (unsigned trail = 1; trail < 256; ++trail) {
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      long n = decoder.convert(in, 2, out, sizeof out);
      char16_t unit;
      if (single_unit(n, out, unit)) page->pairs_[lead << 8 | trail] = unit;
    }
  }
  for (unsigned u = 0; u < 0x10000; ++u) {
    const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    long n = encoder.convert(in, 2, out, sizeof out);
    if (n == 1) page->encode_[u] = static_cast<uint8_t>(out[0]);
    if (n == 2 && page->lead_[static_cast<uint8_t>(out[0])]) {
      page->encode_[u] =
          static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
    }
  }
  return page;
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
  // Conversions look pages up without a lock: a page is published once into the first free
  // slot and never moves or dies. Only building a page takes the mutex.
  static std::array<std::atomic<const AnsiCodePage*>, 16> slots{};
  static std::mutex build_mutex;
  static std::map<uint32_t, std::unique_ptr<const AnsiCodePage>> overflow;

  for (const auto& slot : slots) {
    const AnsiCodePage* page = slot.load(std::memory_order_acquire);
    if (page == nullptr) break;
    if (page->number() == code_page) return page;
  }
  std::lock_guard<std::mutex> lock(build_mutex);
  for (auto& slot : slots) {
    const AnsiCodePage* page = slot.load(std::memory_order_relaxed);
    if (page != nullptr && page->number() == code_page) return page;
    if (page != nullptr) continue;
    std::unique_ptr<AnsiCodePage> built = from_iconv(code_page);
    if (built == nullptr) return nullptr;
    built->apply_corrections();
    page = built.release();
    slot.store(page, std::memory_order_release);
    return page;
  }
  auto it = overflow.find(code_page);
  if (it != overflow.end()) return it->second.get();
  std::unique_ptr<AnsiCodePage> built = from_iconv(code_page);
  if (built == nullptr) return nullptr;
  built->apply_corrections();
  return overflow.emplace(code_page, std::move(built)).first->second.get();
}

void AnsiCodePage::decode(const char* src, size_t len, OutputBuffer<char16_t>& out) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(src);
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
