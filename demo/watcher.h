// The demo's handlers on all thirteen events of ClassDeviceSDK. Each prints its event by
// name with its values on the thread the vendor library raised it on, then records what it
// saw in the Inbox for the host thread to wait for. The request handler answers true to
// every event, so each request runs to its end. A secret (the device's license) is hidden
// in every log line before the line is printed. Added on construction, removed on
// destruction; the handlers run on any thread, several at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "demo/console.h"
#include "demo/inbox.h"

namespace corvane::demo {

class Watcher {
 public:
  Watcher(Console& console, Inbox& inbox, std::u16string secret);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  template <class H>
  void subscribe(void (*add)(H), void (*remove)(H), H handler);

  void on_log(int32_t level, const String& tag, const String& filename, int32_t line,
              const String& funcname, const String& data);
  bool on_request(const String& voice_id, QZCA_EVENT_CS event,
                  const Ref<QZCA_PARAM_RESPONSE_CS>& response, const String& extend_info,
                  uint32_t extend_info_len);
  void on_binder_list(int32_t error_code, const BinderList& binders);
  void on_bind_request(const Ref<QZ_BINDER_INFO_CS>& binder);
  void on_qr_code(int32_t error_code, const String& path, uint32_t expire_time, uint32_t expire_in);
  void subscribe_device_events();
  void subscribe_service_events();

  // The text in UTF-8 with the secret hidden.
  std::string hidden(const String& text) const;

  Console& console_;
  Inbox& inbox_;
  const std::u16string secret_;
  std::vector<std::function<void()>> removers_;
};

}  // namespace corvane::demo
