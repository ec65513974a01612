/*
 * Checks the binder operations and the two binder notifications against a fake vendor library. An
 * operation test queues answers or results in the fake, calls the operation, then compares the
 * host list, the result and the vendor calls the fake recorded. A notification test goes the other
 * way: it registers handlers and raises the notification as the vendor library would. The fake is
 * shared and keeps its answers and call log from one call to the next, so independent cases reset
 * it first. Results are written as plain numbers: 5005 is a missing argument, 1 a vendor failure,
 * and 5007 the vendor's answer that the array is too small.
 */
#include "corvane/account/binders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using sdk::_device_binder_info;
using testing::binder_record;
using testing::BinderListAnswer;
using testing::fake;
using testing::Scoped;

using BinderRef = Ref<QZ_BINDER_INFO_CS>;

// The test framework builds a new fixture for each test, so sdk_ is new each time while the fake
// carries over. The static helpers come in pairs: numbered makes the native records and
// numbered_names the host names they must turn into.
class Binders : public ::testing::Test {
 protected:
  // Without this, answers, results and recorded calls left by the previous test would leak into
  // the next one's checks.
  void SetUp() override { fake().reset(); }

  // A list that already holds a record, so a test sees whether the operation cleared it.
  static BinderList stale_list() {
    // The name "stale" matches no expected name. An operation that appended without clearing would
    // give it back as the first entry, and the whole-list comparison would fail.
    BinderList list = make_list<BinderRef>();
    auto old = std::make_shared<QZ_BINDER_INFO_CS>();
    old->Setuser_name(u"stale");
    list->add(old);
    return list;
  }

  // Gives user0 up to user(n-1), so a lost, repeated or reordered record shows in the names. For n
  // of 0 the vector is empty.
  static std::vector<_device_binder_info> numbered(int n) {
    std::vector<_device_binder_info> records;
    for (int i = 0; i < n; ++i) records.push_back(binder_record("user" + std::to_string(i)));
    return records;
  }

  // Takes the names in list order, so comparing the result checks the number of records, their
  // order and their text in one step.
  static std::vector<std::u16string> user_names(const BinderList& list) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < list->count(); ++i) {
      names.emplace_back(list->item(i)->Getuser_name().view());
    }
    return names;
  }

  // Builds the expected names without the text conversions under test, so a fault there cannot
  // cancel itself out in the comparison.
  static std::vector<std::u16string> numbered_names(int n) {
    std::vector<std::u16string> names;
    for (int i = 0; i < n; ++i) {
      const std::string s = "user" + std::to_string(i);
      // The iterator pair widens each char to one char16_t. That is right only because these names
      // are plain ASCII.
      names.emplace_back(s.begin(), s.end());
    }
    return names;
  }

  // An empty byte range counts as all zero. Callers therefore check the size as well, or an array
  // that was never passed would go through.
  static bool all_zero(const testing::Bytes& bytes) {
    for (uint8_t b : bytes) {
      if (b != 0) return false;
    }
    return true;
  }

  ClassDeviceSDK sdk_;
};

// An absent argument must be turned down before any vendor call is made. Every operation with a
// required argument has a case. For the alias operation only the user name is required: the two
// alias cases show that an absent name is refused whether or not the alias is there.
TEST_F(Binders, AbsentRequiredArgumentsGive5005WithoutCallingTheVendor) {
  struct Case {
    const char* name;
    std::function<int32_t(ClassDeviceSDK&)> op;
  } cases[] = {
      {"binder list", [](ClassDeviceSDK& s) { return s._device_get_binder_list(nullptr); }},
      {"pending requests",
       [](ClassDeviceSDK& s) { return s._device_get_all_unverify_bind_request(nullptr); }},
      {"erase", [](ClassDeviceSDK& s) { return s._device_erase_binder(String()); }},
      {"verify",
       [](ClassDeviceSDK& s) { return s._device_handle_binder_verify_request(String(), true); }},
      {"alias",
       [](ClassDeviceSDK& s) { return s._device_update_binder_alias(String(), u"alias"); }},
      {"alias, both absent",
       [](ClassDeviceSDK& s) { return s._device_update_binder_alias(String(), String()); }},
  };
  for (const Case& c : cases) {
    // The call log must start empty for each case, since the check below is that no vendor
    // function was called at all.
    fake().reset();
    EXPECT_EQ(c.op(sdk_), 5005) << c.name;
    EXPECT_TRUE(fake().names().empty()) << c.name;
  }
}

// Both operations go through the same vendor function and differ here only in the room they offer,
// 10 records against 20. One table of member pointers therefore serves both.
TEST_F(Binders, BothListOperationsDeliverEveryRecordInOrderAndDropTheOldContent) {
  struct Case {
    const char* name;
    int32_t (ClassDeviceSDK::*op)(const BinderList&);
    int64_t capacity;
  } cases[] = {
      {"binder list", &ClassDeviceSDK::_device_get_binder_list, 10},
      {"pending requests", &ClassDeviceSDK::_device_get_all_unverify_bind_request, 20},
  };
  for (const Case& c : cases) {
    fake().reset();
    // No count is given, yet three records must arrive, so the fake reports the number of records
    // it was handed. Gender and type differ within each record, so swapping the two fields would
    // show.
    fake().push_binder_list({.binders = {binder_record("ann", "Ann", "http://a", 1, 2),
                                         binder_record("bob", "Bob", "http://b", 0, 7),
                                         binder_record("cy", "Cy", "http://c", 2, 0)}});
    BinderList list = stale_list();

    ASSERT_EQ((sdk_.*c.op)(list), 0) << c.name;

    ASSERT_EQ(fake().count("device_get_binder_list"), 1u) << c.name;
    const testing::Call& call = fake().last("device_get_binder_list");
    // This is the count as it went in, which is the room offered, and not the 3 that came back
    // through the same variable.
    EXPECT_EQ(call.arg("count"), c.capacity) << c.name;
    // The array is zero-filled over all its records before the vendor sees it.
    EXPECT_EQ(call.bytes("binders").size(), sizeof(_device_binder_info) * c.capacity) << c.name;
    EXPECT_TRUE(all_zero(call.bytes("binders"))) << c.name;

    EXPECT_EQ(user_names(list), (std::vector<std::u16string>{u"ann", u"bob", u"cy"})) << c.name;
    EXPECT_EQ(list->item(0)->Getnick_name().view(), u"Ann") << c.name;
    EXPECT_EQ(list->item(1)->Gethead_url().view(), u"http://b") << c.name;
    EXPECT_EQ(list->item(0)->Getgender(), 1) << c.name;
    EXPECT_EQ(list->item(1)->Gettype(), 7) << c.name;
    for (int32_t i = 0; i < list->count(); ++i) {
      EXPECT_TRUE(list->item(i)->Getremark().is_absent()) << c.name << " record " << i;
    }
  }
}

// A record with every inline text filled to the last byte, no zero byte anywhere, and the
// integers after head_url nonzero too, so a read past any array shows in the text.
_device_binder_info unterminated_record() {
  // The arrays are filled to sizeof with no room left for a terminator, so the conversion can stop
  // only at the array's own length.
  _device_binder_info r{};
  std::memset(r.user_name, 'u', sizeof r.user_name);
  std::memset(r.nick_name, 'n', sizeof r.nick_name);
  std::memset(r.head_url, 'h', sizeof r.head_url);
  // Each byte of this number is 0x41, the letter A, so a read running on past head_url would meet
  // no zero byte here and would add visible letters. The test table expects the same number back
  // as the gender.
  r.gender = 0x41414141;
  std::memset(r.reserved_2564, 'x', sizeof r.reserved_2564);
  r.type = 0x42424242;
  return r;
}

// Every way a binder reaches the host: the list operations, the list notification and the
// verification notification. All of them must give the same host record.
std::vector<std::pair<const char*, BinderRef>> through_every_path(const _device_binder_info& r) {
  // Returns four entries, one for each path, each with the path's name for failure messages. A
  // path that did not deliver exactly one record gives a null reference, so the caller must check
  // for null before reading.
  std::vector<std::pair<const char*, BinderRef>> out;
  ClassDeviceSDK sdk;

  fake().reset();
  fake().push_binder_list({.binders = {r}});
  BinderList list = make_list<BinderRef>();
  EXPECT_EQ(sdk._device_get_binder_list(list), 0);
  out.emplace_back("binder list", list->count() == 1 ? list->item(0) : nullptr);

  // Each list operation uses up one queued answer, so the second needs its own. The fake is not
  // reset in between.
  fake().push_binder_list({.binders = {r}});
  list = make_list<BinderRef>();
  EXPECT_EQ(sdk._device_get_all_unverify_bind_request(list), 0);
  out.emplace_back("pending requests", list->count() == 1 ? list->item(0) : nullptr);

  // Declared before on_list and so destroyed after it. The handler writes to this variable through
  // a reference, which must stay valid for as long as the handler is registered.
  BinderList notified;
  Scoped<CallBackOnBinderListChange> on_list(
      &ClassDeviceSDK::add_callBackOnBinderListChange,
      &ClassDeviceSDK::remove_callBackOnBinderListChange,
      [&](int32_t, BinderList l) { notified = std::move(l); });
  // The handlers run inside this call, on this thread, so notified can be read straight
  // afterwards. If no handler ran, it is still null and the entry becomes null too.
  QuorinCallback::on_binder_list_change(0, &r, 1);
  out.emplace_back("list notification",
                   notified && notified->count() == 1 ? notified->item(0) : nullptr);

  BinderRef verified;
  Scoped<CallBackOnBinderVerify> on_verify(&ClassDeviceSDK::add_callBackOnBinderVerify,
                                           &ClassDeviceSDK::remove_callBackOnBinderVerify,
                                           [&](BinderRef b) { verified = std::move(b); });
  QuorinCallback::on_binder_verify(r);
  out.emplace_back("verify notification", verified);
  return out;
}

// Runs each record through all four paths and expects the same host record from each. A path that
// grew a conversion of its own would fail here under its own name.
TEST_F(Binders, OneConversionServesEveryPath) {
  struct Case {
    const char* name;
    _device_binder_info record;
    // The non-ASCII case shows the two text rules. User name byte C3 is widened with its sign and
    // becomes the single unit FFC3, and A9 becomes FFA9. The nick name's six bytes are decoded as
    // UTF-8 into two characters. In the malformed nick name the byte FF becomes one U+FFFD and
    // decoding goes on to the b. The unterminated texts must have exactly the arrays' lengths:
    // 1024, 256 and 1280.
    std::u16string user_name, nick_name, head_url;
    int32_t gender, type;
  } cases[] = {
      {"ascii", binder_record("alice", "Alice", "http://x/a.png", 1, 2), u"alice", u"Alice",
       u"http://x/a.png", 1, 2},
      // Names and addresses are widened byte by byte; only the nick name is decoded.
      {"non-ascii", binder_record("\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "h\xE4", -1, 3),
       u"\uFFC3\uFFA9", u"\u4E2D\u6587", u"h\uFFE4", -1, 3},
      {"malformed utf-8 nick name",
       binder_record("u",
                     "a\xFF"
                     "b"),
       u"u", u"a\uFFFDb", u"", 0, 0},
      {"extreme integers", binder_record("u", "", "", INT32_MIN, INT32_MAX), u"u", u"", u"",
       INT32_MIN, INT32_MAX},
      {"unterminated texts", unterminated_record(), std::u16string(1024, u'u'),
       std::u16string(256, u'n'), std::u16string(1280, u'h'), 0x41414141, 0x42424242},
  };
  for (const Case& c : cases) {
    for (const auto& [path, b] : through_every_path(c.record)) {
      // Stops the test when a path delivered nothing, since the lines below read through the
      // reference.
      ASSERT_NE(b, nullptr) << c.name << " via " << path;
      EXPECT_EQ(b->Getuser_name().view(), c.user_name) << c.name << " via " << path;
      EXPECT_EQ(b->Getnick_name().view(), c.nick_name) << c.name << " via " << path;
      EXPECT_EQ(b->Gethead_url().view(), c.head_url) << c.name << " via " << path;
      EXPECT_EQ(b->Getgender(), c.gender) << c.name << " via " << path;
      EXPECT_EQ(b->Gettype(), c.type) << c.name << " via " << path;
      EXPECT_TRUE(b->Getremark().is_absent()) << c.name << " via " << path;
    }
  }
}

// Absent and empty are different states to the host: the operations refuse an absent name with
// 5005 but send an empty one on. A zero-filled record must therefore give texts that are present
// and empty.
TEST_F(Binders, EmptyTextFieldsGiveEmptyStringsNotAbsentOnes) {
  for (const auto& [path, b] : through_every_path(_device_binder_info{})) {
    ASSERT_NE(b, nullptr) << path;
    EXPECT_FALSE(b->Getuser_name().is_absent()) << path;
    EXPECT_FALSE(b->Getnick_name().is_absent()) << path;
    EXPECT_FALSE(b->Gethead_url().is_absent()) << path;
    EXPECT_TRUE(b->Getuser_name().empty()) << path;
    EXPECT_TRUE(b->Getnick_name().empty()) << path;
    EXPECT_TRUE(b->Gethead_url().empty()) << path;
  }
}

// The count the vendor reports is only believed up to the array's size. With 15 reported for room
// of 10, min(15, 10) gives 10 records. A negative count such as -4 passes through the minimum
// unchanged, and the copying loop then runs zero times, giving an empty list and result 0.
TEST_F(Binders, ACountBeyondTheArrayDeliversNoMoreThanTheArrayHolds) {
  struct Case {
    const char* name;
    int32_t (ClassDeviceSDK::*op)(const BinderList&);
    int records_written;
    int32_t count_reported;
    int expected;
  } cases[] = {
      {"binder list, 15 reported", &ClassDeviceSDK::_device_get_binder_list, 10, 15, 10},
      {"binder list, int max reported", &ClassDeviceSDK::_device_get_binder_list, 10, INT32_MAX,
       10},
      {"binder list, negative", &ClassDeviceSDK::_device_get_binder_list, 3, -4, 0},
      {"pending, 30 reported", &ClassDeviceSDK::_device_get_all_unverify_bind_request, 20, 30, 20},
      {"pending, negative", &ClassDeviceSDK::_device_get_all_unverify_bind_request, 3, -1, 0},
  };
  for (const Case& c : cases) {
    fake().reset();
    // An explicit count replaces the one taken from the records, so the fake can report more, or
    // less, than it wrote.
    fake().push_binder_list({.binders = numbered(c.records_written), .count = c.count_reported});
    BinderList list = stale_list();
    EXPECT_EQ((sdk_.*c.op)(list), 0) << c.name;
    EXPECT_EQ(user_names(list), numbered_names(c.expected)) << c.name;
    // A large count beside a successful result does not start the enlarged fetch. Only the 5007
    // result does that.
    EXPECT_EQ(fake().count("device_get_binder_list"), 1u) << c.name;
  }
}

// Follows the fetch that may run twice. The first call offers 10 records. On 5007 with a count
// from 0 to 99 a second call offers exactly that count: asked for 12, the capacities are 10 and
// then 12. The edge lies between the cases for 99, which is fetched, and 100, which is refused.
// Vendor failures such as 3 or -1 all come back as 1.
TEST_F(Binders, BinderListFailuresAndTheEnlargedFetch) {
  struct Case {
    const char* name;
    // Used in order, one for each vendor call. An empty entry stands for success with no records.
    std::vector<BinderListAnswer> answers;
    int32_t result;
    std::vector<int64_t> capacities;  // one per vendor call, in order
    // For a second answer that reports 40 with room for 12 this is 12, because the limit is the
    // enlarged array's size and not the reported count. For a failure it is 0, even when the fake
    // was given records to write.
    int delivered;
  } cases[] = {
      {"5007 asking for 12",
       {{.result = 5007, .count = 12}, {.binders = numbered(12)}},
       0,
       {10, 12},
       12},
      {"5007 asking for 99",
       {{.result = 5007, .count = 99}, {.binders = numbered(99)}},
       0,
       {10, 99},
       99},
      {"5007 asking for 1",
       {{.result = 5007, .count = 1}, {.binders = numbered(1)}},
       0,
       {10, 1},
       1},
      {"enlarged fetch filling fewer than asked",
       {{.result = 5007, .count = 12}, {.binders = numbered(4)}},
       0,
       {10, 12},
       4},
      {"enlarged fetch reporting more than it has room for",
       {{.result = 5007, .count = 12}, {.binders = numbered(12), .count = 40}},
       0,
       {10, 12},
       12},
      {"enlarged fetch failing",
       {{.result = 5007, .count = 12}, {.result = 3, .binders = numbered(12)}},
       1,
       {10, 12},
       0},
      {"enlarged fetch answering 5007 again",
       {{.result = 5007, .count = 12}, {.result = 5007, .count = 30}},
       1,
       {10, 12},
       0},
      // Failures of the first fetch are reported, not passed off as an empty list.
      {"5007 asking for 100", {{.result = 5007, .count = 100}}, 1, {10}, 0},
      {"5007 with a negative count", {{.result = 5007, .count = -5}}, 1, {10}, 0},
      {"5007 with int min", {{.result = 5007, .count = INT32_MIN}}, 1, {10}, 0},
      {"first fetch failing", {{.result = 3, .binders = numbered(2)}}, 1, {10}, 0},
      {"first fetch failing negatively", {{.result = -1}}, 1, {10}, 0},
      // Asked for room for no records: the enlarged fetch still runs, with an array of 0.
      {"5007 asking for 0", {{.result = 5007, .count = 0}, {}}, 0, {10, 0}, 0},
      {"5007 asking for 0, then failing",
       {{.result = 5007, .count = 0}, {.result = 3}},
       1,
       {10, 0},
       0},
  };
  for (const Case& c : cases) {
    fake().reset();
    for (const BinderListAnswer& a : c.answers) fake().push_binder_list(a);
    BinderList list = stale_list();

    EXPECT_EQ(sdk_._device_get_binder_list(list), c.result) << c.name;

    std::vector<int64_t> capacities;
    // The capacities are collected from the calls themselves, so a third fetch after a second 5007
    // would show up as an extra entry.
    for (const testing::Call& call : fake().calls()) {
      ASSERT_EQ(call.function, "device_get_binder_list") << c.name;
      capacities.push_back(call.arg("count"));
      EXPECT_EQ(call.bytes("binders").size(), sizeof(_device_binder_info) * call.arg("count"))
          << c.name;
      // The fake keeps the array as it was before its answer is written, so this holds even when
      // records are delivered. It covers the heap array too, which make_unique zero-fills. With a
      // capacity of 0 there are no bytes to check, and the size check above carries the case.
      EXPECT_TRUE(all_zero(call.bytes("binders"))) << c.name;
    }
    EXPECT_EQ(capacities, c.capacities) << c.name;
    // Failing cases expect no names at all, so the old record must be gone too. The operation
    // clears the list before its first fetch.
    EXPECT_EQ(user_names(list), numbered_names(c.delivered)) << c.name;
  }
}

// This operation has a fixed room of 20 and treats 5007 like any other failure. The case asking
// for 12 makes that plain: 12 would fit in 20, yet the result is still 1, and the three records
// written are not delivered.
TEST_F(Binders, PendingRequestsReportEveryVendorFailureAsOneWithoutASecondFetch) {
  struct Case {
    const char* name;
    BinderListAnswer answer;
  } cases[] = {
      {"5007 asking for 30", {.result = 5007, .count = 30}},
      {"5007 asking for 12", {.result = 5007, .binders = numbered(3), .count = 12}},
      {"other failure", {.result = 42, .binders = numbered(3)}},
  };
  for (const Case& c : cases) {
    fake().reset();
    fake().push_binder_list(c.answer);
    BinderList list = stale_list();
    EXPECT_EQ(sdk_._device_get_all_unverify_bind_request(list), 1) << c.name;
    EXPECT_EQ(fake().count("device_get_binder_list"), 1u) << c.name;
    EXPECT_EQ(list->count(), 0) << c.name;
  }
}

// These operations hand the vendor's result back unchanged, unlike the list operations, which turn
// a failure into 1. The table also fixes what is let through: an empty name is sent on, and an
// absent alias goes out as an empty text.
TEST_F(Binders, NamesGoOutInTheLocaleEncodingAndResultsPassThrough) {
  struct Case {
    const char* name;
    std::function<int32_t(ClassDeviceSDK&)> op;
    const char* function;
    // An optional holding "" is not equal to an empty optional, so the expected empty alias means
    // a text that was sent and is empty, not one that is missing.
    std::vector<std::pair<const char*, std::optional<std::string>>> strings;
  } cases[] = {
      {"erase",
       [](ClassDeviceSDK& s) { return s._device_erase_binder(u"alice"); },
       "device_erase_binders",
       {{"user_name", "alice"}}},
      {"erase, empty name goes on",
       [](ClassDeviceSDK& s) { return s._device_erase_binder(u""); },
       "device_erase_binders",
       {{"user_name", ""}}},
      // The default "C" locale: U+00E9 is one byte, text with U+4E2D converts to nothing.
      {"erase, latin-1",
       [](ClassDeviceSDK& s) { return s._device_erase_binder(u"Ren\u00E9"); },
       "device_erase_binders",
       {{"user_name", "Ren\xE9"}}},
      {"erase, beyond the locale",
       [](ClassDeviceSDK& s) { return s._device_erase_binder(u"a\u4E2D"); },
       "device_erase_binders",
       {{"user_name", ""}}},
      {"verify, accept",
       [](ClassDeviceSDK& s) { return s._device_handle_binder_verify_request(u"bob", true); },
       "device_handle_binder_verify_request",
       {{"user_name", "bob"}}},
      {"alias",
       [](ClassDeviceSDK& s) { return s._device_update_binder_alias(u"bob", u"Bobby"); },
       "device_update_binder_alias",
       {{"user_name", "bob"}, {"alias", "Bobby"}}},
      {"alias absent, sent empty",
       [](ClassDeviceSDK& s) { return s._device_update_binder_alias(u"bob", String()); },
       "device_update_binder_alias",
       {{"user_name", "bob"}, {"alias", ""}}},
      {"alias empty",
       [](ClassDeviceSDK& s) { return s._device_update_binder_alias(u"bob", u""); },
       "device_update_binder_alias",
       {{"user_name", "bob"}, {"alias", ""}}},
      {"alias, latin-1",
       [](ClassDeviceSDK& s) { return s._device_update_binder_alias(u"\u00FC", u"\u00E0"); },
       "device_update_binder_alias",
       {{"user_name", "\xFC"}, {"alias", "\xE0"}}},
      {"erase all",
       [](ClassDeviceSDK& s) { return s._device_erase_all_binders(); },
       "device_erase_all_binders",
       {}},
  };
  // Success, a positive and a negative result, so an operation that changed the value or the sign
  // of the vendor's answer would fail for at least one of them.
  for (const int32_t vendor_result : {0, 7, -3}) {
    for (const Case& c : cases) {
      fake().reset();
      fake().set_result(c.function, vendor_result);
      EXPECT_EQ(c.op(sdk_), vendor_result) << c.name;
      // Compares the whole call log, so the operation must make this one vendor call and no other.
      ASSERT_EQ(fake().names(), std::vector<std::string>{c.function}) << c.name;
      const testing::Call& call = fake().last(c.function);
      // Erasing all binders sends no text, so its list is empty and this loop does not run. Its
      // case rests on the result and the call log.
      for (const auto& [key, text] : c.strings) {
        EXPECT_EQ(call.str(key), text) << c.name << " " << key;
      }
    }
  }
}

// The other tables only ever send true, so this is where a refusal is checked to go out as 0.
TEST_F(Binders, VerifyAnswerSendsIsAcceptAsOneByte) {
  for (const bool accept : {false, true}) {
    fake().reset();
    EXPECT_EQ(sdk_._device_handle_binder_verify_request(u"carol", accept), 0);
    const testing::Call& call = fake().last("device_handle_binder_verify_request");
    EXPECT_EQ(call.arg("is_accept"), accept ? 1 : 0) << accept;
    EXPECT_EQ(call.str("user_name"), "carol") << accept;
  }
}

// Makes five raises with codes -9, 4, 5, 6 and 7, in that order, and checks what each handed over.
// A nonzero code does not hold the records back: the first raise has code -9 and still delivers
// all three.
TEST_F(Binders, ListNotificationGivesANewListEachTime) {
  std::vector<std::pair<int32_t, BinderList>> seen;
  Scoped<CallBackOnBinderListChange> on_list(
      &ClassDeviceSDK::add_callBackOnBinderListChange,
      &ClassDeviceSDK::remove_callBackOnBinderListChange,
      [&](int32_t code, BinderList l) { seen.emplace_back(code, std::move(l)); });

  const std::vector<_device_binder_info> three = numbered(3);
  QuorinCallback::on_binder_list_change(-9, three.data(), 3);
  // No records: the pointer is not read, so null is fine.
  QuorinCallback::on_binder_list_change(4, nullptr, 0);
  QuorinCallback::on_binder_list_change(5, nullptr, -2);
  // Raises without the entry point in between, and with a count of 2 for an array of three. The
  // count decides how many records are read.
  ClassDeviceSDK::on_binder_list_change(6, three.data(), 2);
  // A null array beside a count gives an empty list, not a read through null.
  QuorinCallback::on_binder_list_change(7, nullptr, 3);

  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[4].first, 7);
  EXPECT_EQ(seen[4].second->count(), 0);
  EXPECT_EQ(seen[0].first, -9);
  EXPECT_EQ(user_names(seen[0].second), numbered_names(3));
  // Entries 1 and 2 are the raises with codes 4 and 5, hence i + 3. The list must exist even when
  // there are no records, so a handler never has to test it for null.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(seen[i].first, static_cast<int32_t>(i + 3));
    ASSERT_NE(seen[i].second, nullptr) << i;
    EXPECT_EQ(seen[i].second->count(), 0) << i;
  }
  EXPECT_EQ(user_names(seen[3].second), numbered_names(2));
  // Both lists are empty and both are still held by seen, so the same address cannot have been
  // used twice. If they differ, they are two separate lists.
  EXPECT_NE(seen[1].second, seen[2].second);
}

// The vendor library may notify from several threads at once; each raise converts its own
// records and hands its handlers a list of its own.
TEST_F(Binders, ConcurrentNotificationsEachDeliverTheirOwnRecords) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Handlers run on the thread that raises, and four threads raise at once, so both counters have
  // to be atomic.
  std::atomic<int> mismatches{0};
  std::atomic<int> raised{0};
  Scoped<CallBackOnBinderListChange> on_list(
      &ClassDeviceSDK::add_callBackOnBinderListChange,
      &ClassDeviceSDK::remove_callBackOnBinderListChange, [&](int32_t code, BinderList l) {
        // The code carries the raising thread's number, which lets the handler work out what
        // belongs to it without shared state. Code 2 must come with three records, each named
        // thread2. A record from another thread's raise would break the name or the count.
        const std::string name = "thread" + std::to_string(code);
        const std::u16string expected(name.begin(), name.end());
        if (l->count() != code + 1) ++mismatches;
        for (int32_t i = 0; i < l->count(); ++i) {
          if (l->item(i)->Getuser_name().view() != expected) ++mismatches;
        }
        // The entry point holds back exceptions, so a handler that failed halfway would otherwise
        // go unnoticed. Here it would leave the final total short.
        ++raised;
      });
  Scoped<CallBackOnBinderVerify> on_verify(&ClassDeviceSDK::add_callBackOnBinderVerify,
                                           &ClassDeviceSDK::remove_callBackOnBinderVerify,
                                           [&](BinderRef b) {
                                             // This notification has no code to tell which thread
                                             // raised it, so only the shared first six letters can
                                             // be checked.
                                             if (b->Getuser_name().view().substr(0, 6) != u"thread")
                                               ++mismatches;
                                             ++raised;
                                           });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value. The loop goes on changing t while the thread runs,
    // so a reference would read the wrong number.
    threads.emplace_back([t] {
      // Parentheses pick the constructor that takes a number and a value: t + 1 copies of one
      // record.
      const std::vector<_device_binder_info> records(static_cast<size_t>(t + 1),
                                                     binder_record("thread" + std::to_string(t)));
      for (int round = 0; round < kRounds; ++round) {
        QuorinCallback::on_binder_list_change(t, records.data(), t + 1);
        QuorinCallback::on_binder_verify(records[0]);
      }
    });
  }
  // The handlers refer to the counters on this stack, so all threads must end before the totals
  // are read and before the handlers and counters go out of scope.
  for (std::thread& th : threads) th.join();

  EXPECT_EQ(mismatches.load(), 0);
  // Four threads of 200 rounds with two notifications each make 1600. Without this total, the
  // mismatch check would also pass if no handler ever ran.
  EXPECT_EQ(raised.load(), 2 * kThreads * kRounds);
}

// With nobody listening, both the entry points and the inner functions must return normally. The
// empty call log shows that a notification does not call back into the vendor library.
TEST_F(Binders, NotificationsWithoutHandlersRaiseNothingAndDoNotFail) {
  const std::vector<_device_binder_info> two = numbered(2);
  QuorinCallback::on_binder_list_change(0, two.data(), 2);
  QuorinCallback::on_binder_list_change(0, nullptr, 0);
  QuorinCallback::on_binder_verify(two[0]);
  ClassDeviceSDK::on_binder_list_change(0, two.data(), 2);
  ClassDeviceSDK::on_binder_verify(two[1]);
  EXPECT_TRUE(fake().names().empty());
}

// The entry points are noexcept, so an exception that got past contain_handlers would end the
// process. The inner functions have no such guard and let it through to their caller.
TEST_F(Binders, AFailingHandlerIsContainedAtTheEntryPointOnly) {
  Scoped<CallBackOnBinderVerify> thrower(
      &ClassDeviceSDK::add_callBackOnBinderVerify, &ClassDeviceSDK::remove_callBackOnBinderVerify,
      [](BinderRef) { throw std::runtime_error("host handler failed"); });
  Scoped<CallBackOnBinderListChange> list_thrower(
      &ClassDeviceSDK::add_callBackOnBinderListChange,
      &ClassDeviceSDK::remove_callBackOnBinderListChange,
      [](int32_t, BinderList) { throw std::runtime_error("host handler failed"); });
  const _device_binder_info r = binder_record("dan");

  EXPECT_NO_THROW(QuorinCallback::on_binder_verify(r));
  EXPECT_NO_THROW(QuorinCallback::on_binder_list_change(0, &r, 1));
  // Also proves that the handlers really throw. Without these two lines, the checks above would
  // pass just as well if no handler were called.
  EXPECT_THROW(ClassDeviceSDK::on_binder_verify(r), std::runtime_error);
  EXPECT_THROW(ClassDeviceSDK::on_binder_list_change(0, &r, 1), std::runtime_error);
}

}  // namespace
}  // namespace corvane
