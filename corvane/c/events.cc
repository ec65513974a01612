// The events of the C interface. A subscription is one handler added to the ClassDeviceSDK
// event with the event's own add_ operation: a lambda that passes each raise to the host's
// function with its user_data, through a CallGate, converting host strings to units and
// lengths and lending host records as handles for the call. Ending it closes the gate first
// (so the function is never called again) and then removes that same handler.
//
// The contained-failure observer goes the same way: one C++ observer, installed once, hands
// each failure to the C observer of the moment through that observer's gate.
#include <memory>
#include <utility>

#include "corvane/c/call_gate.h"
#include "corvane/c/handles.h"
#include "corvane/facade/contained_failure.h"

namespace corvane::c {
namespace {

// A subscription's handler H, and what ends it.
template <class H>
class Subscription final : public SubscriptionEnd {
 public:
  Subscription(std::shared_ptr<CallGate> gate, H handler, void (*remove)(H))
      : gate_(std::move(gate)), handler_(std::move(handler)), remove_(remove) {}
  void end() override {
    gate_->close();
    remove_(handler_);
  }

 private:
  std::shared_ptr<CallGate> gate_;
  H handler_;
  void (*remove_)(H);
};

// The handler of signature R(Args...) that calls `call(args...)` through `gate`; a closed
// gate answers as an event without handlers does (false, or nothing).
template <class Signature>
struct Gated;
template <class R, class... Args>
struct Gated<R(Args...)> {
  template <class Call>
  static auto handler(std::shared_ptr<CallGate> gate, Call call) {
    return [gate = std::move(gate), call = std::move(call)](Args... args) -> R {
      const CallGate::Call through(*gate);
      if (!through.entered()) return R();
      return call(std::move(args)...);
    };
  }
};

// Subscribes `call` (the host's function with its user_data bound) to the event of `add`.
template <class H, class Call>
int32_t subscribe(corvane_subscription** out, void (*add)(H), void (*remove)(H), Call call) {
  auto gate = std::make_shared<CallGate>();
  H handler(Gated<typename H::Signature>::handler(gate, std::move(call)));
  auto subscription = std::make_shared<Subscription<H>>(gate, handler, remove);
  corvane_subscription* handle = new_handle<corvane_subscription>(subscription);
  // Written first, so that the host's function finds it from its very first call.
  *out = handle;
  try {
    add(handler);
  } catch (...) {
    take_handle(handle);
    *out = nullptr;
    throw;
  }
  return result::kOk;
}

bool answer(int32_t value) { return value != 0; }

}  // namespace
}  // namespace corvane::c

using namespace corvane;
using namespace corvane::c;

// Each event: the host's function type, then what it is called with.
#define CORVANE_C_SUBSCRIBE(event, cxx_event, ...)                                                 \
  int32_t corvane_subscribe_##event(corvane_subscription** out, corvane_##event##_fn fn,           \
                                    void* user_data) {                                             \
    return guard([&] {                                                                             \
      require(out);                                                                                \
      require(fn);                                                                                 \
      return subscribe(out, &ClassDeviceSDK::add_##cxx_event, &ClassDeviceSDK::remove_##cxx_event, \
                       __VA_ARGS__);                                                               \
    });                                                                                            \
  }

extern "C" {

CORVANE_C_SUBSCRIBE(net_status_change, callBackOnNetStatusChange,
                    [fn, user_data](int32_t status) { fn(user_data, status); })
CORVANE_C_SUBSCRIBE(login_complete, callBackOnLoginComplete,
                    [fn, user_data](int32_t error_code) { fn(user_data, error_code); })
CORVANE_C_SUBSCRIBE(quorin_upload_data, callBackOnQuorinUploadData,
                    [fn, user_data](const String& voice_id, int32_t result) {
                      fn(user_data, units_of(voice_id), length_of(voice_id), result);
                    })
CORVANE_C_SUBSCRIBE(logout_complete, callBackOnLogOutComplete,
                    [fn, user_data](int32_t error_code) { fn(user_data, error_code); })
CORVANE_C_SUBSCRIBE(nickname_update, callBackOnNicknameUpdate,
                    [fn, user_data](int32_t error_code, const String& nickname) {
                      fn(user_data, error_code, units_of(nickname), length_of(nickname));
                    })
CORVANE_C_SUBSCRIBE(avatar_update, callBackOnAvatarUpdate,
                    [fn, user_data](int32_t error_code, const String& avatar_url) {
                      fn(user_data, error_code, units_of(avatar_url), length_of(avatar_url));
                    })
CORVANE_C_SUBSCRIBE(binder_list_change, callBackOnBinderListChange,
                    [fn, user_data](int32_t error_code, BinderList binder_list) {
                      if (!binder_list) binder_list = make_list<Ref<QZ_BINDER_INFO_CS>>();
                      const Lent<corvane_binder_list> lent(std::move(binder_list));
                      fn(user_data, error_code, lent.get());
                    })
CORVANE_C_SUBSCRIBE(binder_verify, callBackOnBinderVerify,
                    [fn, user_data](Ref<QZ_BINDER_INFO_CS> binder) {
                      if (!binder) binder = std::make_shared<QZ_BINDER_INFO_CS>();
                      const Lent<corvane_binder> lent(std::move(binder));
                      fn(user_data, lent.get());
                    })
CORVANE_C_SUBSCRIBE(qr_code_refresh, callBackOnQrCodeRefresh,
                    [fn, user_data](int32_t error_code, const String& path, uint32_t expire_time,
                                    uint32_t expire_in) {
                      fn(user_data, error_code, units_of(path), length_of(path), expire_time,
                         expire_in);
                    })
CORVANE_C_SUBSCRIBE(log, callBackOnLog,
                    [fn, user_data](int32_t level, const String& tag, const String& filename,
                                    int32_t line, const String& funcname, const String& data) {
                      fn(user_data, level, units_of(tag), length_of(tag), units_of(filename),
                         length_of(filename), line, units_of(funcname), length_of(funcname),
                         units_of(data), length_of(data));
                    })
CORVANE_C_SUBSCRIBE(request, callBackOnRequest,
                    [fn, user_data](const String& voice_id, QZCA_EVENT_CS event,
                                    Ref<QZCA_PARAM_RESPONSE_CS> response, const String& extend_info,
                                    uint32_t extend_info_len) {
                      if (!response) response = std::make_shared<QZCA_PARAM_RESPONSE_CS>();
                      const Lent<corvane_response> lent(std::move(response));
                      return answer(fn(user_data, units_of(voice_id), length_of(voice_id),
                                       static_cast<int32_t>(event), lent.get(),
                                       units_of(extend_info), length_of(extend_info),
                                       extend_info_len));
                    })
CORVANE_C_SUBSCRIBE(net_delay, callBackOnNetDelay,
                    [fn, user_data](const String& voice_id, uint64_t time) {
                      return answer(fn(user_data, units_of(voice_id), length_of(voice_id), time));
                    })
CORVANE_C_SUBSCRIBE(request_cmd, callBackOnRequestCMD,
                    [fn, user_data](const String& voice_id, int32_t error_code,
                                    const String& json_data) {
                      fn(user_data, units_of(voice_id), length_of(voice_id), error_code,
                         units_of(json_data), length_of(json_data));
                    })

int32_t corvane_unsubscribe(corvane_subscription* subscription) {
  return guard([&] {
    take_handle(subscription)->end();
    return result::kOk;
  });
}

}  // extern "C"

// The contained-failure observer.
namespace {

struct Observer {
  corvane_contained_failure_fn fn;
  void* user_data;
  CallGate gate;
};

// The observer of the moment. Never destroyed: a vendor thread may report while the
// process exits.
struct ObserverSlot {
  std::mutex mutex;
  std::shared_ptr<Observer> current;
};
ObserverSlot& observer_slot() {
  static auto* const slot = new ObserverSlot;
  return *slot;
}

void observe(const ContainedFailure& failure) {
  std::shared_ptr<Observer> observer;
  {
    std::lock_guard<std::mutex> hold(observer_slot().mutex);
    observer = observer_slot().current;
  }
  if (!observer) return;
  const CallGate::Call through(observer->gate);
  if (through.entered()) observer->fn(observer->user_data, failure.event, failure.message);
}

}  // namespace

extern "C" int32_t corvane_set_contained_failure_observer(corvane_contained_failure_fn fn,
                                                          void* user_data) {
  return guard([&] {
    std::shared_ptr<Observer> next;
    if (fn != nullptr) next = std::shared_ptr<Observer>(new Observer{fn, user_data, {}});
    std::shared_ptr<Observer> before;
    {
      std::lock_guard<std::mutex> hold(observer_slot().mutex);
      before = std::exchange(observer_slot().current, std::move(next));
      set_contained_failure_observer(fn != nullptr ? &observe : nullptr);
    }
    if (before) before->gate.close();
    return result::kOk;
  });
}
