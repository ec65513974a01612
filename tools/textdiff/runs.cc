#include "tools/textdiff/runs.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "corvane/platform/platform.h"
#include "corvane/text/text.h"

namespace corvane::textdiff {
namespace {

constexpr std::string_view kSentinel = "AAA";
constexpr std::u16string_view kSentinelUnits = u"AAA";
constexpr char16_t kUnitFill = 0xCCCC;
constexpr char kByteFill = '\xCC';

class CodePageOverride {
 public:
  explicit CodePageOverride(uint32_t code_page) {
    platform::set_ansi_code_page_override(code_page);
  }
  ~CodePageOverride() { platform::set_ansi_code_page_override(0); }
};

// The input as a helper that reads a C string sees it.
std::string up_to_zero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

bool g_windows_end_of_input_rule = true;  // see set_windows_end_of_input_rule

// Whether Wine's answer for `utf8` needs Windows' end-of-input rule. The sentinel goes at
// the end of the bytes, so it cannot serve a text with a zero byte inside, which a C string
// ends earlier; the corpus has no such rows (they would need a sentinel in two places).
bool windows_rule_needed(const std::string& utf8) {
  if (!platform::running_under_wine() || !g_windows_end_of_input_rule) return false;
  const std::string c_string = up_to_zero(utf8);
  const bool needed = ends_inside_sequence(utf8) || ends_inside_sequence(c_string);
  if (needed && c_string.size() != utf8.size()) {
    throw std::runtime_error("textdiff: a row with a zero byte ends inside a sequence");
  }
  return needed;
}

// `result`, the answer for the input with the sentinel after it, without the sentinel's
// three units or bytes at `at` (its end when npos).
template <class Text, class View>
Text strip_sentinel(Text result, View sentinel, size_t at = std::string::npos) {
  if (at == std::string::npos) at = result.size() >= 3 ? result.size() - 3 : 0;
  if (result.size() < at + 3 || View(result).substr(at, 3) != sentinel) {
    throw std::runtime_error("textdiff: the sentinel did not survive the conversion");
  }
  return result.erase(at, 3);
}

// A UTF-8 helper on `bytes`, with Windows' end-of-input rule under Wine (see runs.h).
template <class Helper>
auto utf8_helper(const std::string& bytes, Helper helper) {
  if (!windows_rule_needed(bytes)) return helper(bytes);
  using Result = decltype(helper(bytes));
  Result with_sentinel = helper(bytes + std::string(kSentinel));
  if constexpr (std::is_same_v<Result, std::string>) {
    return strip_sentinel(std::move(with_sentinel), kSentinel);
  } else {
    return String(strip_sentinel(std::u16string(with_sentinel.view()), kSentinelUnits));
  }
}

std::string call_result(int size, int ret, const std::string& out) {
  return "size=" + std::to_string(size) + " ret=" + std::to_string(ret) + " " + out;
}

// A sizing call, then the conversion into exactly the size given, as the helpers call.
std::string to_wide(uint32_t code_page, const std::string& src, int src_len) {
  const int n = platform::multi_byte_to_wide_char(code_page, 0, src.c_str(), src_len, nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(n, 0)), kUnitFill);
  const int ret =
      n > 0 ? platform::multi_byte_to_wide_char(code_page, 0, src.c_str(), src_len, out.data(), n)
            : 0;
  return call_result(n, ret, hex(out));
}

// The same with Windows' end-of-input rule for UTF-8 under Wine: the sentinel goes after
// the text, before the terminator a length of -1 reads.
std::string to_wide_utf8(const std::string& src, bool terminated) {
  const std::string text = terminated ? up_to_zero(src) : src;
  auto len = [terminated](const std::string& s) { return terminated ? -1 : int(s.size()); };
  if (!windows_rule_needed(text)) return to_wide(platform::kCodePageUtf8, text, len(text));
  const std::string with = text + std::string(kSentinel);
  const int n = platform::multi_byte_to_wide_char(platform::kCodePageUtf8, 0, with.c_str(),
                                                  len(with), nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(n, 0)), kUnitFill);
  int ret = platform::multi_byte_to_wide_char(platform::kCodePageUtf8, 0, with.c_str(), len(with),
                                              out.data(), n);
  out = strip_sentinel(std::move(out), kSentinelUnits,
                       terminated && !out.empty() ? out.size() - 4 : std::string::npos);
  return call_result(n - 3, ret > 0 ? ret - 3 : ret, hex(out));
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// A destination one unit short of the size: the call fails, and what it wrote stays. Not
// run when that cuts a surrogate pair in two (a documented difference of Wine): Wine then
// writes the first half of the pair into the last unit and reports success. Windows'
// contract is a failure (0) for a destination that is too small, and that is what the
// portable layer gives, writing no part of the pair.
std::string to_wide_short(uint32_t code_page, const std::string& src) {
  const int len = static_cast<int>(src.size());
  const int n = platform::multi_byte_to_wide_char(code_page, 0, src.c_str(), len, nullptr, 0);
  if (n < 2) return "-";
  std::u16string whole(static_cast<size_t>(n), kUnitFill);
  platform::multi_byte_to_wide_char(code_page, 0, src.c_str(), len, whole.data(), n);
  if (is_high_surrogate(whole[static_cast<size_t>(n - 2)])) return "pair-cut";
  std::u16string out(static_cast<size_t>(n - 1), kUnitFill);
  const int ret =
      platform::multi_byte_to_wide_char(code_page, 0, src.c_str(), len, out.data(), n - 1);
  return call_result(n - 1, ret, hex(out));
}

std::string to_multi(uint32_t code_page, const std::u16string& src, int src_len, int shorten) {
  const int n = platform::wide_char_to_multi_byte(code_page, 0, src.c_str(), src_len, nullptr, 0);
  const int size = n - shorten;
  if (size < 1) return "-";
  std::string out(static_cast<size_t>(size), kByteFill);
  const int ret =
      platform::wide_char_to_multi_byte(code_page, 0, src.c_str(), src_len, out.data(), size);
  return call_result(size, ret, hex(out));
}

// Error numbers by name: EILSEQ is 42 in the Microsoft runtime and 84 in glibc.
std::string errno_name(int status) {
  switch (status) {
    case 0:
      return "0";
    case EILSEQ:
      return "EILSEQ";
    case ERANGE:
      return "ERANGE";
    case EINVAL:
      return "EINVAL";
    case platform::kWcsTruncated:
      return "STRUNCATE";
    default:
      return "errno-" + std::to_string(status);
  }
}

std::string wcstombs(const std::u16string& text, size_t max_count) {
  char buffer[512];
  std::fill(std::begin(buffer), std::end(buffer), kByteFill);
  size_t converted = 99999;
  const int status =
      platform::wcstombs_s(&converted, buffer, sizeof buffer, text.c_str(), max_count);
  const size_t shown = std::min(converted, sizeof buffer);
  return "status=" + errno_name(status) + " converted=" + std::to_string(converted) + " " +
         hex(std::string_view(buffer, shown));
}

class Writer {
 public:
  Writer(size_t index, std::string& out) : prefix_(std::to_string(index) + " "), out_(out) {}
  void line(std::string_view run, std::string_view result) {
    out_.append(prefix_).append(run).append(" ").append(result.empty() ? "-" : result);
    out_ += '\n';
  }
  void line(std::string_view run, const String& result) { line(run, hex(result.view())); }

 private:
  std::string prefix_;
  std::string& out_;
};

// The runs on byte strings that depend on the ANSI code page, labelled with `page`.
void ansi_byte_runs(const std::string& bytes, const std::string& page, Writer& w) {
  w.line("utf8-to-std/" + page,
         hex(utf8_helper(bytes, [](const std::string& s) { return UTF8_To_Std_Str(s); })));
  w.line("std-to-utf8/" + page, hex(Std_Str_TO_UTF8(bytes)));
  w.line("mb/" + page, to_wide(platform::kCodePageAnsi, bytes, int(bytes.size())));
  w.line("mb/" + page + "/-1", to_wide(platform::kCodePageAnsi, bytes, -1));
  w.line("mb/" + page + "/short", to_wide_short(platform::kCodePageAnsi, bytes));
}

void ansi_text_runs(const std::u16string& text, const std::string& page, Writer& w) {
  const String host(text);
  w.line("to-local/" + page, hex(StringToLocal(host)));
  // What device start-up does to the local folder: UTF-8 first, then the ANSI code page.
  w.line("device-folder/" + page, hex(UTF8_To_Std_Str(StringUtf8ToAscIIChars(host))));
  w.line("wc/" + page, to_multi(platform::kCodePageAnsi, text, int(text.size()), 0));
  w.line("wc/" + page + "/-1", to_multi(platform::kCodePageAnsi, text, -1, 0));
  w.line("wc/" + page + "/short", to_multi(platform::kCodePageAnsi, text, int(text.size()), 1));
}

void byte_runs(const std::string& bytes, Writer& w) {
  const std::string c_string = up_to_zero(bytes);
  w.line("from-ascii", StringFromAscIIChars(bytes.c_str()));
  w.line("from-ascii-view", StringFromAscIIChars(std::string_view(bytes)));
  w.line("utf8-managed", utf8_helper(c_string, [](const std::string& s) {
           return UTF8_To_Managed_Str(s.c_str());
         }));
  w.line("utf8-managed-view", utf8_helper(c_string, [](const std::string& s) {
           return UTF8_To_Managed_Str(std::string_view(s));
         }));
  w.line("utf8-managed2",
         utf8_helper(c_string, [](const std::string& s) { return UTF8_To_Managed_Str2(s); }));
  w.line("mb/65001", to_wide_utf8(bytes, false));
  w.line("mb/65001/-1", to_wide_utf8(bytes, true));
  if (!ends_inside_sequence(bytes)) {
    w.line("mb/65001/short", to_wide_short(platform::kCodePageUtf8, bytes));
  }
}

void text_runs(const std::u16string& text, Writer& w) {
  const String host(text);
  w.line("to-ascii", hex(StringToAscIIChars(host)));
  w.line("utf8-to-ascii", hex(StringUtf8ToAscIIChars(host)));
  w.line("wcstombs/truncate", wcstombs(text, platform::kWcsTruncate));
  w.line("wc/65001", to_multi(platform::kCodePageUtf8, text, int(text.size()), 0));
  w.line("wc/65001/-1", to_multi(platform::kCodePageUtf8, text, -1, 0));
  w.line("wc/65001/short", to_multi(platform::kCodePageUtf8, text, int(text.size()), 1));
}

int lead_announces(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return 0;
}

}  // namespace

void set_windows_end_of_input_rule(bool on) { g_windows_end_of_input_rule = on; }

bool ends_inside_sequence(std::string_view bytes) {
  // A lead byte is never taken as a continuation, so each one starts a sequence; only the
  // last three bytes can announce more than what follows them.
  for (size_t i = bytes.size() > 3 ? bytes.size() - 3 : 0; i < bytes.size(); ++i) {
    const int announced = lead_announces(static_cast<unsigned char>(bytes[i]));
    if (announced > 0 && bytes.size() - 1 - i < static_cast<size_t>(announced)) return true;
  }
  return false;
}

std::string dump_header(CodePages pages) {
  return pages == CodePages::kProcess ? "textdiff acp " + std::to_string(platform::ansi_code_page())
                                      : "textdiff fixed 1252 936 65001";
}

void dump_entry(size_t index, const Entry& entry, CodePages pages, std::string& out) {
  Writer w(index, out);
  if (pages == CodePages::kProcess) {
    if (entry.is_text) ansi_text_runs(entry.text, "acp", w);
    if (!entry.is_text) ansi_byte_runs(entry.bytes, "acp", w);
    return;
  }
  if (entry.is_text) text_runs(entry.text, w);
  if (!entry.is_text) byte_runs(entry.bytes, w);
  for (uint32_t page : {1252u, 936u}) {
    CodePageOverride scope(page);
    if (entry.is_text) ansi_text_runs(entry.text, std::to_string(page), w);
    if (!entry.is_text) ansi_byte_runs(entry.bytes, std::to_string(page), w);
  }
  // UTF-8 as the ANSI code page takes up to three bytes a unit, more than any other page.
  // Only texts: decoding bytes in it would meet Wine's own end-of-input rule (see runs.h).
  if (entry.is_text) {
    CodePageOverride scope(platform::kCodePageUtf8);
    ansi_text_runs(entry.text, "65001", w);
  }
}

}  // namespace corvane::textdiff
