// Windows ANSI code pages (1252, 936, ...) for the builds that have no Windows to ask. A page
// is built once per process from the C library's iconv and then corrected, from a table
// recorded from Windows' own conversions (code_page_corrections.inc), wherever Windows maps
// differently: its best-fit look-alikes (U+0100 to 'A' in 1252), the bytes iconv leaves
// undefined, the default character. A built page is immutable, lives until the process
// ends, and may be used from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/platform/output_buffer.h"

namespace corvane::platform {

class AnsiCodePage {
 public:
  // The corrected page, built on first use; null when iconv cannot convert it.
  static const AnsiCodePage* find(uint32_t code_page);
  // The page as iconv alone converts it, without Windows' corrections (for the generator of
  // the corrections and for tests).
  static std::unique_ptr<AnsiCodePage> from_iconv(uint32_t code_page);

  uint32_t number() const { return number_; }
  bool is_lead_byte(uint8_t b) const { return lead_[b]; }
  char16_t decode_byte(uint8_t b) const { return single_[b]; }
  char16_t decode_pair(uint8_t lead, uint8_t trail) const;
  // One byte (0x00..0xFF) or a lead and a trail byte (lead << 8 | trail).
  uint16_t encode(char16_t unit) const { return encode_[unit]; }

  // MultiByteToWideChar and WideCharToMultiByte with flags 0 and no default character.
  void decode(const char* src, size_t len, OutputBuffer<char16_t>& out) const;
  void encode(const char16_t* src, size_t len, OutputBuffer<char>& out) const;

 private:
  class Iconv;

  explicit AnsiCodePage(uint32_t number);
  void read_bytes(Iconv& decoder);
  void read_pairs(Iconv& decoder);
  void read_units(Iconv& encoder);
  void apply_corrections();
  // Whether bytes 00..7F and units U+0000..U+007F map to each other unchanged, so that runs
  // of them are converted many at a time.
  bool maps_ascii_as_is() const;
  // Whether no byte leads a pair and no unit becomes two bytes.
  bool has_single_bytes_only() const;

  uint32_t number_;
  const AnsiCodePage* next_ = nullptr;  // the list of built pages (see find)
  bool lead_[256] = {};
  char16_t single_[256] = {};
  std::vector<char16_t> pairs_;   // lead << 8 | trail, for double-byte pages only
  std::vector<uint16_t> encode_;  // by UTF-16 unit
  bool ascii_as_is_ = false;      // maps_ascii_as_is(), once the page is built
  bool single_byte_ = false;      // has_single_bytes_only(), once the page is built
};

}  // namespace corvane::platform
