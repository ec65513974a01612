// Request submission: _quorin_request sends a request's bytes with its native context in one
// call of quorin_request and stores the id the vendor library gave the request in the host's
// VOICE_ID_CS; _quorin_request_cancel cancels a request by that id. Both run on the caller's
// thread and share nothing: the staged bytes, the context record and the narrow strings it
// points at belong to the call and are released as soon as the vendor call returns.
#include "corvane/conversation/request.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "corvane/conversation/native_skill.h"
#include "corvane/conversation/voice_id_buffer.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/result_codes.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

uint8_t native_flag(bool value) { return value ? 1 : 0; }

// A host request context as the native context record sends it, with the narrow strings the
// record points at. It points into itself, so it stays where it was made.
class NativeContext final {
 public:
  explicit NativeContext(const QZCA_PARAM_CONTEXT_CS& context);
  NativeContext(const NativeContext&) = delete;
  NativeContext& operator=(const NativeContext&) = delete;

  const sdk::_quorin_param_context* record() const { return &record_; }

 private:
  std::string id_;           // locale encoding
  std::string wakeup_word_;  // UTF-8
  std::optional<NativeSkill> skill_;
  sdk::_quorin_param_context record_{};
};

// Reads each field of the host context once, in the order the record lays them out, and the
// skill last, from one copy of it.
NativeContext::NativeContext(const QZCA_PARAM_CONTEXT_CS& context) {
  id_ = StringToAscIIChars(context.Getid());
  record_.id = id_.c_str();
  record_.speak_timeout = context.Getspeak_timeout();
  record_.silent_timeout = context.Getsilent_timeout();
  record_.voice_request_begin = native_flag(context.Getvoice_request_begin());
  record_.voice_request_end = native_flag(context.Getvoice_request_end());
  record_.wakeup_profile = static_cast<sdk::_quorin_wakeup_profile>(context.Getwakeup_profile());
  record_.wakeup_type = static_cast<sdk::_quorin_wakeup_type>(context.Getwakeup_type());
  wakeup_word_ = StringUtf8ToAscIIChars(context.Getwakeup_word());
  // The one text of the context that the vendor library takes as null when there is none;
  // the id and the skill's texts always point at a string, empty or not.
  record_.wakeup_word = wakeup_word_.empty() ? nullptr : wakeup_word_.c_str();
  record_.request_param = context.Getrequest_param();
  record_.local_tts_version = context.Getlocal_tts_version();
  skill_.emplace(context.Getskill_info());
  skill_->fill(record_.skill_info);
}

// The vendor call with everything it reads; all of it is released when this returns.
int32_t send_request(char* id_buffer, QZCA_CHAT_TYPE_CS type, const ByteArray& raw_data,
                     uint32_t length, const QZCA_PARAM_CONTEXT_CS& context) {
  const StagingBuffer staged(raw_data, length);
  const NativeContext native(context);
  return quorin_request(id_buffer, static_cast<sdk::_quorin_chat_type>(type), staged.data(), length,
                        native.record());
}

}  // namespace

StagingBuffer::StagingBuffer(const ByteArray& raw, uint32_t length) {
  if (length > raw.length()) {
    throw std::out_of_range("request length " + std::to_string(length) +
                            " is beyond the host byte array of " + std::to_string(raw.length()) +
                            " bytes");
  }
  char* target = fixed_;
  if (length > kFixedSize) {
    // Every byte of it is overwritten by the copy, so it is not cleared first.
    heap_ = std::make_unique_for_overwrite<char[]>(length);
    target = heap_.get();
  } else {
    // Zeroed whole, so a shorter request is followed by a zero byte.
    std::memset(fixed_, 0, kFixedSize);
  }
  if (length > 0) std::memcpy(target, raw.data(), length);
}

int32_t ClassDeviceSDK::_quorin_request(const Ref<VOICE_ID_CS>& voice_id, QZCA_CHAT_TYPE_CS type,
                                        const ByteArrayRef& raw_data, uint32_t char_data_len,
                                        const Ref<QZCA_PARAM_CONTEXT_CS>& context) {
  if (!raw_data || !context) return kMissingArgument;
  // An absent id record is refused as well, before anything is sent: a request sent without
  // one would run with an id the host could never learn, so it could neither match the
  // responses to it nor cancel it.
  if (!voice_id) return kMissingArgument;
  VoiceIdBuffer id_buffer;
  const int32_t result = send_request(id_buffer.data(), type, *raw_data, char_data_len, *context);
  // Stored whatever the result: the vendor library may name a request that it then failed.
  voice_id->Set(id_buffer.text());
  return result;
}

int32_t ClassDeviceSDK::_quorin_request_cancel(const String& voice_id) {
  const std::string id = StringToAscIIChars(voice_id);
  return quorin_request_cancel(id.c_str());
}

}  // namespace corvane
