#include "corvane/platform/locale_text.h"

#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>

#include "corvane/platform/platform.h"

namespace corvane::platform {
namespace {

// Converts one character (one or two UTF-16 units) to the locale's bytes. Returns the
// units read, 0 at the terminating zero, or -1 when the locale cannot represent it. The
// "C" locale and UTF-8 locales, the common ones, are encoded here as the C library
// encodes them; any other goes through the C library's wcrtomb.
class LocaleEncoder {
 public:
  LocaleEncoder() : code_set_(current_code_set()) {}

  // The highest unit that is one byte of the same value: U+00FF in the "C" locale, U+007F in
  // a UTF-8 locale; 0 when the C library decides every character.
  char16_t same_byte_limit() const {
    switch (code_set_) {
      case CodeSet::kAscii:
        return 0xFF;
      case CodeSet::kUtf8:
        return 0x7F;
      case CodeSet::kOther:
        break;
    }
    return 0;
  }

  int next(const char16_t* src, char* bytes, size_t& len) {
    char16_t u = src[0];
    if (u == 0) return 0;
    if (code_set_ == CodeSet::kAscii) {
      if (u > 0xFF) return -1;
      bytes[0] = static_cast<char>(u);
      len = 1;
      return 1;
    }
    int units = 1;
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF && src[1] >= 0xDC00 && src[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[1] - 0xDC00u);
      units = 2;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return -1;
    }
    if (code_set_ == CodeSet::kUtf8) {
      len = put_utf8(cp, bytes);
      return units;
    }
    len = std::wcrtomb(bytes, static_cast<wchar_t>(cp), &state_);
    return len == static_cast<size_t>(-1) ? -1 : units;
  }

 private:
  enum class CodeSet { kAscii, kUtf8, kOther };

  static CodeSet current_code_set() {
    const char* name = nl_langinfo(CODESET);
    if (std::strcmp(name, "ANSI_X3.4-1968") == 0) return CodeSet::kAscii;
    if (std::strcmp(name, "UTF-8") == 0) return CodeSet::kUtf8;
    return CodeSet::kOther;
  }

  // A scalar value (never a surrogate) in UTF-8.
  static size_t put_utf8(char32_t cp, char* bytes) {
    if (cp < 0x80) {
      bytes[0] = static_cast<char>(cp);
      return 1;
    }
    if (cp < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
    }
    if (cp < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }

  CodeSet code_set_;
  std::mbstate_t state_{};
};

// The bytes the whole text needs, without the terminator; -1 when a character fails.
long measure(const char16_t* src) {
  LocaleEncoder encoder;
  char bytes[MB_LEN_MAX];
  long total = 0;
  for (;;) {
    size_t len = 0;
    int units = encoder.next(src, bytes, len);
    if (units == 0) return total;
    if (units < 0) return -1;
    total += static_cast<long>(len);
    src += units;
  }
}

// Copies one character's bytes; the usual one to four without a call of memcpy.
void copy_character(const char* bytes, size_t len, char* dst) {
  switch (len) {
    case 4:
      dst[3] = bytes[3];
      [[fallthrough]];
    case 3:
      dst[2] = bytes[2];
      [[fallthrough]];
    case 2:
      dst[1] = bytes[1];
      [[fallthrough]];
    case 1:
      dst[0] = bytes[0];
      break;
    default:
      std::memcpy(dst, bytes, len);
  }
}

}  // namespace

int portable_wcstombs_s(size_t* converted, char* dst, size_t dst_size, const char16_t* src,
                        size_t max_count) {
  size_t ignored;
  size_t& out = converted != nullptr ? *converted : ignored;
  out = 0;
  if (src == nullptr) return EINVAL;
  if (dst == nullptr && dst_size == 0) {
    long needed = measure(src);
    if (needed < 0) return EILSEQ;
    out = static_cast<size_t>(needed) + 1;
    return 0;
  }
  if (dst == nullptr || dst_size == 0) return EINVAL;
  dst[0] = '\0';
  const bool truncate = max_count == kWcsTruncate;
  // A count below the buffer size is the caller's limit: reaching it completes the text.
  // Otherwise the buffer is the limit, and a text that outgrows it is cut or refused.
  const bool counted = !truncate && max_count < dst_size;
  const size_t room = counted ? max_count : dst_size - 1;
  LocaleEncoder encoder;
  const char16_t same_byte_limit = encoder.same_byte_limit();
  size_t stored = 0;
  for (;;) {
    // A run of characters that are one byte of their own value and simply fit is copied
    // here, and the unit that ends it (the terminator, one above the limit, or one without
    // room) is judged by the steps below as any other.
    while (stored < room && *src != 0 && *src <= same_byte_limit) {
      dst[stored++] = static_cast<char>(*src++);
    }
    char bytes[MB_LEN_MAX];
    size_t len = 0;
    int units = encoder.next(src, bytes, len);
    if (units == 0) break;
    if (units < 0) {
      dst[0] = '\0';
      return EILSEQ;
    }
    if (stored + len > room) {
      if (counted) break;
      if (!truncate) {
        dst[0] = '\0';
        return ERANGE;
      }
      dst[stored] = '\0';
      out = stored + 1;
      return kWcsTruncated;
    }
    copy_character(bytes, len, dst + stored);
    stored += len;
    src += units;
  }
  dst[stored] = '\0';
  out = stored + 1;
  return 0;
}

}  // namespace corvane::platform
