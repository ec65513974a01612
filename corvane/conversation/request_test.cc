/*
 * Runs the request and cancel calls of ClassDeviceSDK against a fake vendor library that records
 * what each call received and plays back queued results and ids. Most tests fill a host context or
 * a byte array, send it through the fixture's helper, then read the recorded call to check layout,
 * text encoding, length and staging. The fixture's id record starts with a known text, so a
 * refused request shows as an unchanged id and a sent one as a replaced id. The fake keeps its
 * records between calls, so table-driven tests reset it before a case that looks up the last call.
 */
#include "corvane/conversation/request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"

namespace corvane {
namespace {

using testing::Bytes;
using testing::Call;
using testing::fake;

// The bytes 1, 2, 3, ... (wrapping, never zero), so a zero in the staged data can only come
// from the staging buffer.
ByteArrayRef pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  // Index 254 gives 255 and index 255 starts again at 1, so the remainder by 255, not 256, is what
  // keeps zero out.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i % 255 + 1);
  return std::make_shared<ByteArray>(std::move(bytes));
}

Ref<VOICE_ID_CS> voice_id_holding(const char16_t* text) {
  auto id = std::make_shared<VOICE_ID_CS>();
  id->Set(text);
  return id;
}

// Starts at the highest byte and shifts down to the lowest, so 04 03 02 01 with width 4 gives
// 0x01020304. The width may be at most 8. A field reaching past the record throws from `at`
// instead of reading stray memory.
uint64_t little_endian(const Bytes& bytes, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | bytes.at(offset + i);
  return value;
}

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override { fake().reset(); }

  // Takes the length before the data, the reverse of _quorin_request. The default context is built
  // anew at each call, so no test inherits fields set by another. The id of the request lands in
  // `id_`.
  int32_t send(
      uint32_t length, const ByteArrayRef& data,
      const Ref<QZCA_PARAM_CONTEXT_CS>& context = std::make_shared<QZCA_PARAM_CONTEXT_CS>(),
      QZCA_CHAT_TYPE_CS type = QZCA_CHAT_TYPE_CS::qzca_chat_via_voice) {
    return sdk_._quorin_request(id_, type, data, length, context);
  }

  ClassDeviceSDK sdk_;
  // The text "old" marks a record that no request has written to.
  Ref<VOICE_ID_CS> id_ = voice_id_holding(u"old");
};

TEST_F(RequestTest, ContextRecordHoldsEveryFieldAtItsOffsetAndZeroElsewhere) {
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  context->Setid(u"ctx-\u00E9");  // locale encoding: one byte E9 in the "C" locale
  // Four different bytes, so a wrong byte order or a shifted offset changes the value read back.
  context->Setspeak_timeout(0x01020304);
  context->Setsilent_timeout(0xA0B0C0D0);
  context->Setvoice_request_begin(true);
  context->Setvoice_request_end(false);
  context->Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near);
  context->Setwakeup_type(static_cast<QZCA_WAKEUP_TYPE_CS>(77));  // no member: passes unchanged
  context->Setwakeup_word(u"hi \u00E9");                          // UTF-8: C3 A9
  context->Setrequest_param(0x1122334455667788);
  context->Setlocal_tts_version(-2);
  context->Setskill_info({.name = u"\u5929\u6C14", .id = u"sk-\u00E9", .type = -7});

  ASSERT_EQ(send(0, pattern(0), context), 0);
  const Call& c = fake().last("quorin_request");
  const Bytes& record = c.bytes("context");
  ASSERT_EQ(record.size(), 80u);

  // The gaps are listed like fields and must be zero. Together with the four 8-byte pointers
  // further down, the rows cover all 80 bytes. Negative values are expected in their unsigned
  // 32-bit form: -2 is 0xFFFFFFFE and -7 is 0xFFFFFFF9.
  struct Field {
    const char* name;
    size_t offset;
    size_t width;
    uint64_t expected;
  } fields[] = {
      {"speak_timeout", 8, 4, 0x01020304},
      {"silent_timeout", 12, 4, 0xA0B0C0D0},
      {"voice_request_begin", 16, 1, 1},
      {"voice_request_end", 17, 1, 0},
      {"gap 18", 18, 2, 0},
      {"wakeup_profile", 20, 4, 1},
      {"wakeup_type", 24, 4, 77},
      {"gap 28", 28, 4, 0},
      {"request_param", 40, 8, 0x1122334455667788},
      {"local_tts_version", 48, 4, 0xFFFFFFFE},
      {"gap 52", 52, 4, 0},
      {"skill type", 72, 4, 0xFFFFFFF9},
      {"skill gap 76", 76, 4, 0},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(little_endian(record, f.offset, f.width), f.expected) << f.name;
  }
  // The four pointers, at their offsets, and their texts, each in its own encoding.
  const struct {
    const char* name;
    size_t offset;
  } pointers[] = {{"context.id", 0},
                  {"context.wakeup_word", 32},
                  {"context.skill_info.name", 56},
                  {"context.skill_info.id", 64}};
  for (const auto& p : pointers) {
    // The address stored in the record must be the one the fake followed to read the text, which
    // ties each offset to its name.
    EXPECT_EQ(little_endian(record, p.offset, 8), reinterpret_cast<uintptr_t>(c.ptr(p.name)))
        << p.name;
  }
  // Both ids contain U+00E9, yet the context id goes out as the single byte E9 and the skill id as
  // C3 A9. The two cannot share a converter.
  EXPECT_EQ(c.str("context.id"), "ctx-\xE9");
  EXPECT_EQ(c.str("context.wakeup_word"), "hi \xC3\xA9");
  EXPECT_EQ(c.str("context.skill_info.name"), "\xE5\xA4\xA9\xE6\xB0\x94");
  EXPECT_EQ(c.str("context.skill_info.id"), "sk-\xC3\xA9");
}

TEST_F(RequestTest, OnlyTheWakeUpWordIsSentAsNullWhenItHasNoText) {
  // One text goes into all four fields. `id_sent` is what the context id, skill name and skill id
  // must carry; the expectation for the wake-up word is derived from it below. The third text is
  // built with an explicit length, because a plain literal would end at its leading zero.
  struct Case {
    const char* name;
    String text;
    std::optional<std::string> id_sent;
  } cases[] = {
      {"absent", String(), ""},
      {"empty", String(u""), ""},
      {"leading U+0000", String(std::u16string(u"\0ab", 3)), ""},
      {"text", String(u"ab"), "ab"},
  };
  for (const Case& c : cases) {
    fake().reset();
    auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
    context->Setid(c.text);
    context->Setwakeup_word(c.text);
    context->Setskill_info({.name = c.text, .id = c.text, .type = 0});
    send(0, pattern(0), context);
    const Call& call = fake().last("quorin_request");
    EXPECT_EQ(call.str("context.id"), c.id_sent) << c.name;
    EXPECT_EQ(call.str("context.skill_info.name"), c.id_sent) << c.name;
    EXPECT_EQ(call.str("context.skill_info.id"), c.id_sent) << c.name;
    // An empty id is a pointer to a zero byte; an empty wake-up word is the null pointer.
    EXPECT_EQ(call.str("context.wakeup_word"), c.id_sent == "" ? std::nullopt : c.id_sent)
        << c.name;
  }
}

TEST_F(RequestTest, AContextIdTheLocaleCannotRepresentIsSentEmpty) {
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  // One character outside the locale empties the whole id: not even the "id-" before it is sent.
  context->Setid(u"id-\u4E2D");
  context->Setskill_info({.name = u"\u4E2D", .id = u"\u4E2D", .type = 0});
  send(0, pattern(0), context);
  const Call& c = fake().last("quorin_request");
  EXPECT_EQ(c.str("context.id"), "");
  // The skill name holds the same character but goes out as UTF-8, so it survives.
  EXPECT_EQ(c.str("context.skill_info.name"), "\xE4\xB8\xAD");
}

// The data reaches the vendor library exactly, with its length; below the fixed size the
// staged copy is followed by zeros to the buffer's end, which the fake can see only while
// the call runs.
TEST_F(RequestTest, BytesAreStagedExactlyInTheFixedBufferUpTo2048AndOnTheHeapAbove) {
  // The array length and the length sent differ in two rows, to show that the length argument
  // decides how much is copied and which buffer is used. 2048 is the last length that stays in the
  // fixed buffer.
  struct Case {
    const char* name;
    size_t array_length;
    uint32_t length;
    bool on_heap;
  } cases[] = {
      {"empty array, length 0", 0, 0, false}, {"10 of 20 bytes", 20, 10, false},
      {"2047 bytes", 2047, 2047, false},      {"2048 bytes", 2048, 2048, false},
      {"2049 bytes", 2049, 2049, true},       {"3000 of 5000 bytes", 5000, 3000, true},
  };
  for (const Case& c : cases) {
    fake().reset();
    const ByteArrayRef data = pattern(c.array_length);
    // Where the bytes are staged cannot be told from the recorded call, so a buffer of the same
    // size is built here and asked directly.
    EXPECT_EQ(StagingBuffer(*data, c.length).on_heap(), c.on_heap) << c.name;

    bool hook_ran = false;
    fake().on_call("quorin_request", [&](const Call& call) {
      // Set before the assertions, since a failed ASSERT leaves only this lambda and not the test.
      hook_ran = true;
      const auto* staged = static_cast<const uint8_t*>(call.ptr("data"));
      ASSERT_NE(staged, nullptr) << c.name;
      // With 10 of 20 bytes this checks bytes 10 to 2047. The pattern has no zeros, so an eleventh
      // byte copied by mistake would show. From 2048 bytes up the loop has nothing to check.
      for (size_t i = c.length; i < StagingBuffer::kFixedSize; ++i) {
        ASSERT_EQ(staged[i], 0) << c.name << ": byte " << i;
      }
    });
    send(c.length, data, std::make_shared<QZCA_PARAM_CONTEXT_CS>(),
         QZCA_CHAT_TYPE_CS::qzca_chat_via_text);
    // Without this, a hook that never ran would let the zero check pass unnoticed.
    ASSERT_TRUE(hook_ran) << c.name;
    const Call& call = fake().last("quorin_request");
    EXPECT_EQ(call.arg<uint32_t>("len"), c.length) << c.name;
    EXPECT_EQ(call.bytes("data"), Bytes(data->data(), data->data() + c.length)) << c.name;
  }
}

TEST_F(RequestTest, ALengthBeyondTheArrayThrowsTheHostIndexErrorAndSendsNothing) {
  // Lengths 101 and 2049 fall on either side of the fixed size, so both staging paths must refuse.
  // The largest length would wrap to 0 if one were added to it in 32 bits.
  struct Case {
    const char* name;
    size_t array_length;
    uint32_t length;
  } cases[] = {
      {"one byte of none", 0, 1},
      {"fixed buffer, one past the end", 100, 101},
      {"heap buffer, one past the end", 2048, 2049},
      {"largest length", 10, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(send(c.length, pattern(c.array_length)), std::out_of_range) << c.name;
    // There is no reset between cases, so the count must stay zero over all the rows so far.
    EXPECT_EQ(fake().count("quorin_request"), 0u) << c.name;
    EXPECT_EQ(id_->Get(), String(u"old")) << c.name;
  }
}

// The id record is refused like the other two: without it the host could never learn the
// id of the request it sent.
TEST_F(RequestTest, AbsentArgumentsGive5005AndSendNothing) {
  const auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  struct Case {
    const char* name;
    bool voice_id;
    ByteArrayRef data;
    Ref<QZCA_PARAM_CONTEXT_CS> context;
    QZCA_CHAT_TYPE_CS type;
  } cases[] = {
      {"intent without data", true, nullptr, context, QZCA_CHAT_TYPE_CS::qzca_chat_via_intent},
      {"data without context", true, pattern(4), nullptr, QZCA_CHAT_TYPE_CS::qzca_chat_via_voice},
      {"neither", true, nullptr, nullptr, QZCA_CHAT_TYPE_CS::qzca_chat_via_text},
      {"no id record", false, pattern(4), context, QZCA_CHAT_TYPE_CS::qzca_chat_via_voice},
  };
  for (const Case& c : cases) {
    const Ref<VOICE_ID_CS> id = c.voice_id ? id_ : nullptr;
    // A length beyond the data shows that nothing was staged either.
    EXPECT_EQ(sdk_._quorin_request(id, c.type, c.data, 100, c.context), 5005) << c.name;
    EXPECT_EQ(fake().count("quorin_request"), 0u) << c.name;
    EXPECT_EQ(id_->Get(), String(u"old")) << c.name;
  }
}

TEST_F(RequestTest, TheIdTheVendorWroteIsStoredWhateverTheResult) {
  // The byte E4 becomes U+FFE4 because it is widened as a signed value: E4 is -28, and -28 in 16
  // bits is FFE4. When the vendor writes nothing, the zeroed buffer reads as empty text and still
  // replaces "old". Text that fills all 100 bytes ends at the buffer's end.
  struct Case {
    const char* name;
    int32_t result;
    std::optional<std::string> written;
    std::u16string expected;
  } cases[] = {
      {"success", 0, "v-1", u"v-1"},
      {"failure", 5001, "v-\xE4", u"v-\uFFE4"},
      {"nothing written", 7, std::nullopt, u""},
      {"100 bytes, no terminator", 3, std::string(100, 'x'), std::u16string(100, u'x')},
  };
  for (const Case& c : cases) {
    fake().reset();
    fake().push_result("quorin_request", c.result);
    fake().set_voice_id(c.written);
    EXPECT_EQ(send(2, pattern(2)), c.result) << c.name;
    EXPECT_EQ(id_->Get(), String(c.expected)) << c.name;  // present, never absent
    // The buffer the vendor received was all zeros.
    EXPECT_EQ(fake().last("quorin_request").bytes("voice_id"), Bytes(100, 0)) << c.name;
  }
}

TEST_F(RequestTest, EveryRequestKindPassesUnchanged) {
  // The kind is not checked against a range: 42 and -1 must arrive as they are.
  for (int32_t kind : {0, 1, 2, 3, 4, 42, -1}) {
    fake().reset();
    send(1, pattern(1), std::make_shared<QZCA_PARAM_CONTEXT_CS>(),
         static_cast<QZCA_CHAT_TYPE_CS>(kind));
    EXPECT_EQ(fake().last("quorin_request").arg<int32_t>("type"), kind) << "kind " << kind;
  }
}

// Requests from several threads at once share nothing: each call carries its own thread's
// data and context, and each host record gets the id of its own call.
TEST_F(RequestTest, ConcurrentRequestsKeepTheirOwnDataAndIds) {
  constexpr int kThreads = 8;
  constexpr int kRequests = 50;
  // Queues one distinct id for each of the 400 requests, before any thread starts.
  for (int i = 0; i < kThreads * kRequests; ++i) fake().push_voice_id("id-" + std::to_string(i));

  // Sized before the threads start, and each thread appends only to its own element, so no lock is
  // needed.
  std::vector<std::vector<std::u16string>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ClassDeviceSDK sdk;
      auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
      // The thread number travels as one digit at the end of the context id and is read back from
      // there below, so this works for at most ten threads.
      context->Setid(String(u"thread-" + std::u16string(1, static_cast<char16_t>(u'0' + t))));
      // Threads 0 to 4 send 2040 to 2048 bytes from the fixed buffer; threads 5 to 7 send 2050 to
      // 2054 from the heap.
      const uint32_t length = 2040 + static_cast<uint32_t>(t) * 2;  // either side of 2048
      auto data = std::make_shared<ByteArray>(std::vector<uint8_t>(length, uint8_t(t + 1)));
      for (int r = 0; r < kRequests; ++r) {
        auto id = std::make_shared<VOICE_ID_CS>();
        sdk._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_voice, data, length, context);
        // Copies the text, because the id record dies at the end of this round.
        ids[t].emplace_back(id->Get().view());
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // The fake hands out ids in the order it records calls.
  const std::vector<Call> calls = fake().calls("quorin_request");
  ASSERT_EQ(calls.size(), size_t{kThreads * kRequests});
  std::map<std::u16string, int> thread_of_id;
  for (size_t i = 0; i < calls.size(); ++i) {
    const int t = calls[i].str("context.id")->back() - '0';
    const Bytes& data = calls[i].bytes("data");
    EXPECT_EQ(data.size(), 2040u + static_cast<size_t>(t) * 2) << "call " << i;
    EXPECT_EQ(data, Bytes(data.size(), uint8_t(t + 1))) << "call " << i;
    // Call number i was given "id-i", so this maps each id to the thread whose context the call
    // carried. The loop below then checks that the same thread's host record received it.
    const std::string id = "id-" + std::to_string(i);
    thread_of_id[std::u16string(id.begin(), id.end())] = t;
  }
  for (int t = 0; t < kThreads; ++t) {
    for (const auto& id : ids[t]) EXPECT_EQ(thread_of_id.at(id), t);
  }
}

TEST_F(RequestTest, CancelSendsTheIdInTheLocaleEncodingAndPassesTheResult) {
  // The expected text is empty, not null: a null pointer would read back as no value and fail the
  // comparison. As with the context id, one character outside the locale empties the whole text.
  struct Case {
    const char* name;
    String id;
    std::string sent;
  } cases[] = {
      {"absent", String(), ""},
      {"empty", String(u""), ""},
      {"ascii", String(u"v-1"), "v-1"},
      {"latin-1", String(u"v-\u00E9"), "v-\xE9"},
      {"not in the locale", String(u"v-\u4E2D"), ""},
  };
  for (const Case& c : cases) {
    fake().reset();
    fake().push_result("quorin_request_cancel", 9);
    EXPECT_EQ(sdk_._quorin_request_cancel(c.id), 9) << c.name;
    EXPECT_EQ(fake().last("quorin_request_cancel").str("voice_id"), c.sent) << c.name;
  }
}

}  // namespace
}  // namespace corvane
