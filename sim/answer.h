// What the stand-in's conversation service answers to one request: the plan of events, and
// the native response records built from it for the duration of one callback. Planning is a
// pure function of the request; the records point into the plan, so a plan must outlive
// every NativeResponse made from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::sim {

// Conversation events, in the values the host's event enumeration gives them.
inline constexpr std::int32_t kEventIdle = 0;
inline constexpr std::int32_t kEventRequestStart = 1;
inline constexpr std::int32_t kEventSpeak = 2;
inline constexpr std::int32_t kEventSilent = 3;
inline constexpr std::int32_t kEventRecognize = 4;
inline constexpr std::int32_t kEventResponse = 5;

// Request kinds (`_quorin_chat_type`).
inline constexpr std::int32_t kChatVoice = 0;
inline constexpr std::int32_t kChatText = 1;
inline constexpr std::int32_t kChatTts = 2;
inline constexpr std::int32_t kChatIntent = 3;
inline constexpr std::int32_t kChatWakeupCheck = 4;

// `response_type` of the stand-in's response records.
inline constexpr std::int32_t kResponseNone = 0;  // progress records: start, speak, recognize
inline constexpr std::int32_t kResponseText = 1;
inline constexpr std::int32_t kResponsePlaylist = 2;
inline constexpr std::int32_t kResponseCommand = 3;
inline constexpr std::int32_t kResponseIntent = 4;
inline constexpr std::int32_t kResponseTts = 5;
inline constexpr std::int32_t kResponseWakeup = 6;
inline constexpr std::int32_t kResponseError = 7;

// Resource formats, in the values of the host's resource format enumeration.
inline constexpr std::int32_t kFormatUrl = 0;
inline constexpr std::int32_t kFormatText = 1;
inline constexpr std::int32_t kFormatTtsUrl = 3;
inline constexpr std::int32_t kFormatCommand = 5;
inline constexpr std::int32_t kFormatIntent = 6;

struct Skill {
  std::string name;  // UTF-8
  std::string id;
  std::int32_t type = 0;
};

// A copy of the request context, echoed inside every response of the request.
struct Context {
  std::string id;
  std::uint32_t speak_timeout = 0;
  std::uint32_t silent_timeout = 0;
  std::uint8_t voice_request_begin = 0;
  std::uint8_t voice_request_end = 0;
  std::int32_t wakeup_profile = 0;
  std::int32_t wakeup_type = 0;
  std::optional<std::string> wakeup_word;
  std::uint64_t request_param = 0;
  std::int32_t local_tts_version = 0;
  Skill skill;

  // A null context reads as the zero context.
  static Context copy_of(const corvane::sdk::_quorin_param_context* native);
};

struct Resource {
  std::int32_t format = kFormatText;
  std::string id;
  std::string content;  // UTF-8
  std::int32_t play_count = 1;
  std::uint64_t offset = 0;
  std::string extend;  // UTF-8, JSON
};

struct Response {
  Skill skill;
  Skill last_skill;
  std::int32_t error_code = 0;
  std::optional<std::string> request_text;
  std::int32_t response_type = kResponseNone;
  std::optional<std::string> response_data;
  std::optional<std::string> intent_info;
  std::vector<std::vector<Resource>> groups;
  std::uint8_t has_more_playlist = 0;
  std::uint8_t has_history_playlist = 0;
  std::int32_t wakeup_flag = 0;
  std::int32_t play_behavior = 0;
  std::int32_t resource_list_type = 0;
  std::optional<std::string> rsp_text;
  std::uint32_t control_id = 0;
  std::optional<std::string> control_value;
};

// One callback of a request: a conversation event (with a response record, or none for
// idle) or the network-delay report. `gap` is the pause before it, in steps.
struct Step {
  bool net_delay = false;
  std::int32_t event = kEventIdle;
  std::optional<Response> response;
  std::optional<std::string> extend_info;
  std::uint64_t delay_ms = 0;
  int gap = 1;
};

struct Answer {
  std::string kind;  // for log lines: "playlist", "weather", ...
  Skill skill;
  std::vector<Step> steps;
};

// The events for one request. `last_skill` is the skill of the request before it.
Answer plan_answer(std::int32_t chat_type, std::string_view data, std::string_view voice_id,
                   const Skill& last_skill);

// The 264-byte response record of one step, its context, groups and resources, with every
// pointer into `response` and `context`.
class NativeResponse {
 public:
  NativeResponse(const Response& response, const Context& context, std::string_view voice_id);
  NativeResponse(const NativeResponse&) = delete;
  NativeResponse& operator=(const NativeResponse&) = delete;

  const corvane::sdk::_quorin_param_response& record() const { return record_; }

 private:
  std::vector<std::vector<corvane::sdk::_quorin_param_resource>> resources_;
  std::vector<corvane::sdk::_quorin_param_res_group> groups_;
  corvane::sdk::_quorin_param_response record_{};
};

}  // namespace corvane::sim
