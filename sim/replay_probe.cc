// A host for the table of hostile traces (trace/testdata/hostile.cmake): one short session on
// the stand-in, which replays the trace that QUORIN_SIM_REPLAY names. It reads everything a
// callback hands it as a host would (every binder the count says, every resource of every
// group, extend_info_len bytes), prints one line per callback and exits 0 once device_uninit
// has returned; a trace the replay refuses ends it earlier, with the replay's status.
#include <cstdio>
#include <cstring>
#include <string>

#include "corvane/sdk/quorin_sdk.h"

namespace {

namespace sdk = corvane::sdk;

void on_login(std::int32_t error) { std::printf("probe: login %d\n", static_cast<int>(error)); }

void on_binders(std::int32_t error, const sdk::_device_binder_info* list, std::int32_t count) {
  std::string names;
  for (std::int32_t i = 0; list != nullptr && i < count; ++i) names += list[i].user_name;
  std::printf("probe: binders %d %s\n", static_cast<int>(error), names.c_str());
}

bool on_request(const char* id, sdk::_quorin_event event, const char* state, const char* extend,
                std::uint32_t extend_len) {
  std::string contents;
  if (const auto* r = reinterpret_cast<const sdk::_quorin_param_response*>(state)) {
    for (std::uint32_t g = 0; r->resource_groups != nullptr && g < r->resource_groups_size; ++g) {
      const sdk::_quorin_param_res_group& group = r->resource_groups[g];
      for (std::uint32_t i = 0; group.resources != nullptr && i < group.resources_size; ++i) {
        if (group.resources[i].content != nullptr) contents += group.resources[i].content;
      }
    }
  }
  const std::string extra = extend != nullptr ? std::string(extend, extend_len) : std::string();
  std::printf("probe: request %s %d %s %s\n", id != nullptr ? id : "", static_cast<int>(event),
              contents.c_str(), extra.c_str());
  return true;
}

}  // namespace

int main() {
  sdk::_device_notify notify{};
  notify.on_login_complete = &on_login;
  notify.on_binder_list_change = &on_binders;
  device_init(nullptr, &notify, nullptr);
  sdk::_quorin_callback service{&on_request, nullptr};
  quorin_service_start(&service, nullptr);
  char voice_id[sdk::kVoiceIdBufferSize] = {};
  const char kText[] = "hello";
  quorin_request(voice_id, static_cast<sdk::_quorin_chat_type>(1), kText, sizeof kText - 1,
                 nullptr);
  sdk::_device_binder_info binders[8]{};
  std::int32_t count = 8;
  device_get_binder_list(binders, &count);
  device_uninit();
  std::printf("probe: done, request %s, %d binders\n", voice_id, static_cast<int>(count));
  return 0;
}
