// Device start-up against the recording fake: the bytes of the three records as device_init
// read them, the texts their pointers led to, the order of the vendor calls, and the log
// entry point from the vendor's side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using testing::Bytes;
using testing::fake;

using testing::Scoped;

// Copies the bytes out rather than casting a pointer, because a record's bytes need not be aligned
// for T or hold a T object. The caller keeps offset + sizeof(T) within `bytes`: an 8-byte read
// from the 64-byte info record can start at 56 at the latest.
template <class T>
T read_at(const Bytes& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Turns a function pointer into the number its notify slot is read back as. This relies on 8-byte
// pointers, as the offsets in these tests do.
template <class F>
uint64_t address_of(F* function) {
  return reinterpret_cast<uint64_t>(function);
}

// The range is half open: all_zero(info, 44, 48) looks at bytes 44 to 47. An empty range counts as
// zero.
bool all_zero(const Bytes& bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The fake and the code page override outlive a single test, so the fixture puts them back;
// otherwise a preset result or code page 936 could carry over into the next test.
class DeviceInit : public ::testing::Test {
 protected:
  void SetUp() override { fake().reset(); }
  void TearDown() override {
    platform::set_ansi_code_page_override(0);
    fake().reset();
  }

  static int32_t init(const String& sn, const String& license, const String& appid,
                      const String& localfolder, int32_t product_id = 1, int32_t key_version = 2,
                      int32_t hardware_version = 3, int32_t run_mode = 4) {
    return ClassDeviceSDK()._device_init(sn, license, appid, localfolder, product_id, key_version,
                                         hardware_version, run_mode);
  }
};

TEST_F(DeviceInit, IdentityRecordHoldsEachFieldAtItsOffsetAndZeroInTheGaps) {
  // Four different numbers, so that two swapped fields cannot pass; -7 also shows that key_version
  // keeps its sign.
  ASSERT_EQ(init(u"SN-1", u"LIC-2", u"APP-3", u"C:\\data", 0x11223344, -7, 0x55667788, 9), 0);
  const testing::Call& c = fake().last("device_init");
  const Bytes& info = c.bytes("info");
  // Three pointers take bytes 0 to 23, product_id and key_version 24 to 31, the 64-bit
  // hardware_version 32 to 39, run_mode 40 to 43 and the appid pointer 48 to 55. That leaves 44 to
  // 47 and 56 to 63, which must read as zero.
  ASSERT_EQ(info.size(), 64u);

  EXPECT_EQ(c.str("info.platform_name"), "UWP");
  EXPECT_EQ(c.str("info.sn"), "SN-1");
  EXPECT_EQ(c.str("info.license"), "LIC-2");
  EXPECT_EQ(c.str("info.appid"), "APP-3");
  // The texts above are the ones the pointer slots lead to.
  const struct {
    size_t offset;
    const char* text;
  } pointers[] = {
      {0, "info.platform_name"}, {8, "info.sn"}, {16, "info.license"}, {48, "info.appid"}};
  for (const auto& p : pointers) {
    EXPECT_EQ(read_at<uint64_t>(info, p.offset), reinterpret_cast<uint64_t>(c.ptr(p.text)))
        << p.text;
  }
  EXPECT_EQ(read_at<uint32_t>(info, 24), 0x11223344u);
  EXPECT_EQ(read_at<int32_t>(info, 28), -7);
  // Read as 64 bits because the field is twice as wide as the int32_t argument; a positive value
  // leaves the upper half zero.
  EXPECT_EQ(read_at<uint64_t>(info, 32), 0x55667788u);
  EXPECT_EQ(read_at<uint32_t>(info, 40), 9u);
  EXPECT_TRUE(all_zero(info, 44, 48));
  EXPECT_TRUE(all_zero(info, 56, 64));

  // The platform name is one static text, the same on every call.
  const uint64_t platform_name = read_at<uint64_t>(info, 0);
  // This adds a second call to the fake, so the first address was copied out beforehand and the
  // new record is fetched through last() again instead of reusing `c` or `info`.
  ASSERT_EQ(init(u"", u"", u"", u""), 0);
  EXPECT_EQ(read_at<uint64_t>(fake().last("device_init").bytes("info"), 0), platform_name);
}

TEST_F(DeviceInit, NotifyRecordHoldsTheEightEntryPointsAndANullLastSlot) {
  ASSERT_EQ(init(u"sn", u"license", u"appid", u"folder"), 0);
  const Bytes& notify = fake().last("device_init").bytes("notify");
  // Nine 8-byte slots: eight functions at offsets 0 to 56 and the null one at 64.
  ASSERT_EQ(notify.size(), 72u);
  const struct {
    size_t offset;
    uint64_t entry_point;
  } slots[] = {
      {0, address_of(&QuorinCallback::on_net_status_changed)},
      {8, address_of(&QuorinCallback::on_login_complete)},
      {16, address_of(&QuorinCallback::on_logout_complete)},
      {24, address_of(&QuorinCallback::on_nickname_update)},
      {32, address_of(&QuorinCallback::on_avatar_update)},
      {40, address_of(&QuorinCallback::on_binder_list_change)},
      {48, address_of(&QuorinCallback::on_binder_verify)},
      {56, address_of(&QuorinCallback::on_qr_code_refresh)},
  };
  // Entry points with matching signatures would still compile if device_notify swapped them, so
  // each is compared at its own offset.
  for (const auto& slot : slots) {
    EXPECT_EQ(read_at<uint64_t>(notify, slot.offset), slot.entry_point) << "offset " << slot.offset;
  }
  EXPECT_TRUE(all_zero(notify, 64, 72));
}

TEST_F(DeviceInit, TextsAndNumbersReachTheVendorAsConverted) {
  // Code page 936 encodes U+4E2D as the bytes D6 D0. Fixing it here keeps the expected folder
  // bytes independent of the machine's own setting.
  platform::set_ansi_code_page_override(936);
  struct Case {
    const char* name;
    String sn, license, appid, localfolder;
    int32_t product_id, hardware_version;
    // Identity texts and the folder take different conversions, so U+4E2D empties sn but arrives
    // as D6 D0 in the folder. One character the C locale cannot hold empties its whole text, "z"
    // included, while the license beside it still arrives as "ok".
    std::string sn_bytes, license_bytes, appid_bytes, folder_bytes;
    uint32_t product_bits;
    // product_id stays 32 bits wide and hardware_version grows to 64, so -1 is expected as eight
    // hex Fs in the one and sixteen in the other.
    uint64_t hardware_bits;
  } cases[] = {
      {"empty identity texts pass", u"", u"", u"", u"f", 0, 0, "", "", "", "f", 0, 0},
      {"absent folder", u"a", u"b", u"c", String(), 1, 1, "a", "b", "c", "", 1, 1},
      {"empty folder", u"a", u"b", u"c", u"", 1, 1, "a", "b", "c", "", 1, 1},
      {"folder in the ANSI code page", u"a", u"b", u"c", u"D:\\\u4E2D", 1, 1, "a", "b", "c",
       "D:\\\xD6\xD0", 1, 1},
      {"minus one widened with its sign", u"a", u"b", u"c", u"", -1, -1, "a", "b", "c", "",
       0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu},
      {"locale bytes for U+00E9", u"\u00E9", u"L\u00E9", u"x", u"", 1, 1, "\xE9", "L\xE9", "x", "",
       1, 1},
      {"text the C locale cannot hold", u"\u4E2D", u"ok", u"z\u4E2D", u"", 1, 1, "", "ok", "", "",
       1, 1},
  };
  for (const Case& c : cases) {
    fake().reset();
    ASSERT_EQ(init(c.sn, c.license, c.appid, c.localfolder, c.product_id, 2, c.hardware_version), 0)
        << c.name;
    const testing::Call& call = fake().last("device_init");
    // Present pointers, even to empty texts: the optional is set, not nullopt.
    EXPECT_EQ(call.str("info.sn"), c.sn_bytes) << c.name;
    EXPECT_EQ(call.str("info.license"), c.license_bytes) << c.name;
    EXPECT_EQ(call.str("info.appid"), c.appid_bytes) << c.name;
    // An absent folder is no error, unlike an absent sn, license or appid: it reaches the vendor
    // as a pointer to an empty text, just as an empty folder does.
    EXPECT_EQ(call.str("path.localfolder"), c.folder_bytes) << c.name;
    EXPECT_EQ(read_at<uint32_t>(call.bytes("info"), 24), c.product_bits) << c.name;
    EXPECT_EQ(read_at<uint64_t>(call.bytes("info"), 32), c.hardware_bits) << c.name;
    const Bytes& path = call.bytes("path");
    ASSERT_EQ(path.size(), 16u) << c.name;
    EXPECT_EQ(read_at<uint64_t>(path, 0), reinterpret_cast<uint64_t>(call.ptr("path.localfolder")))
        << c.name;
    EXPECT_EQ(read_at<uint64_t>(path, 8), 104857600u) << c.name;
  }
}

TEST_F(DeviceInit, RegistersTheLogFunctionFirstAndReturnsTheInitResult) {
  fake().set_result("device_set_log_func", 77);  // dropped
  // 77 and -3 differ from each other and from zero, so the returned value tells whose result it
  // is.
  fake().set_result("device_init", -3);
  EXPECT_EQ(init(u"sn", u"license", u"appid", u"folder"), -3);
  EXPECT_EQ(fake().names(), (std::vector<std::string>{"device_set_log_func", "device_init"}));
  const testing::Call& log = fake().last("device_set_log_func");
  EXPECT_EQ(log.ptr("func"), reinterpret_cast<const void*>(&QuorinCallback::on_device_log));
  EXPECT_EQ(log.arg("level"), 5);
  EXPECT_EQ(log.arg("flag1"), 1);
  EXPECT_EQ(log.arg("flag2"), 1);

  // Every start-up registers again.
  EXPECT_EQ(init(u"sn", u"license", u"appid", u"folder"), -3);
  EXPECT_EQ(fake().count("device_set_log_func"), 2u);
}

TEST_F(DeviceInit, AbsentIdentityGivesMissingArgumentWithoutAnyVendorCall) {
  const struct {
    const char* name;
    String sn, license, appid;
  } cases[] = {
      {"sn", String(), u"license", u"appid"},
      {"license", u"sn", String(), u"appid"},
      {"appid", u"sn", u"license", String()},
      {"all three", String(), String(), String()},
  };
  for (const auto& c : cases) {
    // Written as a number rather than as kMissingArgument, so that a changed constant fails here.
    EXPECT_EQ(init(c.sn, c.license, c.appid, u"folder"), 5005) << c.name;
    // The absence check comes before the log registration too, so not even device_set_log_func may
    // show up.
    EXPECT_TRUE(fake().calls().empty()) << c.name;
  }
}

TEST_F(DeviceInit, UninitPassesTheVendorResult) {
  fake().set_result("device_uninit", 42);
  // No start-up comes first: _device_uninit forwards the call without checking for one.
  EXPECT_EQ(ClassDeviceSDK()._device_uninit(), 42);
  EXPECT_EQ(fake().names(), (std::vector<std::string>{"device_uninit"}));
}

// The fields follow the order of the handler's parameters, because recorder fills them by
// position.
struct LogLine {
  int32_t level;
  String tag, filename;
  int32_t line;
  String funcname, data;
};

// The handler keeps a reference to `lines`, so the vector must outlive the registration. The tests
// declare it before their Scoped object, which is therefore destroyed first.
CallBackOnLog recorder(std::vector<LogLine>& lines) {
  return CallBackOnLog([&lines](int32_t level, String tag, String filename, int32_t line,
                                String funcname, String data) {
    lines.push_back({level, tag, filename, line, funcname, data});
  });
}

TEST_F(DeviceInit, ALineLoggedDuringStartUpReachesTheHost) {
  std::vector<LogLine> lines;
  Scoped<CallBackOnLog> scoped(&ClassDeviceSDK::add_callBackOnLog,
                               &ClassDeviceSDK::remove_callBackOnLog, recorder(lines));
  std::optional<int32_t> answer;
  // The hook runs while device_init is in progress and logs through the function registered just
  // before it, so this works only if registration comes first.
  fake().on_call("device_init", [&](const testing::Call&) {
    answer = fake().log_func()(2, "init", "device.c", 10, "start", "starting");
  });
  ASSERT_EQ(init(u"sn", u"license", u"appid", u"folder"), 0);
  // An optional that was never set does not equal 1, so this also fails if the hook did not run.
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].data.view(), u"starting");
  EXPECT_EQ(lines[0].line, 10);
}

TEST(DeviceLog, LineIsConvertedBeforeItIsRaised) {
  struct Case {
    const char* name;
    int32_t level;
    const char* tag;
    const char* filename;
    int32_t line;
    const char* funcname;
    const char* data;
    // Only data is decoded as UTF-8: E4 B8 AD becomes the single character U+4E2D. The other three
    // widen each byte with its sign, so E4 is -28 and becomes FFE4, E9 is -23 and becomes FFE9,
    // and 80 is -128 and becomes FF80.
    std::u16string tag_text, filename_text, funcname_text, data_text;
  } cases[] = {
      {"null texts", -1, nullptr, nullptr, 0, nullptr, nullptr, u"", u"", u"", u""},
      {"UTF-8 data, widened tag", 3, "\xE4", "f.c", 7, "fn", "\xE4\xB8\xAD", u"\uFFE4", u"f.c",
       u"fn", u"\u4E2D"},
      {"high bytes of names widened", 5, "t", "\xE9.c", 2147483647, "g\x80", "ok", u"t",
       u"\uFFE9.c", u"g\uFF80", u"ok"},
  };
  for (const Case& c : cases) {
    std::vector<LogLine> lines;
    Scoped<CallBackOnLog> scoped(&ClassDeviceSDK::add_callBackOnLog,
                                 &ClassDeviceSDK::remove_callBackOnLog, recorder(lines));
    EXPECT_EQ(QuorinCallback::on_device_log(c.level, c.tag, c.filename, c.line, c.funcname, c.data),
              1)
        << c.name;
    ASSERT_EQ(lines.size(), 1u) << c.name;
    const LogLine& got = lines[0];
    EXPECT_EQ(got.level, c.level) << c.name;
    EXPECT_EQ(got.line, c.line) << c.name;
    // A null text must arrive as a present, empty String, so presence is checked apart from the
    // contents.
    for (const String* s : {&got.tag, &got.filename, &got.funcname, &got.data}) {
      EXPECT_FALSE(s->is_absent()) << c.name;
    }
    EXPECT_EQ(got.tag.view(), c.tag_text) << c.name;
    EXPECT_EQ(got.filename.view(), c.filename_text) << c.name;
    EXPECT_EQ(got.funcname.view(), c.funcname_text) << c.name;
    EXPECT_EQ(got.data.view(), c.data_text) << c.name;
  }
}

TEST(DeviceLog, EntryPointAnswersOneWithoutHandlersAndWhenAHandlerThrows) {
  EXPECT_EQ(QuorinCallback::on_device_log(1, "t", "f", 1, "g", "d"), 1);

  int later = 0;
  Scoped<CallBackOnLog> thrower(&ClassDeviceSDK::add_callBackOnLog,
                                &ClassDeviceSDK::remove_callBackOnLog,
                                CallBackOnLog([](int32_t, String, String, int32_t, String, String) {
                                  throw std::runtime_error("handler failed");
                                }));
  // Added after the thrower, so it would run second; added before it, `later` would be 1 even
  // though the raise was cut short.
  Scoped<CallBackOnLog> counter(
      &ClassDeviceSDK::add_callBackOnLog, &ClassDeviceSDK::remove_callBackOnLog,
      CallBackOnLog([&](int32_t, String, String, int32_t, String, String) { ++later; }));
  EXPECT_EQ(QuorinCallback::on_device_log(1, "t", "f", 1, "g", "d"), 1);
  EXPECT_EQ(later, 0);  // the failure ended that raise
  // Called directly, the handler lets the failure pass to the caller.
  EXPECT_THROW(ClassDeviceSDK::on_device_log(1, "t", "f", 1, "g", "d"), std::runtime_error);
}

}  // namespace
}  // namespace corvane
