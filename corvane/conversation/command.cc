// Commands sent outside a conversation turn, and the handler of their results.
//
// `_quorin_request_cmd` runs on the caller's thread and keeps nothing: its three narrow
// strings and its voice-id buffer live on its stack for the one vendor call. The command
// and sub-command go out in the C runtime's locale encoding, the parameter in UTF-8; an
// absent optional text goes out as "", never as a null pointer.
#include <string>
#include <utility>

#include "corvane/conversation/voice_id_buffer.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/events.h"
#include "corvane/facade/result_codes.h"
#include "corvane/text/text.h"

namespace corvane {

int32_t ClassDeviceSDK::_quorin_request_cmd(const Ref<VOICE_ID_CS>& voice_id, const String& cmd,
                                            const String& sub_cmd, const String& param) {
  if (cmd.is_absent()) return kMissingArgument;
  // The new request's id reaches the host only through this record; without one the host
  // could start a command it can never match to its results, so nothing is sent (requests
  // refuse an absent record the same way).
  if (voice_id == nullptr) return kMissingArgument;

  const std::string cmd_text = StringToAscIIChars(cmd);
  const std::string sub_cmd_text = StringToAscIIChars(sub_cmd);
  const std::string param_text = StringUtf8ToAscIIChars(param);
  VoiceIdBuffer id;
  // No command-result callback is handed over: the results handler has no entry point.
  const int32_t result = quorin_request_cmd(id.data(), cmd_text.c_str(), sub_cmd_text.c_str(),
                                            param_text.c_str(), nullptr);
  // Stored whatever the result: the vendor may name the request even when it refuses it.
  voice_id->Set(id.text());
  return result;
}

// No entry point leads here and no operation hands it to the vendor library, so the event
// stays silent; it converts a command result the way every other handler converts its values.
void ClassDeviceSDK::on_cmd_request_callback(const char* voice_id, int32_t quorin_err_code,
                                             const char* json) {
  String json_data = UTF8_To_Managed_Str(json);
  String id = StringFromAscIIChars(voice_id);
  Events::callBackOnRequestCMD().raise(std::move(id), quorin_err_code, std::move(json_data));
}

}  // namespace corvane
