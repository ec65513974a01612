// The binder verify flow: a fresh QR code, a user who scans it and asks to bind
// (callBackOnBinderVerify), the device accepting, and the binder list that shows the new
// binder. The session owns its subscriptions; they end when it closes.
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>

#include "corvane/host/utf8.h"
#include "corvane/session/session.h"
#include "example_folder.h"

// Drives one bind from start to finish on the main thread, with three promises as the hand-over
// points from the event handlers. The handlers are in place before the QR code is requested, so an
// event raised during that call is not missed. Main then waits for the code, for the request and,
// after accepting, for a list that names the same user. Exit status is 1 as soon as a step fails
// or times out.
int main() {
  using namespace corvane;
  const example::Device device("binder");
  Result<DeviceSession> session = DeviceSession::open(device.identity);
  if (!session) {
    std::printf("open: %s\n", session.error().message().c_str());
    return 1;
  }
  // Handlers run on the vendor library's threads: they hand what they got to this thread.
  std::promise<std::string> qr_code, asking;
  std::promise<void> bound;
  std::mutex mutex;
  std::string user;  // under `mutex`: the user who asked to bind
  // The once_flag sits behind a shared_ptr because it can be neither copied nor moved, which would
  // make the lambda uncopyable too.
  session->subscribe(
      &ClassDeviceSDK::add_callBackOnQrCodeRefresh, &ClassDeviceSDK::remove_callBackOnQrCodeRefresh,
      [&, once = std::make_shared<std::once_flag>()](int32_t, String path, uint32_t, uint32_t) {
        // A promise takes one value and a second set_value throws, so later refreshes are dropped.
        std::call_once(*once, [&] { qr_code.set_value(to_utf8(path)); });
      });
  session->subscribe(&ClassDeviceSDK::add_callBackOnBinderVerify,
                     &ClassDeviceSDK::remove_callBackOnBinderVerify,
                     [&, once = std::make_shared<std::once_flag>()](Ref<QZ_BINDER_INFO_CS> who) {
                       std::call_once(*once, [&] {
                         {
                           // The name is stored before the promise is set: once main sees the
                           // request, `user` is filled.
                           std::lock_guard<std::mutex> hold(mutex);
                           user = to_utf8(who->Getuser_name());
                         }
                         asking.set_value(to_utf8(who->Getuser_name()) + " (" +
                                          to_utf8(who->Getnick_name()) + ")");
                       });
                     });
  session->subscribe(
      &ClassDeviceSDK::add_callBackOnBinderListChange,
      &ClassDeviceSDK::remove_callBackOnBinderListChange,
      [&, once = std::make_shared<std::once_flag>()](int32_t, BinderList list) {
        std::lock_guard<std::mutex> hold(mutex);
        for (int32_t i = 0; i < list->count(); ++i) {
          const auto& b = list->item(i);
          // Lists that arrive before a bind request find `user` empty and match nothing.
          if (b->Gettype() == 1 && !user.empty() && to_utf8(b->Getuser_name()) == user) {
            std::call_once(*once, [&] { bound.set_value(); });
          }
        }
      });

  if (const Result<void> r = session->refresh_qr_code(); !r) {
    std::printf("refresh_qr_code: %s\n", r.error().message().c_str());
    return 1;
  }
  // A future taken after its promise was set still gets the value.
  auto qr = qr_code.get_future();
  auto request = asking.get_future();
  // The waits run one after the other, so both together can take up to 20 s.
  if (qr.wait_for(std::chrono::seconds(10)) != std::future_status::ready ||
      request.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::printf("no QR code or no bind request\n");
    return 1;
  }
  std::printf("QR code written to %s\n", qr.get().c_str());
  std::printf("bind request from %s\n", request.get().c_str());
  // Copies the name so that the mutex is free during answer_bind_request; a handler run inside
  // that call would otherwise block on it.
  const std::string asker = [&] {
    std::lock_guard<std::mutex> hold(mutex);
    return user;
  }();
  if (const Result<void> r = session->answer_bind_request(asker, /*accept=*/true); !r) {
    std::printf("answer_bind_request: %s\n", r.error().message().c_str());
    return 1;
  }
  if (bound.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::printf("%s never became a binder\n", asker.c_str());
    return 1;
  }
  const Result<BinderList> binders = session->binders();
  if (!binders) return 1;
  for (int32_t i = 0; i < (*binders)->count(); ++i) {
    const auto& b = (*binders)->item(i);
    std::printf("  %s %s, type %d\n", to_utf8(b->Getuser_name()).c_str(),
                to_utf8(b->Getnick_name()).c_str(), static_cast<int>(b->Gettype()));
  }
  return 0;
}
