// Writes code_page_corrections.inc: every mapping where Windows converts a code page
// differently from the C library's iconv, taken from dumps of the real calls that
// winprobe.exe makes ("dump CP"). With --check it verifies instead that the corrected pages
// the library builds give, for every byte, byte pair and UTF-16 unit, exactly what the dump
// says Windows gives. run_probe.sh runs both. Linux only: it links the platform's own
// iconv-based pages.
//
//   make_code_page_corrections CP DUMP [CP DUMP ...] > ../code_page_corrections.inc
//   make_code_page_corrections --check CP DUMP [CP DUMP ...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/platform/ansi_code_page.h"

namespace cp = corvane::platform;

namespace {

struct Dump {
  std::map<unsigned, std::vector<char16_t>> decode;  // byte, or lead << 8 | trail
  std::map<unsigned, unsigned> encode;               // unit -> byte or lead << 8 | trail
  bool lead[256] = {};
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "make_code_page_corrections: " << what << "\n";
  std::exit(1);
}

Dump read_dump(const char* path) {
  std::ifstream in(path);
  if (!in) fail(std::string("cannot read ") + path);
  Dump dump;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string kind, key, value;
    words >> kind >> key;
    if (kind == "D") {
      unsigned k = std::stoul(key, nullptr, 16);
      if (key.size() == 4) dump.lead[k >> 8] = true;
      std::vector<char16_t>& units = dump.decode[k];
      while (words >> value) units.push_back(static_cast<char16_t>(std::stoul(value, nullptr, 16)));
    } else if (kind == "E") {
      if (!(words >> value) || (value.size() != 2 && value.size() != 4)) fail("bad line: " + line);
      dump.encode[std::stoul(key, nullptr, 16)] = std::stoul(value, nullptr, 16);
    }
  }
  if (dump.decode.size() < 256 || dump.encode.size() != 0x10000) fail("incomplete dump");
  return dump;
}

// What the page's own decoder gives for these bytes.
std::vector<char16_t> decode_with(const cp::AnsiCodePage& page, unsigned key) {
  char bytes[2] = {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)};
  const bool pair = key > 0xFF;
  char16_t out[4];
  cp::OutputBuffer<char16_t> buffer(out, 4);
  page.decode(pair ? bytes : bytes + 1, pair ? 2 : 1, buffer);
  return std::vector<char16_t>(out, out + buffer.result());
}

using Corrections = std::vector<std::pair<unsigned, unsigned>>;

void collect(unsigned code_page, const Dump& dump, Corrections& decode, Corrections& encode) {
  std::unique_ptr<cp::AnsiCodePage> page = cp::AnsiCodePage::from_iconv(code_page);
  if (!page) fail("iconv cannot convert code page " + std::to_string(code_page));
  for (unsigned b = 0; b < 256; ++b) {
    if (page->is_lead_byte(static_cast<uint8_t>(b)) != dump.lead[b]) {
      fail("iconv and Windows disagree on lead byte " + std::to_string(b));
    }
  }
  for (const auto& [key, units] : dump.decode) {
    if ((key & 0xFF) == 0 && key > 0xFF) continue;  // a zero trail: checked by --check
    if (units.size() != 1) fail("a byte sequence that is not one unit: " + std::to_string(key));
    char16_t mine = key > 0xFF ? page->decode_pair(static_cast<uint8_t>(key >> 8),
                                                   static_cast<uint8_t>(key & 0xFF))
                               : page->decode_byte(static_cast<uint8_t>(key));
    if (mine != units[0]) decode.emplace_back(key, units[0]);
  }
  for (const auto& [unit, bytes] : dump.encode) {
    if (page->encode(static_cast<char16_t>(unit)) != bytes) encode.emplace_back(unit, bytes);
  }
}

void print_table(const char* name, unsigned code_page, const Corrections& table) {
  if (table.empty()) return;
  std::printf("inline constexpr Correction k%s%u[] = {\n", name, code_page);
  for (size_t i = 0; i < table.size(); ++i) {
    std::printf("%s{0x%04X, 0x%04X},", i % 5 == 0 ? "    " : " ", table[i].first, table[i].second);
    if (i % 5 == 4 || i + 1 == table.size()) std::printf("\n");
  }
  std::printf("};\n");
}

void generate(const std::vector<std::pair<unsigned, Dump>>& pages) {
  std::printf(
      "// Windows' conversions where they differ from iconv's, with flags 0 and no default\n"
      "// character: best-fit look-alikes, bytes iconv leaves undefined, '?' for the rest.\n"
      "// Recorded from MultiByteToWideChar and WideCharToMultiByte by\n"
      "// probe/make_code_page_corrections.cc (see probe/run_probe.sh); regenerate, do not edit.\n"
      "// clang-format off\n");
  std::string rows;
  for (const auto& [code_page, dump] : pages) {
    Corrections decode, encode;
    collect(code_page, dump, decode, encode);
    print_table("Decode", code_page, decode);
    print_table("Encode", code_page, encode);
    auto ref = [&](const char* name, const Corrections& t) {
      std::string n = std::string("k") + name + std::to_string(code_page);
      return t.empty() ? std::string("nullptr, 0") : n + ", std::size(" + n + ")";
    };
    rows += "    {" + std::to_string(code_page) + ", " + ref("Decode", decode) + ", " +
            ref("Encode", encode) + "},\n";
  }
  std::printf("inline constexpr CodePageCorrections kCodePageCorrections[] = {\n%s};\n",
              rows.c_str());
  std::printf("// clang-format on\n");
}

int check(const std::vector<std::pair<unsigned, Dump>>& pages) {
  int wrong = 0;
  for (const auto& [code_page, dump] : pages) {
    const cp::AnsiCodePage* page = cp::AnsiCodePage::find(code_page);
    if (!page) fail("no page " + std::to_string(code_page));
    for (const auto& [key, units] : dump.decode) {
      if (decode_with(*page, key) != units) {
        std::fprintf(stderr, "%u: decoding %04X differs\n", code_page, key);
        ++wrong;
      }
    }
    for (const auto& [unit, bytes] : dump.encode) {
      if (page->encode(static_cast<char16_t>(unit)) != bytes) {
        std::fprintf(stderr, "%u: encoding U+%04X differs\n", code_page, unit);
        ++wrong;
      }
    }
    std::fprintf(stderr, "code page %u: %s\n", code_page, wrong ? "DIFFERS" : "matches Windows");
  }
  return wrong ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool checking = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  if (checking) ++first;
  if ((argc - first) < 2 || (argc - first) % 2 != 0) fail("usage: [--check] CP DUMP [CP DUMP ...]");
  std::vector<std::pair<unsigned, Dump>> pages;
  for (int i = first; i + 1 < argc; i += 2) {
    pages.emplace_back(static_cast<unsigned>(std::stoul(argv[i])), read_dump(argv[i + 1]));
  }
  if (checking) return check(pages);
  generate(pages);
  return 0;
}
