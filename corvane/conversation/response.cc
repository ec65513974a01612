// Response delivery: the handler behind the response entry point. It turns the vendor
// library's native response into a new host QZCA_PARAM_RESPONSE_CS, with its context,
// resource groups and resources, converts the request id and the extra information, and
// raises callBackOnRequest on the vendor library's thread, several of which may deliver at
// once. Everything is converted before any host handler runs; nothing is kept afterwards, and
// no pointer into the native record survives the call. The native record is only read, and
// never past its own bounds: inline text stops at its array's end, and an array pointer the
// vendor left null is read as no elements whatever the count beside it.
//
// One converter per native type; the compound ones are built from their elements'.
#include <span>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/entry_point.h"
#include "corvane/facade/events.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

// A flag byte of the vendor library: any nonzero value is true.
bool host_flag(uint8_t byte) { return byte != 0; }

// The elements of a native array and its count. A null array beside a nonzero count breaks
// the vendor library's own rule; it gives no elements rather than a read through null.
template <class T>
std::span<const T> elements(const T* array, uint32_t count) {
  if (array == nullptr) return {};
  return {array, count};
}

// The name is UTF-8; the id is widened byte by byte.
QZCA_PARAM_SKILL_CS host_skill(const sdk::_quorin_param_skill& native) {
  QZCA_PARAM_SKILL_CS skill;
  skill.name = UTF8_To_Managed_Str(native.name);
  skill.id = StringFromAscIIChars(native.id);
  skill.type = native.type;
  return skill;
}

// The context's own skill is not read: the skill of a response travels in the response's
// two skill records, and the host context keeps a fresh one.
Ref<QZCA_PARAM_CONTEXT_CS> host_context(const sdk::_quorin_param_context& native) {
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  context->Setid(StringFromAscIIChars(native.id));
  context->Setspeak_timeout(native.speak_timeout);
  context->Setsilent_timeout(native.silent_timeout);
  context->Setvoice_request_begin(host_flag(native.voice_request_begin));
  context->Setvoice_request_end(host_flag(native.voice_request_end));
  context->Setwakeup_profile(static_cast<QZCA_WAKEUP_PROFILE_CS>(native.wakeup_profile));
  context->Setwakeup_type(static_cast<QZCA_WAKEUP_TYPE_CS>(native.wakeup_type));
  context->Setwakeup_word(UTF8_To_Managed_Str(native.wakeup_word));
  context->Setrequest_param(native.request_param);
  context->Setlocal_tts_version(native.local_tts_version);
  return context;
}

Ref<QZCA_PARAM_RESOURCE_CS> host_resource(const sdk::_quorin_param_resource& native) {
  auto resource = std::make_shared<QZCA_PARAM_RESOURCE_CS>();
  resource->Setformat(static_cast<QZCA_RESOURCE_FORMAT_CS>(native.format));
  resource->Setid(StringFromAscIIChars(native.id));
  resource->Setcontent(UTF8_To_Managed_Str(native.content));
  resource->Setplay_count(native.play_count);
  // The host field is 32 bits wide and keeps the low 32 bits of the vendor's 64.
  resource->Setoffset(static_cast<uint32_t>(native.offset));
  resource->Setextend_buffer(UTF8_To_Managed_Str(native.extend_buffer));
  return resource;
}

// The count set is the number of resources put in the list: the vendor's count when it kept
// its rule, so a host that walks the list by the count never indexes past it.
Ref<QZCA_PARAM_RES_GROUP_CS> host_group(const sdk::_quorin_param_res_group& native) {
  auto group = std::make_shared<QZCA_PARAM_RES_GROUP_CS>();
  const auto resources = elements(native.resources, native.resources_size);
  group->SetResourceSize(static_cast<uint32_t>(resources.size()));
  const auto list = group->GetResource();
  list->reserve(resources.size());
  for (const auto& resource : resources) list->add(host_resource(resource));
  return group;
}

// Fills a fresh response field by field: the id and the skills, the context, the texts, the
// groups with their count after them, then the flags and the rest.
Ref<QZCA_PARAM_RESPONSE_CS> host_response(const sdk::_quorin_param_response& native) {
  auto response = std::make_shared<QZCA_PARAM_RESPONSE_CS>();
  response->SetVoiceId(StringFromAscIIChars(inline_text(native.voice_id)));
  response->SetErrorCode(native.error_code);
  response->SetSkillInfo(host_skill(native.skill_info));
  response->SetLastSkillInfo(host_skill(native.last_skill_info));
  response->Setcontext(host_context(native.context));
  response->Setrequest_text(UTF8_To_Managed_Str(native.request_text));
  response->Setresponse_type(static_cast<uint32_t>(native.response_type));
  response->Setresponse_data(UTF8_To_Managed_Str(native.response_data));
  response->Setintent_info(UTF8_To_Managed_Str(native.intent_info));
  const auto groups = elements(native.resource_groups, native.resource_groups_size);
  const auto list = response->Getresource_groups();
  list->reserve(groups.size());
  for (const auto& group : groups) list->add(host_group(group));
  response->Setresource_groups_size(static_cast<uint32_t>(groups.size()));
  response->Setrsp_text(UTF8_To_Managed_Str(native.rsp_text));
  response->Sethas_more_playlist(host_flag(native.has_more_playlist));
  response->Sethas_history_playlist(host_flag(native.has_history_playlist));
  response->Setis_recovery(host_flag(native.is_recovery));
  response->Setis_notify(host_flag(native.is_notify));
  response->Setwakeup_flag(static_cast<uint32_t>(native.wakeup_flag));
  response->Setplay_behavior(static_cast<QZCA_PLAYLIST_ACTION_CS>(native.play_behavior));
  response->Setresource_list_type(native.resource_list_type);
  response->Setcontrol_id(native.control_id);
  response->Setcontrol_value(UTF8_To_Managed_Str(native.control_value));
  response->Sethas_more_playlist_up(host_flag(native.has_more_playlist_up));
  return response;
}

}  // namespace

// `state_info` is declared by the vendor library as a narrow string; it points at a whole
// response record, or is null for an event that carries none (the handlers then get a fresh
// response). `extend_info_len` is handed on but plays no part in the conversion: the text
// runs to its zero byte.
bool ClassDeviceSDK::on_request_callback(const char* voice_id, sdk::_quorin_event event,
                                         const char* state_info, const char* extend_info,
                                         uint32_t extend_info_len) {
  const auto* native = reinterpret_cast<const sdk::_quorin_param_response*>(state_info);
  const Ref<QZCA_PARAM_RESPONSE_CS> response =
      native ? host_response(*native) : std::make_shared<QZCA_PARAM_RESPONSE_CS>();
  const String extend = UTF8_To_Managed_Str(extend_info);
  const String id = StringFromAscIIChars(voice_id);
  return Events::callBackOnRequest().raise(id, static_cast<QZCA_EVENT_CS>(event), response, extend,
                                           extend_info_len);
}

bool QuorinCallback::on_request_callback(const char* voice_id, sdk::_quorin_event event,
                                         const char* state_info, const char* extend_info,
                                         uint32_t extend_info_len) noexcept {
  return contain_handlers("callBackOnRequest", false, [&] {
    return ClassDeviceSDK::on_request_callback(voice_id, event, state_info, extend_info,
                                               extend_info_len);
  });
}

}  // namespace corvane
