// What a request costs the library: that a request of up to 2048 bytes is staged without any
// heap allocation, and that a longer one takes exactly one heap buffer.
//
// quorin_request is answered here by a minimal vendor (it takes the data and writes an id),
// so the time measured is the library's own work, not the recording fake's, and its
// allocations are not counted. One request per benchmark goes on to the recording fake to
// check that the bytes arrive as sent.
//
// Counters, per request: `allocs` is every allocation the library made; `staging` is how many
// of them the bytes cost (allocs less those of the same request with no bytes); `id_text` and
// `narrow_text` are what the host string of the returned id and the narrow strings of the
// context cost on their own. allocs = staging + id_text + narrow_text: everything but the one
// buffer of a request above 2048 bytes comes from texts. Contexts with short texts (15 bytes
// or less, kept inside std::string) and with long ones show both sides of that.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/alloc_counter.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/text/text.h"

namespace sdk = corvane::sdk;

namespace {

// A vendor-style request id: 36 characters, as long as the ids in a response.
constexpr char kVendorId[] = "3f2a9c4e-1b7d-4e8a-9c0f-5d6e7a8b9c01";

bool forward_to_fake = false;

}  // namespace

extern "C" std::int32_t __real_quorin_request(char* voice_id, sdk::_quorin_chat_type type,
                                              const char* data, std::uint32_t len,
                                              const sdk::_quorin_param_context* context);

extern "C" std::int32_t __wrap_quorin_request(char* voice_id, sdk::_quorin_chat_type type,
                                              const char* data, std::uint32_t len,
                                              const sdk::_quorin_param_context* context) {
  const corvane::bench::NotCounted vendor_side;
  if (forward_to_fake) return __real_quorin_request(voice_id, type, data, len, context);
  benchmark::DoNotOptimize(data);
  benchmark::DoNotOptimize(context);
  std::memcpy(voice_id, kVendorId, sizeof kVendorId);
  return 0;
}

namespace corvane {
namespace {

Ref<QZCA_PARAM_CONTEXT_CS> make_context(bool long_texts) {
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  context->Setspeak_timeout(5000);
  context->Setsilent_timeout(800);
  context->Setvoice_request_begin(true);
  if (long_texts) {
    context->Setid(u"context-0123456789abcdef");
    context->Setwakeup_word(u"hello corvane assistant");
    context->Setskill_info({.name = u"weather forecast skill", .id = u"skill-0123456789abcd"});
  } else {
    context->Setid(u"ctx-1");
    context->Setwakeup_word(u"hello");
    context->Setskill_info({.name = u"weather", .id = u"sk-1"});
  }
  return context;
}

ByteArrayRef make_data(uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return std::make_shared<ByteArray>(std::move(bytes));
}

// One request through the recording fake: the bytes must arrive exactly.
bool reaches_the_vendor_intact(ClassDeviceSDK& sdk, const ByteArrayRef& data, uint32_t length,
                               const Ref<QZCA_PARAM_CONTEXT_CS>& context) {
  testing::fake().reset();
  forward_to_fake = true;
  sdk._quorin_request(std::make_shared<VOICE_ID_CS>(), QZCA_CHAT_TYPE_CS::qzca_chat_via_voice, data,
                      length, context);
  forward_to_fake = false;
  const testing::Bytes& sent = testing::fake().last("quorin_request").bytes("data");
  const bool intact = sent == testing::Bytes(data->data(), data->data() + length);
  testing::fake().reset();
  return intact;
}

void BM_Request(benchmark::State& state) {
  const auto length = static_cast<uint32_t>(state.range(0));
  const bool long_texts = state.range(1) != 0;
  ClassDeviceSDK sdk;
  const auto context = make_context(long_texts);
  const auto data = make_data(length);
  const auto no_data = make_data(0);
  const auto id = std::make_shared<VOICE_ID_CS>();
  if (!reaches_the_vendor_intact(sdk, data, length, context)) {
    state.SkipWithError("the vendor did not receive the bytes sent");
    return;
  }
  const auto send = [&](const ByteArrayRef& bytes, uint32_t n) {
    return sdk._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_voice, bytes, n, context);
  };
  const double without_bytes = bench::allocations_per_call([&] { send(no_data, 0); });
  const double id_text = bench::allocations_per_call(
      [&] { benchmark::DoNotOptimize(StringFromAscIIChars(kVendorId)); });
  const double narrow_text = bench::allocations_per_call([&] {
    benchmark::DoNotOptimize(StringToAscIIChars(context->Getid()));
    benchmark::DoNotOptimize(StringUtf8ToAscIIChars(context->Getwakeup_word()));
    benchmark::DoNotOptimize(StringUtf8ToAscIIChars(context->Getskill_info().id));
    benchmark::DoNotOptimize(StringUtf8ToAscIIChars(context->Getskill_info().name));
  });

  const uint64_t before = bench::allocations();
  for (auto _ : state) benchmark::DoNotOptimize(send(data, length));
  const double allocs =
      static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations());

  state.counters["allocs"] = allocs;
  state.counters["staging"] = allocs - without_bytes;
  state.counters["id_text"] = id_text;
  state.counters["narrow_text"] = narrow_text;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

BENCHMARK(BM_Request)
    ->ArgNames({"bytes", "long_texts"})
    ->ArgsProduct({{16, 2048, 2049, 65536}, {0, 1}});

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
