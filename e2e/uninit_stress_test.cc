// _device_uninit while host threads keep sending requests, commands and QR refreshes, and while
// handlers are slow or call back into the library, round after round: once a _device_uninit
// has returned, no handler is still running and none starts. Two host threads release at once
// in every round; the one that does not release waits for the release under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/testing/latch.h"
#include "e2e/e2e_support.h"

namespace corvane::e2e {
namespace {

using E = QZCA_EVENT_CS;

constexpr int kRounds = 20;
constexpr int kRacers = 3;
constexpr int kCallsPerRacer = 24;

// Every handler of the test runs inside a Watch::Scope: the watch counts the callbacks in
// progress and the ones that begin after a _device_uninit has returned.
class Watch {
 public:
  class Scope {
   public:
    explicit Scope(Watch& watch) : watch_(watch) { watch_.enter(); }
    ~Scope() { watch_.inside_.fetch_sub(1); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Watch& watch_;
  };

  // On the thread whose _device_uninit has just returned. With enter(), in the opposite
  // order: a callback that begins after the return either sees the flag or is seen here.
  void released() {
    released_ = true;
    if (inside_.load() != 0) ++busy_at_return_;
  }
  // A new session is about to start: from now on callbacks are expected again.
  void reopen() {
    released_ = false;
    std::lock_guard<std::mutex> hold(mutex_);
    calls_ = 0;
  }
  // Waits until `n` callbacks have begun since the session started.
  bool wait_for_calls(int n) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, kPatience, [&] { return calls_ >= n; });
  }
  int late() const { return late_; }
  int busy_at_return() const { return busy_at_return_; }

 private:
  void enter() {
    inside_.fetch_add(1);
    if (released_) ++late_;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      ++calls_;
    }
    changed_.notify_all();
  }

  std::atomic<int> inside_{0};
  std::atomic<bool> released_{false};
  std::atomic<int> late_{0};
  std::atomic<int> busy_at_return_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
};

// Lets the test hold one callback of a round until the release has begun.
class Gate {
 public:
  // True for the first caller of a round, which then waits until the gate opens.
  bool hold_first() {
    std::unique_lock<std::mutex> hold(mutex_);
    if (taken_) return false;
    taken_ = true;
    changed_.wait_for(hold, kPatience, [&] { return open_; });
    return true;
  }
  void open() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    taken_ = false;
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool taken_ = false;
  bool open_ = false;
};

class UninitStress : public StandInSession {
 protected:
  // A host thread: requests (some cancelled at once), commands and QR refreshes, a fixed
  // number of calls whatever the state of the session; after the release they are refused.
  void race(int racer) {
    static const char* const kTexts[] = {"play some music", "what's the weather", "pause",
                                         "hello there", "this will fail"};
    for (int i = 0; i < kCallsPerRacer; ++i) {
      switch ((i + racer) % 4) {
        case 0:
        case 1: {
          const auto [result, id] = send_text(sdk_, kTexts[(i + racer) % 5]);
          if (result == 0 && i % 5 == 0) sdk_._quorin_request_cancel(String(id));
          break;
        }
        case 2:
          sdk_._device_refresh_qr_code();
          break;
        default:
          sdk_._quorin_request_cmd(std::make_shared<VOICE_ID_CS>(), u"next", u"", u"");
          break;
      }
    }
  }

  // Counts a _device_uninit made on a callback thread, and each one not refused as such.
  void note_uninit_from_callback(int32_t result) {
    ++uninit_from_callback_;
    if (result != kCalledFromCallback) ++wrong_uninit_from_callback_;
  }

  static constexpr int32_t kCalledFromCallback = 5008;

  Watch watch_;
  Gate gate_;
  std::atomic<int> uninit_from_callback_{0};
  std::atomic<int> wrong_uninit_from_callback_{0};
  std::atomic<int> release_lines_{0};

 private:
  // Slow on some events, and calling back into the library on others.
  bool on_request(String id, E event) {
    Watch::Scope scope(watch_);
    switch (event) {
      case E::qzca_event_on_request_start:
        if (gate_.hold_first()) {
          // Give the release time to reach its wait for this callback.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        break;
      case E::qzca_event_on_recognize:
        sdk_._device_refresh_qr_code();
        break;
      case E::qzca_event_on_response:
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (id.view().back() % 3 == 0) sdk_._quorin_request_cancel(id);
        break;
      case E::qzca_event_on_idle:
        note_uninit_from_callback(sdk_._device_uninit());
        break;
      default:
        break;
    }
    return true;
  }

  Scoped<CallBackOnRequest> on_request_{
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [this](String id, E event, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
        return on_request(std::move(id), event);
      }};
  Scoped<CallBackOnNetDelay> on_delay_{&ClassDeviceSDK::add_callBackOnNetDelay,
                                       &ClassDeviceSDK::remove_callBackOnNetDelay,
                                       [this](String, uint64_t) {
                                         Watch::Scope scope(watch_);
                                         return true;
                                       }};
  Scoped<CallBackOnRequestCMD> on_cmd_{
      &ClassDeviceSDK::add_callBackOnRequestCMD, &ClassDeviceSDK::remove_callBackOnRequestCMD,
      [this](String, int32_t, String) {
        Watch::Scope scope(watch_);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }};
  Scoped<CallBackOnQrCodeRefresh> on_qr_{&ClassDeviceSDK::add_callBackOnQrCodeRefresh,
                                         &ClassDeviceSDK::remove_callBackOnQrCodeRefresh,
                                         [this](int32_t, String, uint32_t, uint32_t) {
                                           Watch::Scope scope(watch_);
                                           note_uninit_from_callback(sdk_._device_uninit());
                                         }};
  Scoped<CallBackOnBinderVerify> on_verify_{
      &ClassDeviceSDK::add_callBackOnBinderVerify, &ClassDeviceSDK::remove_callBackOnBinderVerify,
      [this](Ref<QZ_BINDER_INFO_CS> info) {
        Watch::Scope scope(watch_);
        sdk_._device_handle_binder_verify_request(info->Getuser_name(), true);
      }};
  Scoped<CallBackOnBinderListChange> on_list_{
      &ClassDeviceSDK::add_callBackOnBinderListChange,
      &ClassDeviceSDK::remove_callBackOnBinderListChange,
      [this](int32_t, BinderList) { Watch::Scope scope(watch_); }};
  Scoped<CallBackOnNetStatusChange> on_net_{&ClassDeviceSDK::add_callBackOnNetStatusChange,
                                            &ClassDeviceSDK::remove_callBackOnNetStatusChange,
                                            [this](int32_t) { Watch::Scope scope(watch_); }};
  Scoped<CallBackOnAvatarUpdate> on_avatar_{
      &ClassDeviceSDK::add_callBackOnAvatarUpdate, &ClassDeviceSDK::remove_callBackOnAvatarUpdate,
      [this](int32_t, String) { Watch::Scope scope(watch_); }};
  // Log lines come on the thread that causes them, so they are not watched; but the release's
  // own line reaches the host on the releasing thread, and a _device_uninit from there is a
  // call from a callback too.
  Scoped<CallBackOnLog> on_log_{
      &ClassDeviceSDK::add_callBackOnLog, &ClassDeviceSDK::remove_callBackOnLog,
      [this](int32_t, String, String, int32_t, String, String data) {
        if (data.view().find(u"unfinished requests") == std::u16string_view::npos) return;
        ++release_lines_;
        note_uninit_from_callback(sdk_._device_uninit());
      }};
  Scoped<CallBackOnLogOutComplete> on_logout_{&ClassDeviceSDK::add_callBackOnLogOutComplete,
                                              &ClassDeviceSDK::remove_callBackOnLogOutComplete,
                                              [this](int32_t) {
                                                Watch::Scope scope(watch_);
                                                note_uninit_from_callback(sdk_._device_uninit());
                                              }};
};

TEST_F(UninitStress, NoCallbackRunsOrBeginsOnceUninitHasReturned) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      watch_.reopen();
      gate_.reset();
      start();
    }
    std::vector<std::thread> racers;
    for (int r = 0; r < kRacers; ++r) racers.emplace_back([this, r] { race(r); });

    // Release at a different point of the traffic in each round.
    EXPECT_TRUE(watch_.wait_for_calls(6 + (round * 5) % 17)) << "the traffic did not start";
    gate_.open();
    testing::Latch both(2);
    int32_t other_result = -1;
    std::thread other([&] {
      both.arrive_and_wait();
      other_result = sdk_._device_uninit();
      watch_.released();
    });
    both.arrive_and_wait();
    const int32_t result = sdk_._device_uninit();
    watch_.released();
    other.join();
    for (auto& r : racers) r.join();

    // One of the two released the session; the other answered as after the release.
    std::vector<int32_t> results = {result, other_result};
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int32_t>{0, 5001}));
    ASSERT_EQ(watch_.busy_at_return(), 0) << "a callback still ran when _device_uninit returned";
    ASSERT_EQ(watch_.late(), 0) << "a callback began after _device_uninit returned";
  }
  EXPECT_EQ(release_lines_.load(), kRounds);
  // At least the release's log line and the logout of every round called it.
  EXPECT_GE(uninit_from_callback_.load(), 2 * kRounds);
  EXPECT_EQ(wrong_uninit_from_callback_.load(), 0);
  // The fixture releases the session it finds at the end.
  watch_.reopen();
  start();
}

}  // namespace
}  // namespace corvane::e2e
