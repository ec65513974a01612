// Fuzzes the binder and profile operations through the recording fake, whose answers come
// from the fuzzer's bytes: any result code, any count (negative, zero, beyond the array, the
// 99/100 edge of the enlarged fetch), binder and profile records whose inline texts may lack
// their terminator, a version that is or is not written. Each operation is checked against a
// model of what it must do: which vendor calls it makes with which capacities, that the
// arrays it hands over are zero-filled, which records reach the host list (converted field by
// field), what it returns, and that a failed profile read leaves the host's record alone.
//
// Input: a run of operations, each one byte followed by what the fake answers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/text/text.h"
#include "fuzz/check.h"
#include "fuzz/input.h"
#include "fuzz/records.h"

namespace corvane::fuzzing {
namespace {

using testing::BinderListAnswer;
using testing::fake;

constexpr int32_t kListCapacity = 10, kPendingCapacity = 20, kTooSmall = 5007;
constexpr int32_t kMissingArgument = 5005, kVendorFailed = 1;

int32_t result_code(Input& in) {
  switch (in.below(4)) {
    case 0:
      return kTooSmall;
    case 1:
      return in.number<int32_t>();
    default:
      return 0;
  }
}

std::optional<int32_t> count(Input& in) {
  switch (in.below(4)) {
    case 0:
      return std::nullopt;  // the number of records written
    case 1:
      return in.number<int32_t>();
    default:
      return static_cast<int32_t>(in.below(104)) - 2;  // around every edge up to 101
  }
}

BinderListAnswer answer(Input& in, size_t max_records) {
  BinderListAnswer a;
  a.result = result_code(in);
  const size_t n = in.below(max_records + 1);
  for (size_t i = 0; i < n; ++i) a.binders.push_back(binder(in));
  a.count = count(in);
  return a;
}

// What the caller's array and count hold after the fake answered into `capacity` records.
struct Fetched {
  int32_t result;
  std::vector<_device_binder_info> array;
  int32_t count;
};

Fetched fetched(const BinderListAnswer& a, int32_t capacity) {
  Fetched f{a.result, std::vector<_device_binder_info>(static_cast<size_t>(capacity)), 0};
  const size_t written = std::min(a.binders.size(), static_cast<size_t>(capacity));
  std::copy_n(a.binders.begin(), written, f.array.begin());
  f.count = a.count.value_or(static_cast<int32_t>(written));
  return f;
}

// The records a successful fetch delivers: as many as the count says, never more than the
// array holds.
std::vector<_device_binder_info> delivered(const Fetched& f) {
  const int32_t n = std::clamp(f.count, 0, static_cast<int32_t>(f.array.size()));
  return {f.array.begin(), f.array.begin() + n};
}

struct ListOutcome {
  int32_t result;
  std::vector<int32_t> capacities;  // of each vendor call, in order
  std::vector<_device_binder_info> records;
};

ListOutcome binder_list_model(const BinderListAnswer& first, const BinderListAnswer& second) {
  const Fetched f = fetched(first, kListCapacity);
  if (f.result == 0) return {0, {kListCapacity}, delivered(f)};
  if (f.result != kTooSmall || f.count < 0 || f.count >= 100) {
    return {kVendorFailed, {kListCapacity}, {}};
  }
  // A count of 0 still makes the enlarged fetch, with an array of no records, and its
  // answer alone says whether the list is empty or the fetch failed.
  const Fetched e = fetched(second, f.count);
  if (e.result != 0) return {kVendorFailed, {kListCapacity, f.count}, {}};
  return {0, {kListCapacity, f.count}, delivered(e)};
}

ListOutcome pending_model(const BinderListAnswer& a) {
  const Fetched f = fetched(a, kPendingCapacity);
  if (f.result != 0) return {kVendorFailed, {kPendingCapacity}, {}};
  return {0, {kPendingCapacity}, delivered(f)};
}

bool all_zero(const testing::Bytes& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// A list that already holds a record: the operation must empty it first.
BinderList stale_list() {
  BinderList list = make_list<Ref<QZ_BINDER_INFO_CS>>();
  auto old = std::make_shared<QZ_BINDER_INFO_CS>();
  old->Setuser_name(u"stale");
  list->add(old);
  return list;
}

void check_list(int32_t result, const BinderList& list, const ListOutcome& expected) {
  CHECK(result == expected.result,
        "list result " + std::to_string(result) + ", expected " + std::to_string(expected.result));
  const auto calls = fake().calls();
  CHECK(calls.size() == expected.capacities.size(), std::to_string(calls.size()) +
                                                        " vendor calls, expected " +
                                                        std::to_string(expected.capacities.size()));
  for (size_t i = 0; i < calls.size(); ++i) {
    CHECK(calls[i].function == "device_get_binder_list", calls[i].function);
    CHECK(calls[i].arg("count") == expected.capacities[i],
          "capacity " + std::to_string(calls[i].arg("count")));
    CHECK(calls[i].bytes("binders").size() ==
                  sizeof(_device_binder_info) * static_cast<size_t>(expected.capacities[i]) &&
              all_zero(calls[i].bytes("binders")),
          "the array handed over is zero-filled and as large as its capacity");
  }
  CHECK(list->count() == static_cast<int32_t>(expected.records.size()),
        "list of " + std::to_string(list->count()) + " records, expected " +
            std::to_string(expected.records.size()));
  for (size_t i = 0; i < expected.records.size(); ++i) {
    check_binder(list->item(static_cast<int32_t>(i)), expected.records[i]);
  }
}

void binder_list(Input& in, ClassDeviceSDK& sdk) {
  const BinderListAnswer first = answer(in, 12);
  const BinderListAnswer second = answer(in, 12);
  fake().push_binder_list(first);
  fake().push_binder_list(second);
  const BinderList list = stale_list();
  check_list(sdk._device_get_binder_list(list), list, binder_list_model(first, second));
}

void pending(Input& in, ClassDeviceSDK& sdk) {
  const BinderListAnswer a = answer(in, 22);
  fake().push_binder_list(a);
  const BinderList list = stale_list();
  check_list(sdk._device_get_all_unverify_bind_request(list), list, pending_model(a));
}

void absent_list(ClassDeviceSDK& sdk) {
  CHECK(sdk._device_get_binder_list(nullptr) == kMissingArgument &&
            sdk._device_get_all_unverify_bind_request(nullptr) == kMissingArgument &&
            sdk._device_get_device_profile(nullptr) == kMissingArgument,
        "an absent list or profile gives 5005");
  CHECK(fake().calls().empty(), "an absent argument reaches no vendor call");
}

void profile(Input& in, ClassDeviceSDK& sdk) {
  std::optional<sdk::_device_profile> native;
  if (in.below(4) != 0) {
    native.emplace();
    fill_inline(in, native->default_device_name, sizeof native->default_device_name);
    fill_inline(in, native->default_head_url, sizeof native->default_head_url);
    fill_inline(in, native->device_name, sizeof native->device_name);
    fill_inline(in, native->head_url, sizeof native->head_url);
  }
  const int32_t vendor = in.flag() ? in.number<int32_t>() : 0;
  fake().set_profile(native);
  fake().push_result("device_get_device_profile", vendor);

  auto host = std::make_shared<QZ_DEVICE_PROFILE_CS>();
  const String old(u"old");
  host->Setdefault_device_name(old);
  host->Sethead_url(String());
  const int32_t result = sdk._device_get_device_profile(host);

  const auto& call = fake().last("device_get_device_profile");
  CHECK(call.bytes("profile").size() == sizeof(sdk::_device_profile) &&
            all_zero(call.bytes("profile")),
        "the profile record handed over is zero-filled");
  if (vendor != 0) {
    CHECK(result == kVendorFailed, "a failed profile read gives 1");
    CHECK_STRING(host->Getdefault_device_name(), old, "a failed read leaves the record alone");
    CHECK(host->Gethead_url().is_absent() && host->Getdevice_name().is_absent() &&
              host->Getdefault_head_url().is_absent(),
          "a failed read leaves the record alone");
    return;
  }
  CHECK(result == 0, "profile result " + std::to_string(result));
  const sdk::_device_profile n = native.value_or(sdk::_device_profile{});
  CHECK_STRING(host->Getdefault_device_name(),
               utf8_host(bounded(n.default_device_name, sizeof n.default_device_name)),
               "default_device_name");
  CHECK_STRING(host->Getdefault_head_url(),
               widened(bounded(n.default_head_url, sizeof n.default_head_url)), "default_head_url");
  CHECK_STRING(host->Getdevice_name(), utf8_host(bounded(n.device_name, sizeof n.device_name)),
               "device_name");
  CHECK_STRING(host->Gethead_url(), widened(bounded(n.head_url, sizeof n.head_url)), "head_url");
}

void version_and_uin(Input& in, ClassDeviceSDK& sdk) {
  std::optional<std::array<uint32_t, 4>> version;
  if (in.flag())
    version = {in.number<uint32_t>(), in.number<uint32_t>(), in.number<uint32_t>(),
               in.number<uint32_t>()};
  fake().set_sdk_version(version);
  const uint64_t uin = in.number<uint64_t>();
  fake().set_uin(uin);

  const auto v = version.value_or(std::array<uint32_t, 4>{});
  const std::string text = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                           std::to_string(v[2]) + "." + std::to_string(v[3]);
  const String got = sdk._device_get_sdk_version();
  CHECK_STRING(got, String(std::u16string(text.begin(), text.end())), "version text");
  CHECK(got.length() <= 43, "a version text is at most 43 characters");
  CHECK(sdk._device_get_uin() == uin, "the uin passes unchanged");
}

// A host string from the input: absent one time in eight.
String host_string(Input& in) {
  if (in.below(8) == 0) return String();
  const std::string_view bytes = in.counted();
  Input units(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return String(units.units(bytes.size() / 2));
}

// The operations that send names: 5005 for an absent required name and no vendor call;
// otherwise each name in the locale encoding, and the vendor's result unchanged.
void senders(Input& in, ClassDeviceSDK& sdk) {
  const String name = host_string(in), alias = host_string(in);
  const bool accept = in.flag();
  const int32_t vendor = in.number<int32_t>();
  struct Sender {
    const char* function;
    int32_t (*call)(ClassDeviceSDK&, const String&, const String&, bool);
    const char* argument;
  };
  static constexpr Sender kSenders[] = {
      {"device_erase_binders",
       [](ClassDeviceSDK& s, const String& n, const String&, bool) {
         return s._device_erase_binder(n);
       },
       "user_name"},
      {"device_handle_binder_verify_request",
       [](ClassDeviceSDK& s, const String& n, const String&, bool a) {
         return s._device_handle_binder_verify_request(n, a);
       },
       "user_name"},
      {"device_update_binder_alias",
       [](ClassDeviceSDK& s, const String& n, const String& a, bool) {
         return s._device_update_binder_alias(n, a);
       },
       "user_name"},
      {"device_update_device_nickname",
       [](ClassDeviceSDK& s, const String& n, const String&, bool) {
         return s._device_update_device_nickname(n);
       },
       "nickname"},
      {"device_update_device_nickname",  // the picture's path goes the same way
       [](ClassDeviceSDK& s, const String& n, const String&, bool) {
         return s._device_update_device_avatar(n);
       },
       "nickname"},
  };
  const Sender& s = kSenders[in.below(std::size(kSenders))];
  fake().push_result(s.function, vendor);
  const int32_t result = s.call(sdk, name, alias, accept);
  if (name.is_absent()) {
    CHECK(result == kMissingArgument && fake().calls().empty(),
          std::string(s.function) + ": an absent name gives 5005 and no vendor call");
    return;
  }
  CHECK(result == vendor, std::string(s.function) + ": the vendor's result passes unchanged");
  const auto& call = fake().last(s.function);
  CHECK(call.str(s.argument) == StringToAscIIChars(name),
        std::string(s.function) + ": the name goes out in the locale encoding");
  if (std::string_view(s.function) == "device_update_binder_alias") {
    CHECK(call.str("alias") == StringToAscIIChars(alias),
          "an absent alias goes out as the empty string");
  }
  if (std::string_view(s.function) == "device_handle_binder_verify_request") {
    CHECK(call.arg("is_accept") == static_cast<int64_t>(accept), "is_accept as one byte");
  }
}

void run(Input& in) {
  ClassDeviceSDK sdk;
  for (int ops = 0; !in.empty() && ops < 16; ++ops) {
    fake().reset();
    switch (in.below(6)) {
      case 0:
        binder_list(in, sdk);
        break;
      case 1:
        pending(in, sdk);
        break;
      case 2:
        profile(in, sdk);
        break;
      case 3:
        version_and_uin(in, sdk);
        break;
      case 4:
        senders(in, sdk);
        break;
      default:
        absent_list(sdk);
        break;
    }
  }
}

}  // namespace
}  // namespace corvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzzing::Input in(data, size);
  corvane::fuzzing::run(in);
  return 0;
}
