/*
 * Feeds hand-built native responses to the vendor-facing entry point and checks what the
 * registered host handlers receive and what answer goes back. A capturing handler stores each
 * delivery, so a test can examine the converted response after the call has returned. The shared
 * native record gives its fields telling values, such as lone high bytes, set top bits and null
 * texts, so that a wrong conversion or width shows. Later tests cover null arrays, a missing
 * record, handler order, exceptions, and deliveries from several threads while handlers come and
 * go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using testing::Scoped;

// What one call of the request handlers received.
struct Delivery {
  String voice_id;
  QZCA_EVENT_CS event{};
  // Shares ownership of the response, so it can still be examined after the entry point has
  // returned.
  Ref<QZCA_PARAM_RESPONSE_CS> response;
  String extend_info;
  uint32_t extend_info_len = 0;
};

// Registers a handler that keeps what it receives, for the test's duration.
class Capture {
 public:
  // The handler holds `this`, so the object must stay where it was built. It appends without a
  // lock and so suits only tests that deliver from one thread.
  explicit Capture(bool answer = true)
      : scoped_(&ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
                [this, answer](String id, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS> r,
                               String extend, uint32_t len) {
                  seen_.push_back({id, event, r, extend, len});
                  return answer;
                }) {}

  const std::vector<Delivery>& seen() const { return seen_; }
  // A wrong count is reported as a failure; with no delivery at all, `at` then throws instead of
  // reading an empty vector. The reference holds until another delivery makes the vector grow.
  const Delivery& only() const {
    EXPECT_EQ(seen_.size(), 1u);
    return seen_.at(0);
  }

 private:
  // Declared before the registration, so it is built first and destroyed last: the handler is gone
  // before the vector it writes to.
  std::vector<Delivery> seen_;
  Scoped<CallBackOnRequest> scoped_;
};

// Passes the record as the narrow string the entry point declares. It goes through the noexcept
// entry point, so a throwing handler shows up here as false and not as an exception.
bool deliver(const sdk::_quorin_param_response* record, const char* voice_id = "v-1",
             int32_t event = 5, const char* extend_info = nullptr, uint32_t extend_len = 0) {
  return QuorinCallback::on_request_callback(voice_id, static_cast<sdk::_quorin_event>(event),
                                             reinterpret_cast<const char*>(record), extend_info,
                                             extend_len);
}

// An address that faults when read: a pointer the handler must never follow.
template <class T>
const T* unreadable() {
  // Aligned for T but not null, so a null check alone would let it through. Only a count of zero
  // keeps it from being read.
  return reinterpret_cast<const T*>(alignof(T));
}

// A native response with every field set to a value of its own, and the arrays it points at.
struct NativeResponse {
  // The arrays live in the object because the record points into them. A copy's pointers would
  // still lead to the original's arrays, which is why copying is deleted below.
  sdk::_quorin_param_resource resources[3]{};
  sdk::_quorin_param_res_group groups[2]{};
  sdk::_quorin_param_response record{};

  NativeResponse() {
    // A lone E4 is not valid UTF-8, so an id sent through the UTF-8 decoder by mistake would not
    // give the expected U+FFE4.
    record.skill_info = {.name = "\xE5\xA4\xA9", .id = "s\xE4", .type = -4, .reserved_20 = {}};
    record.last_skill_info = {.name = "last", .id = nullptr, .type = 12, .reserved_20 = {}};
    record.error_code = -3;
    std::strcpy(record.voice_id, "vid-52");
    sdk::_quorin_param_context& c = record.context;
    c.id = "c\xE4";
    // Above 2^31, so a signed 32-bit step on the way would turn it negative.
    c.speak_timeout = 4000000000u;
    c.silent_timeout = 17;
    c.voice_request_begin = 1;
    c.voice_request_end = 0;
    c.wakeup_profile = static_cast<sdk::_quorin_wakeup_profile>(1);
    c.wakeup_type = static_cast<sdk::_quorin_wakeup_type>(3);
    c.wakeup_word = "\xC3\xA9t\xC3\xA9";
    // Sets bit 40 and bit 0, so losing either half of the 64 bits changes the value.
    c.request_param = (uint64_t{1} << 40) + 1;
    c.local_tts_version = -7;
    // Filled natively, yet never read: the host context keeps a fresh skill.
    c.skill_info = {.name = "ctx-skill", .id = "ctx-id", .type = 9, .reserved_20 = {}};
    record.request_text = "what's the weather";
    record.response_type = static_cast<sdk::_quorin_response_type>(-1);
    record.response_data = "{\"a\":1}";
    record.intent_info = nullptr;
    // The offset is 2^32 + 5, whose low 32 bits are 5. The next resource holds 0xFFFFFFFF, the
    // largest offset that passes without loss.
    resources[0] = {.format = static_cast<sdk::_quorin_resource_format>(0),
                    .reserved_4 = {},
                    .id = "r0",
                    .content = "\xE4\xB8\xAD",
                    .play_count = -1,
                    .reserved_28 = {},
                    .offset = (uint64_t{1} << 32) + 5,
                    .extend_buffer = "x0"};
    resources[1] = {.format = static_cast<sdk::_quorin_resource_format>(89),
                    .reserved_4 = {},
                    .id = "r\xE4",
                    .content = nullptr,
                    .play_count = 2,
                    .reserved_28 = {},
                    .offset = 0xFFFFFFFF,
                    .extend_buffer = nullptr};
    // Pairs a null id with empty content: both must reach the host as empty text.
    resources[2] = {.format = static_cast<sdk::_quorin_resource_format>(1234),
                    .reserved_4 = {},
                    .id = nullptr,
                    .content = "",
                    .play_count = 0,
                    .reserved_28 = {},
                    .offset = 0,
                    .extend_buffer = "x2"};
    // A group with no resources: the pointer beside its count is never read.
    groups[0] = {.resources = unreadable<sdk::_quorin_param_resource>(),
                 .resources_size = 0,
                 .reserved_12 = {}};
    groups[1] = {.resources = resources, .resources_size = 3, .reserved_12 = {}};
    record.resource_groups_size = 2;
    record.resource_groups = groups;
    record.wakeup_flag = static_cast<sdk::_quorin_wakeup_flag>(6);
    record.play_behavior = static_cast<sdk::_quorin_playlist_action>(5);
    record.resource_list_type = -9;
    record.rsp_text = "sunny";
    record.control_id = 0x80000001;
    // One character beyond U+FFFF, which takes a surrogate pair in the host's UTF-16 text.
    record.control_value = "\xF0\x9F\x98\x80";
  }
  NativeResponse(const NativeResponse&) = delete;
};

TEST(Response, EveryFieldReachesTheHostWithItsOwnConversion) {
  const NativeResponse native;
  Capture capture;
  EXPECT_TRUE(deliver(&native.record));
  const Ref<QZCA_PARAM_RESPONSE_CS> r = capture.only().response;
  ASSERT_NE(r, nullptr);

  // Names and UTF-8 texts are decoded; ids are widened byte by byte.
  EXPECT_EQ(r->GetVoiceId(), String(u"vid-52"));
  EXPECT_EQ(r->GetErrorCode(), -3);
  EXPECT_EQ(r->GetSkillInfo().name, String(u"\u5929"));
  EXPECT_EQ(r->GetSkillInfo().id, String(u"s\uFFE4"));
  EXPECT_EQ(r->GetSkillInfo().type, -4);
  EXPECT_EQ(r->GetLastSkillInfo().name, String(u"last"));
  // The native id is null here; the host gets an empty text, not an absent one.
  EXPECT_EQ(r->GetLastSkillInfo().id, String(u""));
  EXPECT_EQ(r->GetLastSkillInfo().type, 12);
  EXPECT_EQ(r->Getrequest_text(), String(u"what's the weather"));
  // The native value is -1, and the host field is unsigned.
  EXPECT_EQ(r->Getresponse_type(), 0xFFFFFFFFu);
  EXPECT_EQ(r->Getresponse_data(), String(u"{\"a\":1}"));
  EXPECT_EQ(r->Getintent_info(), String(u""));  // null text: empty, not absent
  EXPECT_EQ(r->Getrsp_text(), String(u"sunny"));
  EXPECT_EQ(r->Getwakeup_flag(), 6u);
  EXPECT_EQ(r->Getplay_behavior(), static_cast<QZCA_PLAYLIST_ACTION_CS>(5));
  EXPECT_EQ(r->Getresource_list_type(), -9);
  EXPECT_EQ(r->Getcontrol_id(), 0x80000001u);
  EXPECT_EQ(r->Getcontrol_value(), String(u"\U0001F600"));

  const Ref<QZCA_PARAM_CONTEXT_CS> c = r->Getcontext();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Getid(), String(u"c\uFFE4"));
  EXPECT_EQ(c->Getspeak_timeout(), 4000000000u);
  EXPECT_EQ(c->Getsilent_timeout(), 17u);
  EXPECT_TRUE(c->Getvoice_request_begin());
  EXPECT_FALSE(c->Getvoice_request_end());
  EXPECT_EQ(c->Getwakeup_profile(), QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near);
  EXPECT_EQ(c->Getwakeup_type(), QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_free);
  EXPECT_EQ(c->Getwakeup_word(), String(u"\u00E9t\u00E9"));
  EXPECT_EQ(c->Getrequest_param(), (uint64_t{1} << 40) + 1);
  EXPECT_EQ(c->Getlocal_tts_version(), -7);
  // A converted text is never absent, since even a null pointer gives an empty one. Absent name
  // and id therefore prove that the context's own skill was not converted.
  EXPECT_TRUE(c->Getskill_info().name.is_absent());
  EXPECT_TRUE(c->Getskill_info().id.is_absent());
  EXPECT_EQ(c->Getskill_info().type, 0);
}

TEST(Response, GroupsAndResourcesKeepArrayOrderAndCounts) {
  const NativeResponse native;
  Capture capture;
  deliver(&native.record);
  const Ref<QZCA_PARAM_RESPONSE_CS> r = capture.only().response;

  EXPECT_EQ(r->Getresource_groups_size(), 2u);
  const auto groups = r->Getresource_groups();
  ASSERT_EQ(groups->count(), 2);
  // This group's pointer faults when read, so arriving here at all shows that a zero count stops
  // the walk.
  EXPECT_EQ(groups->item(0)->GetResourceSize(), 0u);
  EXPECT_EQ(groups->item(0)->GetResource()->count(), 0);
  EXPECT_EQ(groups->item(1)->GetResourceSize(), 3u);
  const auto resources = groups->item(1)->GetResource();
  // Fatal on a mismatch, because the loop below indexes three items.
  ASSERT_EQ(resources->count(), 3);

  struct Expected {
    int32_t format;
    std::u16string id;
    std::u16string content;
    int32_t play_count;
    uint32_t offset;
    std::u16string extend_buffer;
  } expected[] = {
      {0, u"r0", u"\u4E2D", -1, 5, u"x0"},  // offset 2^32 + 5 keeps its low 32 bits
      {89, u"r\uFFE4", u"", 2, 0xFFFFFFFF, u""},
      {1234, u"", u"", 0, 0, u"x2"},
  };
  for (int32_t i = 0; i < 3; ++i) {
    const auto& e = expected[i];
    const auto& got = resources->item(i);
    // Compared as a number: format 1234 must pass through the enum unchanged.
    EXPECT_EQ(static_cast<int32_t>(got->Getformat()), e.format) << "resource " << i;
    EXPECT_EQ(got->Getid(), String(e.id)) << "resource " << i;
    EXPECT_EQ(got->Getcontent(), String(e.content)) << "resource " << i;
    EXPECT_EQ(got->Getplay_count(), e.play_count) << "resource " << i;
    EXPECT_EQ(got->Getoffset(), e.offset) << "resource " << i;
    EXPECT_EQ(got->Getextend_buffer(), String(e.extend_buffer)) << "resource " << i;
  }
}

TEST(Response, EachFlagByteIsReadAloneAndAnyNonzeroValueIsTrue) {
  using Flag = uint8_t sdk::_quorin_param_response::*;
  using Getter = bool (QZCA_PARAM_RESPONSE_CS::*)() const;
  // Pairs each native byte with its host getter through member pointers, so one loop can set a
  // single flag and read them all.
  const struct {
    const char* name;
    Flag flag;
    Getter get;
  } flags[] = {
      {"216 has_more_playlist", &sdk::_quorin_param_response::has_more_playlist,
       &QZCA_PARAM_RESPONSE_CS::Gethas_more_playlist},
      {"217 has_history_playlist", &sdk::_quorin_param_response::has_history_playlist,
       &QZCA_PARAM_RESPONSE_CS::Gethas_history_playlist},
      {"218 is_recovery", &sdk::_quorin_param_response::is_recovery,
       &QZCA_PARAM_RESPONSE_CS::Getis_recovery},
      {"219 is_notify", &sdk::_quorin_param_response::is_notify,
       &QZCA_PARAM_RESPONSE_CS::Getis_notify},
      {"256 has_more_playlist_up", &sdk::_quorin_param_response::has_more_playlist_up,
       &QZCA_PARAM_RESPONSE_CS::Gethas_more_playlist_up},
  };
  for (const auto& set : flags) {
    // 2 has its lowest bit clear and 0xFF has every bit set, so neither a comparison with 1 nor a
    // test of the lowest bit would pass for all three values.
    for (int value : {1, 2, 0xFF}) {
      // All other fields are zero, which also covers a record whose texts and arrays are all null.
      sdk::_quorin_param_response record{};
      record.*set.flag = static_cast<uint8_t>(value);
      // Made anew for each value, so that `only` sees one delivery and the previous handler is
      // already removed.
      Capture capture;
      deliver(&record);
      const auto& r = capture.only().response;
      for (const auto& other : flags) {
        // True is expected only where the flag read is the flag set, so two swapped flags fail in
        // both rows.
        EXPECT_EQ(((*r).*(other.get))(), other.flag == set.flag)
            << set.name << " = " << value << ", reading " << other.name;
      }
    }
  }
}

TEST(Response, TheInlineVoiceIdIsReadWithinItsThirtySixBytes) {
  // The lengths 35 and 36 lie on either side of the limit: with 35 bytes the last one is still a
  // zero, with 36 nothing ends the text but the array itself.
  struct Case {
    const char* name;
    std::string bytes;  // written at offset 52, at most 36
    std::u16string expected;
  } cases[] = {
      {"first byte zero", "", u""},
      {"terminated", "abc", u"abc"},
      {"high byte", "\xE4", u"\uFFE4"},
      {"35 bytes and a zero", std::string(35, 'y'), std::u16string(35, u'y')},
      {"36 bytes, no zero", std::string(36, 'x'), std::u16string(36, u'x')},
  };
  for (const Case& c : cases) {
    NativeResponse native;
    // Clears the "vid-52" the constructor wrote, whose tail would otherwise follow a shorter text.
    std::memset(native.record.voice_id, 0, sizeof native.record.voice_id);
    // Copies without a terminator, which strcpy would have written one byte past the array in the
    // 36-byte case.
    std::memcpy(native.record.voice_id, c.bytes.data(), c.bytes.size());
    // The field after it holds text, so a read past the array would show.
    native.record.context.id = "tail";
    Capture capture;
    deliver(&native.record);
    EXPECT_EQ(capture.only().response->GetVoiceId(), String(c.expected)) << c.name;
  }
}

TEST(Response, ANullArrayBesideANonzeroCountGivesNoElements) {
  NativeResponse native;
  native.groups[1].resources = nullptr;  // still says 3
  {
    // Each block has its own capture, removed at the block's end, so the second delivery is not
    // counted here.
    Capture capture;
    deliver(&native.record);
    const auto groups = capture.only().response->Getresource_groups();
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->item(1)->GetResource()->count(), 0);
    // The count matches the list, so walking the list by it stays within the list.
    EXPECT_EQ(groups->item(1)->GetResourceSize(), 0u);
  }
  // Now the outer array is missing: both groups vanish and the count of 2 is reported as 0.
  native.record.resource_groups = nullptr;  // still says 2
  {
    Capture capture;
    deliver(&native.record);
    const auto& r = capture.only().response;
    EXPECT_EQ(r->Getresource_groups()->count(), 0);
    EXPECT_EQ(r->Getresource_groups_size(), 0u);
  }
}

TEST(Response, ArgumentsBesideTheRecordPassWithTheirConversions) {
  const NativeResponse native;
  // The last row gives the same three bytes to both texts: as an id they widen to three units, as
  // extra information they decode to the single character U+4E2D. The length reaches the handler
  // as given, even 10 beside "abc" or 3 beside a null text.
  struct Case {
    const char* name;
    const char* voice_id;
    int32_t event;
    const char* extend_info;
    uint32_t extend_info_len;
    std::u16string id;
    std::u16string extend;
  } cases[] = {
      {"length not used to cut the text", "v-1", 5, "abc", 10, u"v-1", u"abc"},
      {"event without a member", "v-2", 20, "", 0, u"v-2", u""},
      {"nulls are empty", nullptr, 0, nullptr, 3, u"", u""},
      {"id widened, extra text decoded", "\xE4\xB8\xAD", 7, "\xE4\xB8\xAD", 3,
       u"\uFFE4\uFFB8\uFFAD", u"\u4E2D"},
  };
  for (const Case& c : cases) {
    Capture capture;
    deliver(&native.record, c.voice_id, c.event, c.extend_info, c.extend_info_len);
    const Delivery& d = capture.only();
    EXPECT_EQ(d.voice_id, String(c.id)) << c.name;
    EXPECT_EQ(static_cast<int32_t>(d.event), c.event) << c.name;
    EXPECT_EQ(d.extend_info, String(c.extend)) << c.name;
    EXPECT_EQ(d.extend_info_len, c.extend_info_len) << c.name;
  }
}

TEST(Response, NoRecordGivesTheHandlersAFreshResponse) {
  Capture capture;
  deliver(nullptr, "v-9", /*qzca_event_on_idle*/ 0, "abc", 3);
  const Delivery& d = capture.only();
  EXPECT_EQ(d.voice_id, String(u"v-9"));
  EXPECT_EQ(d.event, QZCA_EVENT_CS::qzca_event_on_idle);
  EXPECT_EQ(d.extend_info, String(u"abc"));
  const auto& r = d.response;
  ASSERT_NE(r, nullptr);
  // Absent, not empty: with no record nothing is converted, so the texts keep the state of a new
  // response.
  EXPECT_TRUE(r->GetVoiceId().is_absent());
  EXPECT_TRUE(r->Getrequest_text().is_absent());
  EXPECT_TRUE(r->GetSkillInfo().name.is_absent());
  // A handler must allow for a null context here, whereas a response built from a record has one.
  // The group list exists in both cases and can be walked without a check.
  EXPECT_EQ(r->Getcontext(), nullptr);
  ASSERT_NE(r->Getresource_groups(), nullptr);
  EXPECT_EQ(r->Getresource_groups()->count(), 0);
  EXPECT_EQ(r->GetErrorCode(), 0);
  EXPECT_FALSE(r->Gethas_more_playlist());
}

TEST(Response, TheLastHandlerAnswersAndEachCallGetsItsOwnRecords) {
  const NativeResponse native;
  EXPECT_FALSE(deliver(&native.record));  // no handler
  // Holding the responses keeps the first one alive, so the second cannot reuse its address and
  // the pointer comparisons below mean something.
  std::vector<Ref<QZCA_PARAM_RESPONSE_CS>> order;
  Scoped<CallBackOnRequest> yes(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [&](String, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS> r, String, uint32_t) {
        order.push_back(r);
        return true;
      });
  // One handler is registered and runs once, filling order[0].
  EXPECT_TRUE(deliver(&native.record));
  Scoped<CallBackOnRequest> no(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [&](String, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
        order.push_back(nullptr);
        return false;
      });
  // Both handlers run: the first adds order[1] and answers true, the second adds a null and
  // answers false. The later answer wins.
  EXPECT_FALSE(deliver(&native.record));
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[2], nullptr);   // the second handler ran after the first
  EXPECT_NE(order[0], order[1]);  // a new response for every call
  EXPECT_NE(order[0]->Getcontext(), order[1]->Getcontext());
}

TEST(Response, AHandlerFailureIsContainedAtTheEntryPointOnly) {
  const NativeResponse native;
  int later = 0;
  // Registered first, so its exception ends the round before the counting handler is reached. Had
  // that one run, `later` would be 1 and the answer true.
  Scoped<CallBackOnRequest> thrower(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [](String, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) -> bool {
        throw std::runtime_error("handler failed");
      });
  Scoped<CallBackOnRequest> counter(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [&](String, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
        ++later;
        return true;
      });
  EXPECT_FALSE(deliver(&native.record));  // the vendor gets the neutral answer
  EXPECT_EQ(later, 0);
  // Calls the inner handler directly, without the wrapper that turns an exception into false, so
  // the exception reaches the caller.
  EXPECT_THROW(ClassDeviceSDK::on_request_callback("v", static_cast<sdk::_quorin_event>(5),
                                                   reinterpret_cast<const char*>(&native.record),
                                                   nullptr, 0),
               std::runtime_error);
  EXPECT_EQ(later, 0);
}

// Eight vendor threads deliver at once while another adds and removes a handler: the two
// handlers registered throughout see every response exactly once, each with its own records.
TEST(Response, ConcurrentDeliveriesReachEveryStandingHandlerOnce) {
  constexpr int kThreads = 8;
  constexpr int kDeliveries = 300;
  // Guards both maps, which the vendor threads fill at the same time. The other counters are
  // atomic and need no lock.
  std::mutex mutex;
  std::map<std::string, int> seen_by[2];
  std::atomic<int> foreign{0};
  auto standing = [&](int which) {
    // `which` is a parameter of the outer lambda and is gone once that returns, so it is copied;
    // everything else refers to the test's own variables.
    return [&, which](String id, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS> r, String, uint32_t) {
      // The record was built for this call: its inline id matches the argument.
      if (r->GetVoiceId() != id || r->Getresource_groups()->count() != 1) ++foreign;
      const std::u16string_view units = id.view();
      std::lock_guard<std::mutex> hold(mutex);
      // The ids hold only digits and a hyphen, so narrowing each unit to a char loses nothing.
      ++seen_by[which][std::string(units.begin(), units.end())];
      return true;
    };
  };
  Scoped<CallBackOnRequest> first(&ClassDeviceSDK::add_callBackOnRequest,
                                  &ClassDeviceSDK::remove_callBackOnRequest, standing(0));
  Scoped<CallBackOnRequest> second(&ClassDeviceSDK::add_callBackOnRequest,
                                   &ClassDeviceSDK::remove_callBackOnRequest, standing(1));

  std::atomic<bool> done{false};
  std::thread churn([&] {
    // Answers true because, while registered, it comes last and its answer is the one returned.
    // The same object is used to add and to remove, so the removal finds it.
    const CallBackOnRequest passing(
        [](String, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) { return true; });
    while (!done.load()) {
      ClassDeviceSDK::add_callBackOnRequest(passing);
      ClassDeviceSDK::remove_callBackOnRequest(passing);
    }
  });
  std::atomic<int> refused{0};
  std::vector<std::thread> vendor;
  for (int t = 0; t < kThreads; ++t) {
    vendor.emplace_back([&, t] {
      // Each thread needs its own record, since it rewrites the inline id before every delivery.
      NativeResponse native;
      native.record.resource_groups_size = 1;
      // Points at the group with three resources and reports one group, so the handlers can tell
      // this response from a fresh one, which has none.
      native.record.resource_groups = &native.groups[1];
      for (int i = 0; i < kDeliveries; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        // The longest id is "7-299", well within the 36 bytes.
        std::strcpy(native.record.voice_id, id.c_str());
        // Every handler answers true, so false would mean a lost answer or a failure.
        if (!deliver(&native.record, id.c_str())) ++refused;
      }
    });
  }
  // The vendor threads are joined before the churn is told to stop, so handlers keep changing
  // during all the deliveries.
  for (auto& thread : vendor) thread.join();
  done = true;
  churn.join();

  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(foreign.load(), 0);
  for (int which = 0; which < 2; ++which) {
    // Each handler must have seen 8 × 300 = 2400 different ids. With the count of 1 for each id
    // below, this rules out both lost and repeated deliveries.
    ASSERT_EQ(seen_by[which].size(), size_t{kThreads * kDeliveries}) << "handler " << which;
    for (const auto& [id, times] : seen_by[which]) {
      EXPECT_EQ(times, 1) << "handler " << which << ", response " << id;
    }
  }
}

}  // namespace
}  // namespace corvane
