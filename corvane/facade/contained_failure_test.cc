/*
 * Drives the entry points of QuorinCallback with a handler that throws, and checks that the
 * failure stops there, that later handlers are skipped and that it is reported once to the debug
 * sink and once to the observer. The fixture routes both reports into lock-guarded global lists,
 * which the tests drain and compare. Type-erased installers let one table cover events whose
 * handler types differ. Sink and observer are process-wide, so a test that swaps the observer has
 * to put the fixture's one back before it ends.
 */
#include "corvane/facade/contained_failure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using testing::Scoped;

// What the debug output and the observer were told, from any thread.
struct Heard {
  std::string event;
  // Empty when the failure carried no message, which keeps that case distinct from a message that
  // is an empty string.
  std::optional<std::string> message;
  bool operator==(const Heard&) const = default;
};
// Guards both lists below, since reports arrive on whichever thread entered the entry point.
std::mutex g_heard_lock;
std::vector<std::string> g_debug_lines;
std::vector<Heard> g_observed;

void capture_debug_line(const char* text) {
  std::lock_guard<std::mutex> hold(g_heard_lock);
  // Stores a copy, because the text belongs to a string local to the reporting function and is
  // gone once this returns.
  g_debug_lines.emplace_back(text);
}
void observe(const ContainedFailure& failure) {
  std::lock_guard<std::mutex> hold(g_heard_lock);
  // Both texts live only for this call, so they are copied. A null message has to be tested first:
  // building a std::string from a null pointer is undefined.
  g_observed.push_back(Heard{
      failure.event, failure.message ? std::optional<std::string>(failure.message) : std::nullopt});
}

class ContainedFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_debug_sink(&capture_debug_line);
    // Expecting null here also shows that no earlier test left its observer installed.
    EXPECT_EQ(set_contained_failure_observer(&observe), nullptr);
  }
  void TearDown() override {
    // Fails if a test replaced the observer without restoring it.
    EXPECT_EQ(set_contained_failure_observer(nullptr), &observe);
    platform::set_debug_sink(nullptr);
    std::lock_guard<std::mutex> hold(g_heard_lock);
    g_debug_lines.clear();
    g_observed.clear();
  }
  static std::vector<std::string> debug_lines() {
    std::lock_guard<std::mutex> hold(g_heard_lock);
    // Takes the lines and leaves the list empty, so each check sees only what was reported since
    // the previous one.
    return std::exchange(g_debug_lines, {});
  }
  static std::vector<Heard> observed() {
    std::lock_guard<std::mutex> hold(g_heard_lock);
    return std::exchange(g_observed, {});
  }
};

// A handler of type H that runs `action` and then answers true where the event answers.
template <class R, class... Args>
Handler<R(Args...)> handler_running(std::type_identity<Handler<R(Args...)>>,
                                    std::function<void()> action) {
  // The handler keeps its own copy of `action`, so the caller's function object may go away first.
  // For events without an answer the return is compiled out, as a void function cannot return
  // true.
  return Handler<R(Args...)>([action](Args...) -> R {
    action();
    if constexpr (!std::is_void_v<R>) return true;
  });
}

// For its lifetime: on one event, a handler that fails and after it one that counts.
template <class H>
struct FailingThenCounting {
  FailingThenCounting(void (*add)(H), void (*remove)(H), const std::function<void()>& fail,
                      int* later)
      : failing(add, remove, handler_running(std::type_identity<H>{}, fail)),
        counting(add, remove, handler_running(std::type_identity<H>{}, [later] { ++*later; })) {}
  // Members are constructed in declaration order, so the failing handler is added first. Swapping
  // the two would put the counting handler ahead of the failure, and `later` would no longer show
  // that the rest of the list is skipped.
  Scoped<H> failing;
  Scoped<H> counting;
};

using Installer = std::function<std::shared_ptr<void>(const std::function<void()>& fail, int*)>;
// Deduces the handler type H from the add and remove functions, then hides it behind Installer so
// that different events fit in one table.
template <class H>
Installer on(void (*add)(H), void (*remove)(H)) {
  return [add, remove](const std::function<void()>& fail, int* later) {
    // The shared_ptr<void> remembers how to destroy the real type, so dropping it still runs the
    // destructors of both scoped handlers.
    return std::make_shared<FailingThenCounting<H>>(add, remove, fail, later);
  };
}

// Stands in for the result of entry points that return nothing. For those, comparing it only shows
// that the call returned instead of throwing.
constexpr int kNoAnswer = -1;

TEST_F(ContainedFailureTest, EveryEntryPointReportsTheFailureWithItsEventsName) {
  // Static, so the captureless lambdas in the table can refer to it.
  static sdk::_device_binder_info binder{};
  using S = ClassDeviceSDK;
  using Q = QuorinCallback;
  struct Case {
    const char* event;
    Installer install;
    std::function<int()> enter;  // calls the entry point; gives its answer
    // The answer expected when the failure is contained, converted to int: 1 for on_device_log, 0
    // for the request and net delay callbacks.
    int neutral;
  } cases[] = {
      {"callBackOnNetStatusChange",
       on(&S::add_callBackOnNetStatusChange, &S::remove_callBackOnNetStatusChange),
       [] { return Q::on_net_status_changed(1), kNoAnswer; }, kNoAnswer},
      {"callBackOnLoginComplete",
       on(&S::add_callBackOnLoginComplete, &S::remove_callBackOnLoginComplete),
       [] { return Q::on_login_complete(0), kNoAnswer; }, kNoAnswer},
      {"callBackOnQuorinUploadData",
       on(&S::add_callBackOnQuorinUploadData, &S::remove_callBackOnQuorinUploadData),
       [] { return Q::quorin_upload_data_callback("v", 0), kNoAnswer; }, kNoAnswer},
      {"callBackOnLogOutComplete",
       on(&S::add_callBackOnLogOutComplete, &S::remove_callBackOnLogOutComplete),
       [] { return Q::on_logout_complete(0), kNoAnswer; }, kNoAnswer},
      {"callBackOnNicknameUpdate",
       on(&S::add_callBackOnNicknameUpdate, &S::remove_callBackOnNicknameUpdate),
       [] { return Q::on_nickname_update(0, "nick", 4), kNoAnswer; }, kNoAnswer},
      {"callBackOnAvatarUpdate",
       on(&S::add_callBackOnAvatarUpdate, &S::remove_callBackOnAvatarUpdate),
       [] { return Q::on_avatar_update(0, "url", 3), kNoAnswer; }, kNoAnswer},
      {"callBackOnBinderListChange",
       on(&S::add_callBackOnBinderListChange, &S::remove_callBackOnBinderListChange),
       [] { return Q::on_binder_list_change(0, &binder, 1), kNoAnswer; }, kNoAnswer},
      {"callBackOnBinderVerify",
       on(&S::add_callBackOnBinderVerify, &S::remove_callBackOnBinderVerify),
       [] { return Q::on_binder_verify(binder), kNoAnswer; }, kNoAnswer},
      {"callBackOnQrCodeRefresh",
       on(&S::add_callBackOnQrCodeRefresh, &S::remove_callBackOnQrCodeRefresh),
       [] { return Q::on_qr_code_refresh(0, "qr.png", 1, 2), kNoAnswer; }, kNoAnswer},
      {"callBackOnLog", on(&S::add_callBackOnLog, &S::remove_callBackOnLog),
       [] { return Q::on_device_log(1, "tag", "file.c", 3, "fn", "text"); }, 1},
      {"callBackOnRequest", on(&S::add_callBackOnRequest, &S::remove_callBackOnRequest),
       [] { return int{Q::on_request_callback("v", {}, nullptr, "", 0)}; }, 0},
      {"callBackOnNetDelay", on(&S::add_callBackOnNetDelay, &S::remove_callBackOnNetDelay),
       [] { return int{Q::on_net_delay_callback("v", 7)}; }, 0},
  };
  for (const Case& c : cases) {
    const std::string message = std::string("no ") + c.event;
    int later = 0;
    {
      // The failing action refers to `message`, which is declared outside this block and so
      // outlives the handlers.
      const auto installed = c.install([&] { throw std::runtime_error(message); }, &later);
      EXPECT_EQ(c.enter(), c.neutral) << c.event;
      EXPECT_EQ(later, 0) << c.event << ": the handlers after the failing one are skipped";
    }
    // Compares the whole list, so a missing or doubled line fails too. For callBackOnLog the one
    // line ends in "callBackOnLog: no callBackOnLog" and a newline.
    EXPECT_EQ(debug_lines(), std::vector<std::string>{"corvane: contained a failure raising " +
                                                      std::string(c.event) + ": " + message + "\n"})
        << c.event;
    EXPECT_EQ(observed(), (std::vector<Heard>{{c.event, message}})) << c.event;
  }
}

TEST_F(ContainedFailureTest, AFailureOtherThanAStdExceptionIsReportedWithoutMessage) {
  int later = 0;
  const auto installed =
      on(&ClassDeviceSDK::add_callBackOnLoginComplete,
         &ClassDeviceSDK::remove_callBackOnLoginComplete)([] { throw 42; }, &later);
  QuorinCallback::on_login_complete(0);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(debug_lines(), std::vector<std::string>{"corvane: contained a failure raising "
                                                    "callBackOnLoginComplete (not a "
                                                    "std::exception)\n"});
  EXPECT_EQ(observed(), (std::vector<Heard>{{"callBackOnLoginComplete", std::nullopt}}));

  // Called directly, the static handler lets the failure pass, and nothing is reported.
  EXPECT_THROW(ClassDeviceSDK::on_login_complete(0), int);
  // The checks above already drained both lists, so anything found now would come from the direct
  // call.
  EXPECT_EQ(debug_lines(), std::vector<std::string>{});
  EXPECT_EQ(observed(), std::vector<Heard>{});
}

TEST_F(ContainedFailureTest, AnObserverThatFailsIsContainedToo) {
  // An observer is a plain function pointer, so its lambda cannot capture and the counter has to
  // be static.
  static std::atomic<int> calls{0};
  const ContainedFailureObserver previous =
      set_contained_failure_observer([](const ContainedFailure&) {
        calls.fetch_add(1);
        throw std::runtime_error("observer failed");
      });
  EXPECT_EQ(previous, &observe);
  int later = 0;
  const auto installed =
      on(&ClassDeviceSDK::add_callBackOnNetDelay, &ClassDeviceSDK::remove_callBackOnNetDelay)(
          [] { throw std::runtime_error("handler failed"); }, &later);
  EXPECT_FALSE(QuorinCallback::on_net_delay_callback("v", 1));
  EXPECT_FALSE(QuorinCallback::on_net_delay_callback("v", 2));
  // The observer is called for the second failure too: throwing once does not uninstall it.
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(debug_lines().size(), 2u);
  set_contained_failure_observer(previous);
}

// Observers replaced over and over while failures are contained on other threads: each
// failure reaches exactly one of them.
TEST_F(ContainedFailureTest, ObserversReplacedWhileEntryPointsRunEachHearEveryFailureOnce) {
  constexpr int kThreads = 4, kFailures = 2000, kReplacements = 2000;
  static std::atomic<int> heard_by_a{0}, heard_by_b{0};
  const ContainedFailureObserver a = [](const ContainedFailure&) { heard_by_a.fetch_add(1); };
  const ContainedFailureObserver b = [](const ContainedFailure&) { heard_by_b.fetch_add(1); };
  // Otherwise each of the 8000 failures would also append a line to the captured list.
  platform::set_debug_sink(nullptr);
  set_contained_failure_observer(a);
  int later = 0;  // never written: every raise fails first
  const auto installed = on(&ClassDeviceSDK::add_callBackOnLogOutComplete,
                            &ClassDeviceSDK::remove_callBackOnLogOutComplete)(
      [] { throw std::runtime_error("fails"); }, &later);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kFailures; ++i) QuorinCallback::on_logout_complete(i);
    });
  }
  // Odd rounds install a and even rounds b, so the last round, 1999, leaves a in place.
  for (int i = 0; i < kReplacements; ++i) set_contained_failure_observer(i % 2 ? a : b);
  for (auto& t : threads) t.join();
  // Read after the joins, when every report is done. How the 4 * 2000 = 8000 failures split
  // between the two varies from run to run; only the sum is fixed.
  EXPECT_EQ(heard_by_a.load() + heard_by_b.load(), kThreads * kFailures);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(set_contained_failure_observer(&observe), a);  // the last one installed
}

}  // namespace
}  // namespace corvane
