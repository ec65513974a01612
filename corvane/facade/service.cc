// Service start: hands the vendor library the two entry points through which the
// conversation service reports back, the response and the network-delay entry points. The
// records are built for this one call; the vendor library copies the addresses, and from
// then on may call either entry point on any of its threads, even before this returns.
// Nothing is remembered: every call hands both over again.
#include "corvane/facade/class_device_sdk.h"

namespace corvane {

int32_t ClassDeviceSDK::_quorin_start_service() {
  sdk::_quorin_callback callback{};
  callback.on_request_callback = &QuorinCallback::on_request_callback;
  callback.on_net_delay_callback = &QuorinCallback::on_net_delay_callback;
  // Its two slots stay null.
  sdk::_quorin_notify notify{};
  return quorin_service_start(&callback, &notify);
}

}  // namespace corvane
