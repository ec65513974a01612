// A Windows program that answers questions about the real text conversion calls, so the
// portable layer can be written against what Windows does rather than against a guess.
// It reads one command a line from standard input and prints one answer a line:
//   m CP FLAGS SRCLEN DSTLEN HEX..   MultiByteToWideChar; SRCLEN -1 appends a zero byte
//   w CP FLAGS SRCLEN DSTLEN HEX..   WideCharToMultiByte (HEX are 4-digit UTF-16 units)
//   wcs MAXCOUNT DSTSIZE HEX..       wcstombs_s under the current C locale; MAXCOUNT t = _TRUNCATE
//   locale NAME                      setlocale(LC_CTYPE, NAME)
//   acp                              GetACP()
//   dump CP                          every single byte, every lead+trail pair and every
//                                    UTF-16 unit through code page CP (see make_ansi_tables.cc)
// DSTLEN 0 is a sizing call; HEX may be empty. Build: see run_probe.sh beside this file.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool g_invalid_parameter = false;

void on_invalid_parameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  g_invalid_parameter = true;
}

std::vector<unsigned> read_hex(char* rest) {
  std::vector<unsigned> v;
  for (char* tok = std::strtok(rest, " \t\r\n"); tok; tok = std::strtok(nullptr, " \t\r\n")) {
    v.push_back(static_cast<unsigned>(std::strtoul(tok, nullptr, 16)));
  }
  return v;
}

void to_wide(unsigned cp, unsigned flags, int srclen, int dstlen, std::vector<unsigned> in) {
  std::string src(in.begin(), in.end());
  if (srclen == -1) src.push_back('\0');
  std::vector<wchar_t> dst(dstlen > 0 ? dstlen : 1, 0xCCCC);
  SetLastError(0);
  int ret = MultiByteToWideChar(cp, flags, src.data(), srclen == -1 ? -1 : int(src.size()),
                                dstlen > 0 ? dst.data() : nullptr, dstlen);
  unsigned err = GetLastError();
  std::printf("ret=%d err=%u out=", ret, err);
  int shown = dstlen > 0 ? dstlen : 0;
  for (int i = 0; i < shown; ++i) std::printf("%s%04X", i ? " " : "", unsigned(dst[i]));
  std::printf("\n");
}

void to_multi(unsigned cp, unsigned flags, int srclen, int dstlen, std::vector<unsigned> in) {
  std::wstring src(in.begin(), in.end());
  if (srclen == -1) src.push_back(L'\0');
  std::vector<char> dst(dstlen > 0 ? dstlen : 1, char(0xCC));
  SetLastError(0);
  int ret = WideCharToMultiByte(cp, flags, src.data(), srclen == -1 ? -1 : int(src.size()),
                                dstlen > 0 ? dst.data() : nullptr, dstlen, nullptr, nullptr);
  unsigned err = GetLastError();
  std::printf("ret=%d err=%u out=", ret, err);
  int shown = dstlen > 0 ? dstlen : 0;
  for (int i = 0; i < shown; ++i) std::printf("%s%02X", i ? " " : "", unsigned(uint8_t(dst[i])));
  std::printf("\n");
}

void wcs(const char* max_count, size_t dst_size, std::vector<unsigned> in) {
  std::wstring src(in.begin(), in.end());
  size_t count =
      std::strcmp(max_count, "t") == 0 ? _TRUNCATE : std::strtoul(max_count, nullptr, 10);
  std::vector<char> dst(dst_size ? dst_size : 1, char(0xCC));
  size_t converted = 12345;
  g_invalid_parameter = false;
  errno_t e = wcstombs_s(&converted, dst_size ? dst.data() : nullptr, dst_size, src.c_str(), count);
  std::printf("ret=%d converted=%u handler=%d out=", int(e), unsigned(converted),
              int(g_invalid_parameter));
  for (size_t i = 0; i < dst_size && i < 16; ++i) {
    std::printf("%s%02X", i ? " " : "", unsigned(uint8_t(dst[i])));
  }
  std::printf("\n");
}

// One line per input: "D <bytes> <units>" for decoding, "E <unit> <bytes>" for encoding.
void dump(unsigned cp) {
  for (unsigned b = 0; b < 256; ++b) {
    char src[1] = {char(b)};
    wchar_t dst[4];
    int n = MultiByteToWideChar(cp, 0, src, 1, dst, 4);
    std::printf("D %02X", b);
    for (int i = 0; i < n; ++i) std::printf(" %04X", unsigned(dst[i]));
    std::printf("\n");
    if (!IsDBCSLeadByteEx(cp, BYTE(b))) continue;
    for (unsigned t = 0; t < 256; ++t) {
      char pair[2] = {char(b), char(t)};
      n = MultiByteToWideChar(cp, 0, pair, 2, dst, 4);
      std::printf("D %02X%02X", b, t);
      for (int i = 0; i < n; ++i) std::printf(" %04X", unsigned(dst[i]));
      std::printf("\n");
    }
  }
  for (unsigned u = 0; u < 0x10000; ++u) {
    wchar_t src[1] = {wchar_t(u)};
    char dst[8];
    int n = WideCharToMultiByte(cp, 0, src, 1, dst, 8, nullptr, nullptr);
    std::printf("E %04X ", u);
    for (int i = 0; i < n; ++i) std::printf("%02X", unsigned(uint8_t(dst[i])));
    std::printf("\n");
  }
}

}  // namespace

int main() {
  _set_invalid_parameter_handler(on_invalid_parameter);
  char line[8192];
  while (std::fgets(line, sizeof line, stdin)) {
    char cmd[16] = {};
    int used = 0;
    if (std::sscanf(line, "%15s%n", cmd, &used) != 1) continue;
    char* rest = line + used;
    if (std::strcmp(cmd, "m") == 0 || std::strcmp(cmd, "w") == 0) {
      unsigned cp = 0, flags = 0;
      int srclen = 0, dstlen = 0, n = 0;
      std::sscanf(rest, "%u %u %d %d%n", &cp, &flags, &srclen, &dstlen, &n);
      auto hex = read_hex(rest + n);
      if (cmd[0] == 'm')
        to_wide(cp, flags, srclen, dstlen, hex);
      else
        to_multi(cp, flags, srclen, dstlen, hex);
    } else if (std::strcmp(cmd, "wcs") == 0) {
      char count[32] = {};
      unsigned size = 0;
      int n = 0;
      std::sscanf(rest, "%31s %u%n", count, &size, &n);
      wcs(count, size, read_hex(rest + n));
    } else if (std::strcmp(cmd, "locale") == 0) {
      char name[128] = {};
      std::sscanf(rest, "%127s", name);
      const char* r = std::setlocale(LC_CTYPE, name);
      std::printf("locale=%s\n", r ? r : "(null)");
    } else if (std::strcmp(cmd, "acp") == 0) {
      std::printf("acp=%u\n", GetACP());
    } else if (std::strcmp(cmd, "dump") == 0) {
      dump(unsigned(std::strtoul(rest, nullptr, 10)));
    }
    std::fflush(stdout);
  }
  return 0;
}
