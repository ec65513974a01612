/*
 * These tests check the device's version text, uin, QR refresh, nickname, avatar and profile
 * operations, plus the QR notification that comes the other way. For an outgoing operation a test
 * scripts the shared fake vendor library, calls the ClassDeviceSDK member, then compares both what
 * came back and what the fake recorded. The notification test instead calls the static entry
 * points as the vendor would and collects what a registered handler receives. Because the fake
 * keeps its script and call log between calls, it is reset before a case that depends on either.
 */
#include "corvane/account/identity.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using testing::fake;
using testing::profile_record;
using testing::Scoped;

class Identity : public ::testing::Test {
 protected:
  // Runs once per TEST_F, not once per table row, so loops that count calls or change the script
  // reset the fake again themselves.
  void SetUp() override { fake().reset(); }

  ClassDeviceSDK sdk_;
};

TEST_F(Identity, VersionTextJoinsTheFourNumbersWithDots) {
  struct Case {
    const char* name;
    // With nullopt the fake leaves the four out-parameters untouched, so the text shows what the
    // caller initialised them to.
    std::optional<std::array<uint32_t, 4>> written;
    int32_t vendor_result;
    std::u16string expected;
  } cases[] = {
      {"typical", {{1, 0, 12, 345}}, 0, u"1.0.12.345"},
      {"zeros", {{0, 0, 0, 0}}, 0, u"0.0.0.0"},
      {"largest",
       {{4294967295u, 4294967295u, 4294967295u, 4294967295u}},
       0,
       u"4294967295.4294967295.4294967295.4294967295"},
      // The result is not looked at: what the vendor wrote is still the version.
      {"written, then failing", {{2, 3, 4, 5}}, 9, u"2.3.4.5"},
      // Nothing written: the numbers read as they started, at zero.
      {"failing without writing", std::nullopt, 9, u"0.0.0.0"},
  };
  for (const Case& c : cases) {
    fake().reset();
    fake().set_sdk_version(c.written);
    // The script has to come after the reset above, which would otherwise wipe it.
    fake().set_result("device_get_sdk_version", c.vendor_result);
    // Inside the call the four numbers must already be zero, not left as the stack held them.
    std::array<uint32_t, 4> on_entry{1, 1, 1, 1};
    // Runs while the vendor call is in progress, so it sees the numbers before the fake's values
    // can be read back. Since on_entry starts as four ones, a hook that never ran would also fail
    // the comparison with zeros.
    fake().on_call("device_get_sdk_version", [&](const testing::Call& call) {
      const char* parts[] = {"major", "minor", "patch", "build"};
      for (size_t i = 0; i < 4; ++i) {
        on_entry[i] = *static_cast<const uint32_t*>(call.ptr(parts[i]));
      }
    });

    const String text = sdk_._device_get_sdk_version();

    EXPECT_FALSE(text.is_absent()) << c.name;
    EXPECT_EQ(text.view(), c.expected) << c.name;
    EXPECT_EQ(on_entry, (std::array<uint32_t, 4>{0, 0, 0, 0})) << c.name;
    EXPECT_EQ(fake().count("device_get_sdk_version"), 1u) << c.name;
  }
  // Four numbers of ten digits and three dots: 4 * 10 + 3 = 43, the longest text possible.
  EXPECT_EQ(version_text(4294967295u, 4294967295u, 4294967295u, 4294967295u).size(), 43u);
}

TEST_F(Identity, UinAndQrRefreshPassTheVendorValueUnchanged) {
  // The last two values have the top bit set, so a detour through a signed or 32-bit type would
  // show up as a different number.
  for (const uint64_t uin :
       {uint64_t{0}, uint64_t{42}, uint64_t{0x8000000000000001}, uint64_t{0xFFFFFFFFFFFFFFFF}}) {
    fake().set_uin(uin);
    EXPECT_EQ(sdk_._device_get_uin(), uin);
  }
  // Zero, positive and negative results must all come back as they are; 5007 is not treated
  // specially here. The reset keeps the log at one name per row.
  for (const int32_t result : {0, 1, -7, 5007}) {
    fake().reset();
    fake().set_result("device_refresh_dynamic_qr_code", result);
    EXPECT_EQ(sdk_._device_refresh_qr_code(), result);
    EXPECT_EQ(fake().names(), std::vector<std::string>{"device_refresh_dynamic_qr_code"});
  }
}

// The picture path goes through the one vendor call that takes the device's text.
TEST_F(Identity, NicknameAndPictureSendLocaleTextThroughTheNicknameCall) {
  struct Case {
    const char* name;
    String text;
    std::optional<std::string> sent;  // nullopt: 5005 and no vendor call
  } cases[] = {
      {"absent", String(), std::nullopt},
      {"empty goes on", u"", ""},
      {"ascii", u"Kitchen", "Kitchen"},
      {"path", u"C:\\pics\\me.jpg", "C:\\pics\\me.jpg"},
      {"latin-1 in the C locale", u"Caf\u00E9", "Caf\xE9"},
      {"beyond the C locale", u"\u4E2D", ""},
  };
  using Op = int32_t (ClassDeviceSDK::*)(const String&);
  // Both operations run through the same table, so they must agree on every row, including the
  // name of the vendor call they end in.
  const std::pair<const char*, Op> ops[] = {
      {"nickname", &ClassDeviceSDK::_device_update_device_nickname},
      {"avatar", &ClassDeviceSDK::_device_update_device_avatar},
  };
  for (const auto& [op_name, op] : ops) {
    for (const Case& c : cases) {
      fake().reset();
      // 77 is returned by neither operation on its own, so seeing it proves that the vendor's
      // result was passed through.
      fake().set_result("device_update_device_nickname", 77);
      const int32_t result = (sdk_.*op)(c.text);
      if (!c.sent) {
        EXPECT_EQ(result, 5005) << op_name << " " << c.name;
        EXPECT_TRUE(fake().names().empty()) << op_name << " " << c.name;
        continue;
      }
      EXPECT_EQ(result, 77) << op_name << " " << c.name;
      // Stops the test here if the call is missing, before last() is asked for it. For U+4E2D the
      // call is still made, with empty text in place of the character.
      ASSERT_EQ(fake().names(), std::vector<std::string>{"device_update_device_nickname"})
          << op_name << " " << c.name;
      EXPECT_EQ(fake().last("device_update_device_nickname").str("nickname"), c.sent)
          << op_name << " " << c.name;
    }
  }
}

TEST_F(Identity, ProfileFillsAllFourFieldsOnSuccess) {
  struct Case {
    const char* name;
    std::optional<sdk::_device_profile> written;
    std::u16string default_device_name, default_head_url, device_name, head_url;
  } cases[] = {
      {"ascii", profile_record("Speaker", "http://d", "Den", "http://h"), u"Speaker", u"http://d",
       u"Den", u"http://h"},
      // Names are decoded from UTF-8; picture addresses are widened byte by byte.
      {"non-ascii", profile_record("\xE4\xB8\xAD", "d\xE4", "\xC3\xA9t\xC3\xA9", "\xC3\xA9"),
       u"\u4E2D", u"d\uFFE4", u"\u00E9t\u00E9", u"\uFFC3\uFFA9"},
      {"vendor wrote nothing", std::nullopt, u"", u"", u"", u""},
  };
  // In the non-ascii row the address byte 0xE4 is -28 as a signed char and widens to 0xFFE4,
  // whereas the name bytes E4 B8 AD decode to the single unit U+4E2D.
  for (const Case& c : cases) {
    fake().reset();
    fake().set_profile(c.written);
    auto profile = std::make_shared<QZ_DEVICE_PROFILE_CS>();

    ASSERT_EQ(sdk_._device_get_device_profile(profile), 0) << c.name;

    // The recorded bytes are the struct as it was handed over: all zero, even in rows where the
    // fake then fills it in. That zeroing is why a vendor that writes nothing yields four empty
    // texts.
    const testing::Bytes& given = fake().last("device_get_device_profile").bytes("profile");
    EXPECT_EQ(given, testing::Bytes(sizeof(sdk::_device_profile), 0)) << c.name;
    const String fields[] = {profile->Getdefault_device_name(), profile->Getdefault_head_url(),
                             profile->Getdevice_name(), profile->Gethead_url()};
    const std::u16string expected[] = {c.default_device_name, c.default_head_url, c.device_name,
                                       c.head_url};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_FALSE(fields[i].is_absent()) << c.name << " field " << i;
      EXPECT_EQ(fields[i].view(), expected[i]) << c.name << " field " << i;
    }
  }
}

TEST_F(Identity, ProfileTextsThatFillTheirArraysAreReadWithinThem) {
  // Every byte of the four arrays is set, so none holds a terminator and the reader has to stop at
  // the array's size. A read past the end would give more than 256 or 1024 units.
  sdk::_device_profile full;
  std::memset(full.default_device_name, 'a', sizeof full.default_device_name);
  std::memset(full.default_head_url, 'b', sizeof full.default_head_url);
  std::memset(full.device_name, 'c', sizeof full.device_name);
  std::memset(full.head_url, 'd', sizeof full.head_url);
  fake().set_profile(full);
  auto profile = std::make_shared<QZ_DEVICE_PROFILE_CS>();

  ASSERT_EQ(sdk_._device_get_device_profile(profile), 0);

  EXPECT_EQ(profile->Getdefault_device_name().view(), std::u16string(256, u'a'));
  EXPECT_EQ(profile->Getdefault_head_url().view(), std::u16string(1024, u'b'));
  EXPECT_EQ(profile->Getdevice_name().view(), std::u16string(256, u'c'));
  EXPECT_EQ(profile->Gethead_url().view(), std::u16string(1024, u'd'));
}

TEST_F(Identity, ProfileFailureOrAbsenceLeavesTheHostRecordAlone) {
  struct Case {
    const char* name;
    bool absent;
    int32_t vendor_result;
    int32_t expected;
  } cases[] = {
      {"absent record", true, 0, 5005},
      {"vendor failure", false, 3, 1},
      {"negative vendor failure", false, -1, 1},
      {"5007", false, 5007, 1},
  };
  // An absent record gives 5005 before the vendor is called; any nonzero vendor result in the
  // table, 5007 included, becomes 1.
  for (const Case& c : cases) {
    fake().reset();
    fake().set_result("device_get_device_profile", c.vendor_result);
    // The fake writes the profile whatever its result; none of it may reach the host.
    fake().set_profile(profile_record("new", "new", "new", "new"));
    // The fourth field, head_url, is left unset so that the checks also show an absent text
    // staying absent rather than turning empty.
    auto profile = std::make_shared<QZ_DEVICE_PROFILE_CS>();
    profile->Setdefault_device_name(u"kept 1");
    profile->Setdefault_head_url(u"kept 2");
    profile->Setdevice_name(u"kept 3");

    EXPECT_EQ(sdk_._device_get_device_profile(c.absent ? nullptr : profile), c.expected) << c.name;

    EXPECT_EQ(fake().count("device_get_device_profile"), c.absent ? 0u : 1u) << c.name;
    EXPECT_EQ(profile->Getdefault_device_name().view(), u"kept 1") << c.name;
    EXPECT_EQ(profile->Getdefault_head_url().view(), u"kept 2") << c.name;
    EXPECT_EQ(profile->Getdevice_name().view(), u"kept 3") << c.name;
    EXPECT_TRUE(profile->Gethead_url().is_absent()) << c.name;
  }
}

// Overrides the ANSI code page for one scope. The destructor sets 0 rather than the earlier value,
// so nested instances would not bring back the outer page.
class AnsiCodePage {
 public:
  explicit AnsiCodePage(uint32_t code_page) { platform::set_ansi_code_page_override(code_page); }
  ~AnsiCodePage() { platform::set_ansi_code_page_override(0); }
  // A copy's destructor would end the override while the original still relied on it.
  AnsiCodePage(const AnsiCodePage&) = delete;
  AnsiCodePage& operator=(const AnsiCodePage&) = delete;
};

TEST_F(Identity, QrCodePathArrivesFromTheAnsiCodePage) {
  struct Case {
    const char* name;
    uint32_t code_page;
    const char* path;
    std::u16string expected;
  } cases[] = {
      {"absent path", 1252, nullptr, u""},
      {"empty path", 1252, "", u""},
      {"ascii", 1252, "C:\\qr\\code.png", u"C:\\qr\\code.png"},
      {"e acute in 1252", 1252, "C:\\Ren\xE9\\qr.png", u"C:\\Ren\u00E9\\qr.png"},
      {"euro sign in 1252", 1252, "\x80", u"\u20AC"},
      {"zhong in 936", 936, "\xD6\xD0.png", u"\u4E2D.png"},
  };
  for (const Case& c : cases) {
    // Has to live past the notification below, since the path's bytes are decoded under this page:
    // D6 D0 under 936 becomes the one unit U+4E2D.
    AnsiCodePage page(c.code_page);
    // Declared before the handler that captures it by reference, so it is destroyed after the
    // handler's registration.
    std::vector<std::tuple<int32_t, String, uint32_t, uint32_t>> seen;
    Scoped<CallBackOnQrCodeRefresh> on_qr(
        &ClassDeviceSDK::add_callBackOnQrCodeRefresh,
        &ClassDeviceSDK::remove_callBackOnQrCodeRefresh,
        [&](int32_t code, String path, uint32_t time, uint32_t in) {
          seen.emplace_back(code, path, time, in);
        });

    // A negative code and the largest uint32_t show that neither number changes sign or width on
    // its way to the handler.
    QuorinCallback::on_qr_code_refresh(-3, c.path, 4294967295u, 60);

    // Guards the seen[0] below, and shows that one notification reaches the handler exactly once.
    // A null path still arrives as empty text, not as absent.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    const auto& [code, path, time, in] = seen[0];
    EXPECT_EQ(code, -3) << c.name;
    EXPECT_FALSE(path.is_absent()) << c.name;
    EXPECT_EQ(path.view(), c.expected) << c.name;
    EXPECT_EQ(time, 4294967295u) << c.name;
    EXPECT_EQ(in, 60u) << c.name;
  }
}

// Covers both layers with no handler registered, including a null path and a non-ASCII byte;
// neither layer may call back into the vendor.
TEST_F(Identity, QrCodeNotificationWithoutHandlersDoesNotFail) {
  QuorinCallback::on_qr_code_refresh(0, "C:\\qr.png", 1, 2);
  QuorinCallback::on_qr_code_refresh(0, nullptr, 0, 0);
  ClassDeviceSDK::on_qr_code_refresh(0, "\xE9", 0, 0);
  EXPECT_TRUE(fake().names().empty());
}

TEST_F(Identity, AFailingQrHandlerIsContainedAtTheEntryPointOnly) {
  Scoped<CallBackOnQrCodeRefresh> thrower(
      &ClassDeviceSDK::add_callBackOnQrCodeRefresh, &ClassDeviceSDK::remove_callBackOnQrCodeRefresh,
      [](int32_t, String, uint32_t, uint32_t) { throw std::runtime_error("host handler failed"); });
  // The same handler throws in both calls: QuorinCallback stops the exception from reaching its
  // caller, while ClassDeviceSDK lets it through. A direct caller of the latter must therefore
  // expect host exceptions.
  EXPECT_NO_THROW(QuorinCallback::on_qr_code_refresh(0, "p", 1, 2));
  EXPECT_THROW(ClassDeviceSDK::on_qr_code_refresh(0, "p", 1, 2), std::runtime_error);
}

}  // namespace
}  // namespace corvane
