// What a vendor log line costs: on_device_log of a 100-byte line raised to one host handler
// that keeps nothing, beside the same four conversions done with iconv into std::u16string
// (the line from UTF-8, tag, file and function names byte by byte, here from ISO-8859-1,
// which widens each byte as one unit). Names follow bench/README.md:
//   log/on_device_log/100       the entry point, handler included
//   log/iconv/on_device_log/100 the four iconv conversions
// Counter: `allocs` is the heap allocations of one call.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "bench/alloc_counter.h"
#include "corvane/facade/class_device_sdk.h"

namespace corvane {
namespace {

constexpr char kTag[] = "quorin_conversation";
constexpr char kFile[] = "src/conversation/session_manager.cpp";
constexpr char kFunc[] = "handle_response_packet";
// 100 bytes of UTF-8, as a vendor line reads.
const std::string kLine = [] {
  std::string line = "request 3f2a9c4e-1b7d-4e8a: response ok, 3 resources, skill music (";
  while (line.size() < 100) line += 'x';
  return line;
}();

void host_handler(int32_t, String tag, String, int32_t, String, String data) {
  benchmark::DoNotOptimize(tag.length() + data.length());
}

void BM_OnDeviceLog(benchmark::State& state) {
  ClassDeviceSDK::add_callBackOnLog(&host_handler);
  const auto call = [] {
    QuorinCallback::on_device_log(3, kTag, kFile, 120, kFunc, kLine.c_str());
  };
  for (auto _ : state) call();
  state.counters["allocs"] = bench::allocations_per_call(call);
  ClassDeviceSDK::remove_callBackOnLog(&host_handler);
}
BENCHMARK(BM_OnDeviceLog)->Name("log/on_device_log/100");

std::u16string convert(iconv_t cd, const char* text) {
  size_t len = std::strlen(text);
  std::u16string out(len, u'\0');
  char* src = const_cast<char*>(text);
  char* dst = reinterpret_cast<char*>(out.data());
  size_t left = len * sizeof(char16_t);
  iconv(cd, &src, &len, &dst, &left);
  out.resize(out.size() - left / sizeof(char16_t));
  return out;
}

void BM_IconvLogConversions(benchmark::State& state) {
  iconv_t utf8 = iconv_open("UTF-16LE", "UTF-8");
  iconv_t bytes = iconv_open("UTF-16LE", "ISO-8859-1");
  const auto call = [&] {
    benchmark::DoNotOptimize(convert(utf8, kLine.c_str()));
    benchmark::DoNotOptimize(convert(bytes, kFunc));
    benchmark::DoNotOptimize(convert(bytes, kFile));
    benchmark::DoNotOptimize(convert(bytes, kTag));
  };
  for (auto _ : state) call();
  state.counters["allocs"] = bench::allocations_per_call(call);
  iconv_close(utf8);
  iconv_close(bytes);
}
BENCHMARK(BM_IconvLogConversions)->Name("log/iconv/on_device_log/100");

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
