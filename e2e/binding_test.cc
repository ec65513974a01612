// The binding flow end to end: the binder list, a QR code whose image a phone could scan, a
// user asking to bind after scanning it, the host's answer, and the binder-list events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "sim/bmp.h"

namespace corvane::e2e {
namespace {

// Drives the device's binder calls against the simulated service and checks both the results and
// the events that follow. BindingTest records binder lists, bind requests and QR codes from its
// handlers; a test makes a call, waits on a recorder, then inspects what came. For a change of the
// list, the test notes how many lists have come before it makes the call, and list_event looks
// only past that count, so an older list cannot satisfy the wait.
struct QrEvent {
  int32_t error_code;
  std::u16string path;
  uint32_t expire_time;
  uint32_t expire_in;
};

class BindingTest : public StandInSession {
 protected:
  Recorder<BinderList> lists_;
  Recorder<Ref<QZ_BINDER_INFO_CS>> requests_;
  Recorder<QrEvent> qr_codes_;

  // Waits for a binder-list event after the first `after` that `fits`.
  template <class Fits>
  bool list_event(size_t after, Fits&& fits) {
    // With after = 2 and three lists recorded, only the third is tried. The min keeps the start
    // inside the vector when fewer lists have come than the caller counted; the range is then
    // empty and the wait goes on.
    return lists_.wait([&](const std::vector<BinderList>& all) {
      return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(after, all.size())),
                         all.end(), fits);
    });
  }

 private:
  // The subscriptions are declared after the recorders, so they are destroyed first and no handler
  // is still subscribed when its recorder goes.
  Scoped<CallBackOnBinderListChange> on_list_{&ClassDeviceSDK::add_callBackOnBinderListChange,
                                              &ClassDeviceSDK::remove_callBackOnBinderListChange,
                                              [this](int32_t code, BinderList list) {
                                                // This holds for every list event in every test
                                                // here, so an error code in an event that no test
                                                // waits for still fails the test.
                                                EXPECT_EQ(code, 0);
                                                lists_.add(list);
                                              }};
  Scoped<CallBackOnBinderVerify> on_verify_{&ClassDeviceSDK::add_callBackOnBinderVerify,
                                            &ClassDeviceSDK::remove_callBackOnBinderVerify,
                                            [this](Ref<QZ_BINDER_INFO_CS> b) { requests_.add(b); }};
  Scoped<CallBackOnQrCodeRefresh> on_qr_{
      &ClassDeviceSDK::add_callBackOnQrCodeRefresh, &ClassDeviceSDK::remove_callBackOnQrCodeRefresh,
      [this](int32_t code, String path, uint32_t time, uint32_t in) {
        qr_codes_.add({code, std::u16string(path.view()), time, in});
      }};
};

// A null list and an unknown user both give null, so callers test the result before reading the
// type from it.
Ref<QZ_BINDER_INFO_CS> find_user(const BinderList& list, std::u16string_view user) {
  for (int32_t i = 0; list && i < list->count(); ++i) {
    if (list->item(i)->Getuser_name().view() == user) return list->item(i);
  }
  return nullptr;
}

// Puts names, order and state into one string, so a single comparison covers the whole list: type
// 1 is marked with + and anything else with a question mark. The list must not be null.
std::u16string names_of(const BinderList& list) {
  std::u16string out;
  for (int32_t i = 0; i < list->count(); ++i) {
    out += list->item(i)->Getuser_name().view();
    out += list->item(i)->Gettype() == 1 ? u"+ " : u"? ";
  }
  return out;
}

TEST_F(BindingTest, ListsBinderAndPendingRequestsWithNonAsciiNicknames) {
  auto list = make_list<Ref<QZ_BINDER_INFO_CS>>();
  ASSERT_EQ(sdk_._device_get_binder_list(list), 0);
  EXPECT_EQ(names_of(list), u"u_10001_alice+ u_10002_libo+ u_10003_chloe+ u_20001_dan? ");
  EXPECT_EQ(list->item(1)->Getnick_name(), String(u"\u674E\u6CE2"));
  EXPECT_EQ(list->item(2)->Getnick_name(), String(u"Chlo\u00E9 \xD83C\xDFA7"));
  EXPECT_EQ(list->item(0)->Gethead_url(),
            String(u"https://img.quorin-sim.invalid/avatar/u_10001_alice.png"));
  EXPECT_EQ(list->item(0)->Getgender(), 2);
  EXPECT_TRUE(list->item(0)->Getremark().is_absent());

  auto pending = make_list<Ref<QZ_BINDER_INFO_CS>>();
  ASSERT_EQ(sdk_._device_get_all_unverify_bind_request(pending), 0);
  EXPECT_EQ(names_of(pending), names_of(list));  // every record, the host keeps type 2
}

TEST_F(BindingTest, ScanningTheQrCodeLeadsToABindRequestThatTheHostAccepts) {
  ASSERT_EQ(sdk_._device_refresh_qr_code(), 0);
  ASSERT_TRUE(qr_codes_.wait_for_count(1));
  const QrEvent qr = qr_codes_.values()[0];
  EXPECT_EQ(qr.error_code, 0);
  EXPECT_EQ(qr.expire_in, 300u);
  const auto now = static_cast<int64_t>(std::time(nullptr));
  // The expiry is an absolute time in seconds. The clock is read after the event came, so the
  // expected value is slightly late, and the margin of 60 absorbs that.
  EXPECT_NEAR(static_cast<double>(qr.expire_time), static_cast<double>(now + 300), 60.0);

  // The image: a file in the local folder, a monochrome bitmap, a code that decodes.
  const std::filesystem::path file(qr.path);
  EXPECT_EQ(file.parent_path(), folder_.path());
  EXPECT_EQ(file.extension(), ".bmp");
  const std::string bytes = sim::testing::read_file(file);
  const auto image = sim::decode_bmp(bytes);
  ASSERT_TRUE(image.has_value()) << "not a 1-bit BMP: " << file;
  EXPECT_EQ(image->width, image->height);
  // The smallest QR code is 21 modules wide and needs a quiet zone of 4 on each side, so the bound
  // is 29 * 4 = 116 pixels.
  EXPECT_GE(image->width, (21 + 8) * 4);
  // Without the zbarimg tool the test still checks the bitmap's form, but not what the code says.
  if (sim::testing::zbarimg_available()) {
    const auto text = sim::testing::zbar_decode(file);
    ASSERT_TRUE(text.has_value()) << "zbarimg finds no QR code in " << file;
    const std::string prefix =
        "https://bind.quorin-sim.invalid/device?sn=SN-E2E-0001&pid=77&ticket=";
    EXPECT_EQ(text->substr(0, prefix.size()), prefix);
    // The ticket differs from run to run, so only its length of 16 characters is checked.
    EXPECT_EQ(text->size(), prefix.size() + 16);
  }

  // A simulated user scans it and asks to bind; the pending record is in the next list.
  ASSERT_TRUE(requests_.wait_for_count(1));
  const Ref<QZ_BINDER_INFO_CS> asker = requests_.values()[0];
  const std::u16string user(asker->Getuser_name().view());
  EXPECT_EQ(user.substr(user.size() - 8), u"_visitor");
  EXPECT_EQ(asker->Gettype(), 2);
  // Searches from the first list on, because the list with the pending record may have come before
  // or after the bind request was seen.
  EXPECT_TRUE(list_event(0, [&](const BinderList& l) {
    const auto b = find_user(l, user);
    return b && b->Gettype() == 2;
  }));

  // Counted before the answer is sent: the new list may arrive before the call returns, and a
  // later count would skip it.
  const size_t before_answer = lists_.size();
  ASSERT_EQ(sdk_._device_handle_binder_verify_request(asker->Getuser_name(), true), 0);
  EXPECT_TRUE(list_event(before_answer, [&](const BinderList& l) {
    const auto b = find_user(l, user);
    return b && b->Gettype() == 1;
  }));
  auto list = make_list<Ref<QZ_BINDER_INFO_CS>>();
  ASSERT_EQ(sdk_._device_get_binder_list(list), 0);
  ASSERT_TRUE(find_user(list, user));
  EXPECT_EQ(find_user(list, user)->Gettype(), 1);
  // Answering again fails with 5006, because the user is now bound and no request is pending.
  EXPECT_EQ(sdk_._device_handle_binder_verify_request(asker->Getuser_name(), true), 5006);
}

// The cases form a sequence on one session, each building on the list the one before left. Of four
// records, refusing u_20001_dan leaves 3, erasing u_10002_libo leaves 2, and erasing all leaves 0,
// so a case moved or added in between changes the counts that follow.
TEST_F(BindingTest, AliasRefusalAndErasureEachAnnounceTheNewList) {
  struct Case {
    const char* name;
    std::function<int32_t()> change;
    std::function<bool(const BinderList&)> fits;
  } cases[] = {
      {"alias replaces the nick name",
       [&] { return sdk_._device_update_binder_alias(u"u_10001_alice", u"Grandma"); },
       [](const BinderList& l) {
         const auto b = find_user(l, u"u_10001_alice");
         return b && b->Getnick_name() == String(u"Grandma");
       }},
      {"an absent alias brings the user's own name back",
       [&] { return sdk_._device_update_binder_alias(u"u_10001_alice", String()); },
       [](const BinderList& l) {
         const auto b = find_user(l, u"u_10001_alice");
         return b && b->Getnick_name() == String(u"Alice");
       }},
      {"a refused request is dropped",
       [&] { return sdk_._device_handle_binder_verify_request(u"u_20001_dan", false); },
       [](const BinderList& l) { return !find_user(l, u"u_20001_dan") && l->count() == 3; }},
      {"an erased binder is gone", [&] { return sdk_._device_erase_binder(u"u_10002_libo"); },
       [](const BinderList& l) { return !find_user(l, u"u_10002_libo") && l->count() == 2; }},
      {"erasing all binders leaves none", [&] { return sdk_._device_erase_all_binders(); },
       [](const BinderList& l) { return l->count() == 0; }},
  };
  for (const Case& c : cases) {
    const size_t before = lists_.size();
    // A failed change ends the test here, since the later cases rely on its effect.
    ASSERT_EQ(c.change(), 0) << c.name;
    EXPECT_TRUE(list_event(before, c.fits)) << c.name;
  }
  // The name was erased above, so it is unknown and gives 5006, while an absent name gives a
  // different code, 5005.
  EXPECT_EQ(sdk_._device_erase_binder(u"u_10002_libo"), 5006);
  EXPECT_EQ(sdk_._device_erase_binder(String()), 5005);
}

TEST_F(BindingTest, AListLargerThanTenArrivesWhole) {
  // Twelve binders and one pending request do not fit the first call's ten records.
  ASSERT_EQ(sdk_._device_uninit(), 0);
  // The setting is changed while the device is down, so that start() brings up a session with
  // twelve binders.
  set_env("QUORIN_SIM_BINDERS", "12");
  start();
  // Reset before the failure check, so that the early return cannot leave the 12 behind for later
  // tests.
  set_env("QUORIN_SIM_BINDERS", "");
  // A fatal assertion inside start() ends only start(), so the test has to ask for it and stop by
  // itself.
  if (HasFatalFailure()) return;
  auto list = make_list<Ref<QZ_BINDER_INFO_CS>>();
  ASSERT_EQ(sdk_._device_get_binder_list(list), 0);
  ASSERT_EQ(list->count(), 13);
  // Index 11 is the twelfth binder and index 12 the pending request, so these two lines show that
  // the records past the tenth arrived in order.
  EXPECT_EQ(list->item(11)->Getnick_name(), String(u"Guest 12"));
  EXPECT_EQ(list->item(12)->Getuser_name(), String(u"u_20001_dan"));
  // Twenty records' room suffices for the second operation, which has no second call.
  auto all = make_list<Ref<QZ_BINDER_INFO_CS>>();
  EXPECT_EQ(sdk_._device_get_all_unverify_bind_request(all), 0);
  EXPECT_EQ(all->count(), 13);
}

}  // namespace
}  // namespace corvane::e2e
