// What the text helpers cost beside their peers: glibc's iconv doing the same conversion into
// the same kind of result (a std::u16string or std::string sized for it, iconv_open once
// outside the loop, as a caller that keeps its converter would), and memcpy of the same
// bytes. Each figure and its peers take one input and report bytes_per_second over the
// input's bytes, so their ratio is the speed-up; names follow bench/README.md:
//   text/<helper>/<input>/<bytes>          the helper
//   text/iconv/<helper>/<input>/<bytes>    iconv's equivalent conversion
//   text/memcpy/<bytes>                    copying the bytes
//   text/O2/...                            the same, with the library built at -O2
// Inputs: see character() below; "latin" is also given as CP1252.
// Counters: `spare_capacity` is the result's capacity beyond its size, in bytes; `allocs` is
// the heap allocations of one conversion to a host string.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "corvane/host/string.h"
#include "corvane/host/utf8.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

constexpr size_t kSizes[] = {40, 1024, 64 * 1024, 1024 * 1024};

// The same suite built with the library at -O2 (text_o2_bench, see bench/CMakeLists.txt)
// names its figures text/O2/... and runs only the UTF-8 helpers and their peers.
#if defined(CORVANE_BENCH_O2)
const std::string kPrefix = "text/O2/";
constexpr bool kO2Build = true;
#else
const std::string kPrefix = "text/";
constexpr bool kO2Build = false;
#endif

// The characters of each kind of text, one of which is taken after another: "ascii"
// (printable ASCII), "two-byte" (Greek and Cyrillic letters), "cjk" (U+4E00.. CJK characters,
// three bytes each), "four-byte" (U+1F300.. pictographs, surrogate pairs in UTF-16), "mixed"
// (words of ASCII, Cyrillic and CJK with a pictograph now and then, the widths changing every
// few bytes) and "latin" (ASCII with U+00E9 in every 16 characters).
char32_t character(const std::string& kind, size_t i) {
  const char32_t ascii = 0x20 + static_cast<char32_t>((i * 7) % 0x5F);
  if (kind == "two-byte") return 0x391 + static_cast<char32_t>((i * 37) % 0x100);
  if (kind == "cjk") return 0x4E00 + static_cast<char32_t>((i * 131) % 0x5000);
  if (kind == "four-byte") return 0x1F300 + static_cast<char32_t>((i * 13) % 0x300);
  if (kind == "latin") return i % 16 == 15 ? 0xE9 : ascii;
  if (kind == "mixed") {
    // A cycle of 29 characters: an ASCII word, a Cyrillic one, CJK, a pictograph, spaces.
    const size_t at = i % 29, word = i / 29;
    if (at < 6) return 0x61 + static_cast<char32_t>((i * 5 + word) % 26);
    if (at < 13) return at % 7 == 6 ? 0x20 : 0x430 + static_cast<char32_t>((i * 3) % 32);
    if (at < 17) return 0x4E00 + static_cast<char32_t>((i * 131) % 0x5000);
    if (at == 17) return word % 3 == 0 ? 0x1F600 + static_cast<char32_t>(word % 64) : 0x2C;
    return at % 6 == 0 ? 0x20 : ascii;
  }
  return ascii;
}

// Up to `bytes` bytes of UTF-8 of one kind, in whole characters.
std::string utf8_input(const std::string& kind, size_t bytes) {
  std::string out;
  for (size_t i = 0;; ++i) {
    const char32_t c = character(kind, i);
    char seq[4];
    size_t n = 0;
    if (c < 0x80) {
      seq[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      seq[n++] = static_cast<char>(0xC0 | (c >> 6));
      seq[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      seq[n++] = static_cast<char>(0xE0 | (c >> 12));
      seq[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      seq[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      seq[n++] = static_cast<char>(0xF0 | (c >> 18));
      seq[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      seq[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      seq[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    if (out.size() + n > bytes) return out;
    out.append(seq, n);
  }
}

std::u16string utf16_of(const std::string& kind, size_t bytes) {
  return std::u16string(UTF8_To_Managed_Str(utf8_input(kind, bytes).c_str()).view());
}

// ASCII with U+00E9 in every 16 bytes, as the bytes of CP1252.
std::string cp1252_input(size_t bytes) {
  std::string out;
  for (size_t i = 0; out.size() < bytes; ++i) {
    out += i % 16 == 15 ? '\xE9' : static_cast<char>(0x20 + (i * 7) % 0x5F);
  }
  return out;
}

class Iconv final {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts `len` bytes into `out` (room for `cap` bytes); returns the bytes written.
  size_t convert(const char* in, size_t len, char* out, size_t cap) {
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t left = cap;
    iconv(cd_, &src, &len, &dst, &left);
    return cap - left;
  }

 private:
  iconv_t cd_;
};

// Runs `work` over an input of `bytes` bytes and reports the throughput over them.
void run(benchmark::State& state, size_t bytes, const std::function<void()>& work) {
  for (auto _ : state) work();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The same for a helper that makes a host string, with the allocations of one call.
template <class Work>
void run_to_host(benchmark::State& state, size_t bytes, const Work& work) {
  run(state, bytes, [&] { benchmark::DoNotOptimize(work()); });
  state.counters["allocs"] = bench::allocations_per_call([&] { benchmark::DoNotOptimize(work()); });
}

void add(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& s) { body(s); });
}

// The helpers from UTF-8 to host strings, each beside iconv into a std::u16string sized as
// the helper sizes its own.
void register_utf8_to_host(const std::string& kind, size_t size) {
  const std::string suffix = "/" + kind + "/" + std::to_string(size);
  const auto helper = [&](const std::string& name, String (*convert)(const std::string&)) {
    add(kPrefix + name + suffix, [=](benchmark::State& state) {
      const std::string in = utf8_input(kind, size);
      run_to_host(state, in.size(), [&] { return convert(in); });
    });
    add(kPrefix + "iconv/" + name + suffix, [=](benchmark::State& state) {
      const std::string in = utf8_input(kind, size);
      Iconv cd("UTF-16LE", "UTF-8");
      run(state, in.size(), [&] {
        const size_t len = std::strlen(in.c_str());
        std::u16string out(len, u'\0');
        const size_t written = cd.convert(in.c_str(), len, reinterpret_cast<char*>(out.data()),
                                          out.size() * sizeof(char16_t));
        out.resize(written / sizeof(char16_t));
        benchmark::DoNotOptimize(out);
      });
    });
  };
  helper("UTF8_To_Managed_Str",
         [](const std::string& in) { return UTF8_To_Managed_Str(in.c_str()); });
  helper("UTF8_To_Managed_Str2", [](const std::string& in) { return UTF8_To_Managed_Str2(in); });
  helper("from_utf8", [](const std::string& in) { return from_utf8(in); });
}

// The helpers from host strings to UTF-8, each beside iconv into a std::string of three bytes
// a unit.
void register_host_to_utf8(const std::string& kind, size_t size) {
  const std::string suffix = "/" + kind + "/" + std::to_string(size);
  const auto helper = [&](const std::string& name, std::string (*convert)(const String&)) {
    add(kPrefix + name + suffix, [=](benchmark::State& state) {
      const String text(utf16_of(kind, size));
      size_t spare = 0;
      run(state, size, [&] {
        std::string out = convert(text);
        spare = out.capacity() - out.size();
        benchmark::DoNotOptimize(out);
      });
      state.counters["spare_capacity"] = static_cast<double>(spare);
    });
    add(kPrefix + "iconv/" + name + suffix, [=](benchmark::State& state) {
      const std::u16string text = utf16_of(kind, size);
      Iconv cd("UTF-8", "UTF-16LE");
      run(state, size, [&] {
        std::string out(text.size() * 3, '\0');
        out.resize(cd.convert(reinterpret_cast<const char*>(text.data()),
                              text.size() * sizeof(char16_t), out.data(), out.size()));
        benchmark::DoNotOptimize(out);
      });
    });
  };
  helper("StringUtf8ToAscIIChars", [](const String& t) { return StringUtf8ToAscIIChars(t); });
  helper("to_utf8", [](const String& t) { return to_utf8(t); });
}

void register_from_ascii(size_t size) {
  const std::string suffix = "/latin/" + std::to_string(size);
  add("text/StringFromAscIIChars" + suffix, [=](benchmark::State& state) {
    const std::string in = cp1252_input(size);
    run_to_host(state, size, [&] { return StringFromAscIIChars(in.c_str()); });
  });
  add("text/iconv/StringFromAscIIChars" + suffix, [=](benchmark::State& state) {
    const std::string in = cp1252_input(size);
    Iconv cd("UTF-16LE", "CP1252");
    run(state, size, [&] {
      const size_t len = std::strlen(in.c_str());
      std::u16string out(len, u'\0');
      cd.convert(in.c_str(), len, reinterpret_cast<char*>(out.data()), len * 2);
      benchmark::DoNotOptimize(out);
    });
  });
}

void register_memcpy(size_t size) {
  add(kPrefix + "memcpy/" + std::to_string(size), [=](benchmark::State& state) {
    // The destination starts 64 bytes past a page-aligned offset from the source: copying
    // between addresses a multiple of 4 KiB apart runs several times slower on this kind of
    // machine, and the helpers' results are fresh allocations that rarely line up so.
    const std::string in(size, 'a');
    std::vector<char> out(size + 4096 + 64);
    char* dst = out.data() + 64 +
                (4096 - reinterpret_cast<uintptr_t>(out.data()) % 4096 +
                 reinterpret_cast<uintptr_t>(in.data()) % 4096) %
                    4096;
    run(state, size, [&] {
      std::memcpy(dst, in.data(), size);
      benchmark::ClobberMemory();
    });
  });
}

// StringToAscIIChars converts at most 511 bytes: a 40-byte text and one of about 480 bytes,
// in the "C" locale (Latin-1 letters) and in C.UTF-8 (CJK, and ASCII such as ids and keys).
// The peer converts into a stack buffer of the same size, as the helper does.
void register_locale(const char* locale, const char* iconv_to, const std::string& kind) {
  for (size_t size : {size_t{40}, size_t{480}}) {
    const std::string suffix = std::string("/") + locale + "/" + kind + "/" + std::to_string(size);
    add("text/StringToAscIIChars" + suffix, [=](benchmark::State& state) {
      const std::string saved = std::setlocale(LC_ALL, nullptr);
      if (std::setlocale(LC_ALL, locale) == nullptr) state.SkipWithError("no such locale");
      const String text(utf16_of(kind, size));
      if (StringToAscIIChars(text).empty()) state.SkipWithError("the text does not convert");
      run(state, size, [&] { benchmark::DoNotOptimize(StringToAscIIChars(text)); });
      std::setlocale(LC_ALL, saved.c_str());
    });
    add("text/iconv/StringToAscIIChars" + suffix, [=](benchmark::State& state) {
      const std::u16string text = utf16_of(kind, size);
      Iconv cd(iconv_to, "UTF-16LE");
      run(state, size, [&] {
        char buffer[512];
        const size_t n = cd.convert(reinterpret_cast<const char*>(text.data()),
                                    text.size() * sizeof(char16_t), buffer, sizeof buffer - 1);
        benchmark::DoNotOptimize(std::string(buffer, n));
      });
    });
  }
}

// The ANSI code page is the process's, 1252 by default. UTF-8 in, CP1252 out and back.
void register_code_pages(size_t size) {
  const std::string suffix = "/latin/" + std::to_string(size);
  add("text/UTF8_To_Std_Str" + suffix, [=](benchmark::State& state) {
    const std::string in = utf8_input("latin", size);
    run(state, in.size(), [&] { benchmark::DoNotOptimize(UTF8_To_Std_Str(in)); });
  });
  add("text/iconv/UTF8_To_Std_Str" + suffix, [=](benchmark::State& state) {
    const std::string in = utf8_input("latin", size);
    Iconv cd("CP1252", "UTF-8");
    run(state, in.size(), [&] {
      std::string out(in.size(), '\0');
      out.resize(cd.convert(in.data(), in.size(), out.data(), out.size()));
      benchmark::DoNotOptimize(out);
    });
  });
  add("text/Std_Str_TO_UTF8" + suffix, [=](benchmark::State& state) {
    const std::string in = cp1252_input(size);
    run(state, in.size(), [&] { benchmark::DoNotOptimize(Std_Str_TO_UTF8(in)); });
  });
  add("text/iconv/Std_Str_TO_UTF8" + suffix, [=](benchmark::State& state) {
    const std::string in = cp1252_input(size);
    Iconv cd("UTF-8", "CP1252");
    run(state, in.size(), [&] {
      std::string out(in.size() * 3, '\0');
      out.resize(cd.convert(in.data(), in.size(), out.data(), out.size()));
      benchmark::DoNotOptimize(out);
    });
  });
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  for (size_t size : kSizes) {
    for (const char* kind : {"ascii", "two-byte", "cjk", "four-byte", "mixed"}) {
      register_utf8_to_host(kind, size);
      register_host_to_utf8(kind, size);
    }
    register_memcpy(size);
    if (kO2Build) continue;
    register_from_ascii(size);
    if (size <= 64 * 1024) register_code_pages(size);
  }
  if (!kO2Build) {
    register_locale("C", "ISO-8859-1", "latin");
    register_locale("C.UTF-8", "UTF-8", "cjk");
    register_locale("C.UTF-8", "UTF-8", "ascii");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
