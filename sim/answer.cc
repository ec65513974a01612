// The stand-in's answers. Texts are matched by substring, ignoring ASCII case, in this order:
// "fail" gives a failed answer, a device command word gives a command, "play", "music" or
// "song" a playlist in two responses, "weather" a spoken forecast, anything else a chat reply.
#include "sim/answer.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "sim/result_codes.h"
#include "sim/text.h"

namespace corvane::sim {
namespace {

using corvane::sdk::_quorin_param_context;
using corvane::sdk::_quorin_param_res_group;
using corvane::sdk::_quorin_param_resource;
using corvane::sdk::_quorin_param_response;
using corvane::sdk::_quorin_param_skill;

// What a voice request is taken to have said when its bytes are not text.
constexpr std::string_view kDefaultTranscript = "what's the weather today";

// Turns one request into an ordered list of timed steps, then builds C records for single steps.
// plan_answer opens with progress events, picks the responses by words in the text or by request
// kind, and appends a network delay, one event per response and a closing idle event. The plan
// owns the strings, and NativeResponse fills its record with pointers into the plan and the
// context. Matching works on a lowered copy of the text, while replies quote the text as it came.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Matches anywhere in the text, not on word boundaries, so "display" contains "play". The
// comparison is exact, so callers pass lowered text and lower-case words.
bool has(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// UTF-8-shaped bytes without control characters other than tab and line breaks.
bool looks_like_text(std::string_view data) {
  // Empty data does not count as text, so a voice request without bytes falls back to the default
  // transcript.
  if (data.empty()) return false;
  for (std::size_t i = 0; i < data.size();) {
    const auto c = static_cast<unsigned char>(data[i]);
    // Continuation bytes announced by the lead byte. 0xC0 and 0xC1 could only start overlong forms
    // and 0xF5 upwards would exceed U+10FFFF, so they are refused along with stray continuation
    // bytes.
    int extra = 0;
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // The sequence ends at i + extra, which must still be an index into data. With 3 bytes, a lead
    // byte at 1 that needs two more gives 3 >= 3 and is refused before the loop below reads past
    // the end.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= data.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      // A continuation byte has the bits 10xxxxxx: 0xA9 & 0xC0 is 0x80 and passes, while the
      // letter 'r' gives 0x40 and fails.
      if ((static_cast<unsigned char>(data[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += 1 + static_cast<std::size_t>(extra);
  }
  return true;
}

// Leaves the skill empty and the response type at kResponseNone, because no answer has been chosen
// when these records are sent.
Response progress(const Skill& last_skill) {
  Response r;
  r.last_skill = last_skill;
  return r;
}

Step event(std::int32_t e, std::optional<Response> response, int gap) {
  Step s;
  s.event = e;
  s.response = std::move(response);
  s.gap = gap;
  return s;
}

std::string tts_url(std::string_view voice_id) {
  return "https://tts.quorin-sim.invalid/" + std::string(voice_id) + ".mp3";
}

const Skill kMusic{"Music", "skill.music", 1};
const Skill kWeather{"Weather", "skill.weather", 2};
const Skill kDevice{"Device control", "skill.device", 3};
const Skill kChat{"Chat", "skill.chat", 4};
const Skill kIntent{"Intent", "skill.intent", 5};
const Skill kSpeech{"Speech", "skill.tts", 6};
const Skill kWakeup{"Wake-up", "skill.wakeup", 7};

struct Song {
  int number;
  std::string_view title;   // UTF-8
  std::string_view artist;  // UTF-8
  int duration_ms;
};

// playlist() sends the first three entries and then the rest, and its JSON states the counts 3 and
// 2 as literals. Adding or removing a song means changing those as well.
constexpr std::array<Song, 5> kSongs = {{
    {101, "Morning Light", "Quorin Band", 214000},
    {102, "Caf\xC3\xA9 Lumi\xC3\xA8re", "\xC3\x89lodie", 187000},
    {103, "\xE5\xA4\x9C\xE7\xA9\xBA", "Sim Trio", 242000},
    {104, "Blue Hour", "Sim Trio", 199000},
    {105, "\xC3\x9Altimo Tren", "Los Simulados", 225000},
}};

// A song is one group: its stream, then its lyrics line.
std::vector<Resource> song_group(const Song& s) {
  // The number ties the two resources together: song 101 gives the ids "song-101" and "lyric-101".
  // Title and artist go through json_string, which also has to supply their quotes, as none are
  // written around them here.
  const std::string n = std::to_string(s.number);
  Resource stream{kFormatUrl,
                  "song-" + n,
                  "https://media.quorin-sim.invalid/song/" + n + ".mp3",
                  1,
                  0,
                  "{\"title\":" + json_string(s.title) + ",\"artist\":" + json_string(s.artist) +
                      ",\"duration_ms\":" + std::to_string(s.duration_ms) + "}"};
  Resource lyrics{
      kFormatText, "lyric-" + n, "\xE2\x99\xAA " + std::string(s.title) + " \xE2\x99\xAA", 1,
      0,           "{}"};
  return {stream, lyrics};
}

// Splits the songs over two responses that belong together. The first replaces what is queued and
// announces more, the second is added at the back and points to the earlier part, so handling them
// in order yields songs 101 to 105.
std::vector<Response> playlist(std::string_view text) {
  Response first;
  first.skill = kMusic;
  first.response_type = kResponsePlaylist;
  first.rsp_text = "Here is some music for you.";
  first.intent_info = "{\"intent\":\"music.play\",\"query\":" + json_string(text) + "}";
  first.response_data = "{\"domain\":\"music\",\"songs\":3}";
  for (std::size_t i = 0; i < 3; ++i) first.groups.push_back(song_group(kSongs[i]));
  first.has_more_playlist = 1;
  first.play_behavior = 0;  // replace all
  first.resource_list_type = 1;

  Response more;
  more.skill = kMusic;
  more.response_type = kResponsePlaylist;
  more.response_data = "{\"domain\":\"music\",\"songs\":2}";
  for (std::size_t i = 3; i < kSongs.size(); ++i) more.groups.push_back(song_group(kSongs[i]));
  more.has_history_playlist = 1;
  more.play_behavior = 2;  // enqueue at the back
  more.resource_list_type = 1;
  return {first, more};
}

struct Command {
  std::string_view word;
  std::uint32_t control_id;
  std::string_view action;
};

// The order matters, because command_in takes the first row that matches, not the first word
// spoken. "louder" and "quieter" stand before "volume", so "volume louder" gives volume_up rather
// than volume_set.
constexpr std::array<Command, 10> kCommands = {{
    {"pause", 2, "pause"},
    {"resume", 3, "resume"},
    {"stop", 4, "stop"},
    {"next", 5, "next"},
    {"previous", 6, "previous"},
    {"louder", 1, "volume_up"},
    {"quieter", 1, "volume_down"},
    {"volume", 1, "volume_set"},
    {"turn off", 7, "power_off"},
    {"turn on", 7, "power_on"},
}};

// The result points into the constant table, so it stays valid and needs no release; null means
// that no command word was found.
const Command* command_in(std::string_view lowered) {
  for (const auto& c : kCommands) {
    if (has(lowered, c.word)) return &c;
  }
  return nullptr;
}

// The action is put into the JSON without escaping, so table entries must not contain quotes or
// backslashes. For "louder" the control id is 1 and the value is {"action":"volume_up"}.
Response command(const Command& c) {
  Response r;
  r.skill = kDevice;
  r.response_type = kResponseCommand;
  r.rsp_text = "OK.";
  r.control_id = c.control_id;
  r.control_value = "{\"action\":\"" + std::string(c.action) + "\"}";
  r.intent_info = "{\"intent\":\"device." + std::string(c.action) + "\"}";
  // Reads control_value back for the resource, so it has to be set before this point.
  r.groups.push_back(
      {Resource{kFormatCommand, "cmd-" + std::string(c.action), *r.control_value, 1, 0, "{}"}});
  return r;
}

Response weather(std::string_view voice_id) {
  Response r;
  r.skill = kWeather;
  r.response_type = kResponseText;
  // The literal is split after the degree sign because the C that follows is a hex digit and would
  // be taken into the \xB0 escape.
  r.rsp_text =
      "Today will be sunny, 23 \xC2\xB0"
      "C, with a light breeze.";
  r.intent_info = "{\"intent\":\"weather.today\"}";
  // Text and speech share one group as two forms of the same answer. The text is read from
  // rsp_text, which must already be set.
  r.groups.push_back(
      {Resource{kFormatText, "weather-text", *r.rsp_text, 1, 0, "{}"},
       Resource{kFormatTtsUrl, "tts-" + std::string(voice_id), tts_url(voice_id), 1, 0, "{}"}});
  return r;
}

// Empty text comes from a typed request that is empty or starts with a zero byte. Voice requests
// do not get here with empty text, since the default transcript replaces it.
Response chat(std::string_view text) {
  Response r;
  r.skill = kChat;
  r.response_type = kResponseText;
  r.rsp_text =
      text.empty() ? std::string("Sorry, I didn't catch that.") : "You said: " + std::string(text);
  r.groups.push_back({Resource{kFormatText, "chat-text", *r.rsp_text, 1, 0, "{}"}});
  return r;
}

// Has no resource groups, so the native record carries a null group pointer and size 0, and the
// apology is found only in rsp_text.
Response failure() {
  Response r;
  r.skill = kChat;
  r.error_code = kServiceFailure;
  r.response_type = kResponseError;
  r.rsp_text = "Sorry, something went wrong.";
  return r;
}

// The first match decides. "Play the next song" holds both "next" and "play", but commands are
// tested earlier, so it gives control id 5 and no playlist.
std::pair<std::string, std::vector<Response>> answer_text(std::string_view text,
                                                          std::string_view voice_id) {
  const std::string lowered = lower_ascii(text);
  if (has(lowered, "fail")) return {"failure", {failure()}};
  if (const Command* c = command_in(lowered)) return {"command", {command(*c)}};
  if (has(lowered, "play") || has(lowered, "music") || has(lowered, "song")) {
    return {"playlist", playlist(text)};
  }
  if (has(lowered, "weather")) return {"weather", {weather(voice_id)}};
  return {"chat", {chat(text)}};
}

// Handles the kinds whose text is not searched for words. The text of speech and intent requests
// is passed on unchanged.
std::pair<std::string, std::vector<Response>> answer_other_kind(std::int32_t chat_type,
                                                                std::string_view text,
                                                                std::string_view voice_id) {
  Response r;
  if (chat_type == kChatTts) {
    r.skill = kSpeech;
    r.response_type = kResponseTts;
    r.rsp_text = std::string(text);
    r.groups.push_back(
        {Resource{kFormatTtsUrl, "tts-" + std::string(voice_id), tts_url(voice_id), 1, 0, "{}"},
         Resource{kFormatText, "tts-text", std::string(text), 1, 0, "{}"}});
    return {"speech", {r}};
  }
  if (chat_type == kChatIntent) {
    r.skill = kIntent;
    r.response_type = kResponseIntent;
    r.rsp_text = "OK.";
    r.intent_info = std::string(text);
    r.groups.push_back({Resource{kFormatIntent, "intent-" + std::string(voice_id),
                                 std::string(text), 1, 0, "{}"}});
    return {"intent", {r}};
  }
  // Reached by the wake-up check and also by any unknown chat_type. The request text is ignored.
  r.skill = kWakeup;
  r.response_type = kResponseWakeup;
  r.wakeup_flag = 1;  // the wake-up word was genuine
  return {"wake-up check", {r}};
}

// The pointers refer to the strings of s, so s must outlive the record; never pass a temporary.
_quorin_param_skill native_skill(const Skill& s) {
  return _quorin_param_skill{s.name.c_str(), s.id.c_str(), s.type, {}};
}

// Keeps absent and empty apart: an absent text becomes null, an empty one a pointer to a zero
// byte.
const char* c_str(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

Context Context::copy_of(const _quorin_param_context* native) {
  Context c;
  if (native == nullptr) return c;
  c.id = text_of(native->id);
  c.speak_timeout = native->speak_timeout;
  c.silent_timeout = native->silent_timeout;
  c.voice_request_begin = native->voice_request_begin;
  c.voice_request_end = native->voice_request_end;
  c.wakeup_profile = native->wakeup_profile;
  c.wakeup_type = native->wakeup_type;
  // A string cannot be built from a null pointer, and leaving the word absent lets NativeResponse
  // echo it as null again.
  if (native->wakeup_word != nullptr) c.wakeup_word = std::string(native->wakeup_word);
  c.request_param = native->request_param;
  c.local_tts_version = native->local_tts_version;
  c.skill = {text_of(native->skill_info.name), text_of(native->skill_info.id),
             native->skill_info.type};
  return c;
}

Answer plan_answer(std::int32_t chat_type, std::string_view data, std::string_view voice_id,
                   const Skill& last_skill) {
  // Text ends at its first zero byte, as a C string would.
  const std::string_view text = data.substr(0, std::min(data.find('\0'), data.size()));
  Answer a;
  std::vector<Response> responses;
  a.steps.push_back(event(kEventRequestStart, progress(last_skill), 1));
  if (chat_type == kChatVoice || chat_type == kChatText) {
    std::string transcript(text);
    if (chat_type == kChatVoice) {
      // Tests all of data rather than text. A zero byte anywhere makes the check fail, so when it
      // passes, text and data are the same.
      if (!looks_like_text(data)) transcript = std::string(kDefaultTranscript);
      a.steps.push_back(event(kEventSpeak, progress(last_skill), 1));
      a.steps.push_back(event(kEventSilent, progress(last_skill), 2));
    }
    Response recognized = progress(last_skill);
    recognized.request_text = transcript;
    a.steps.push_back(event(kEventRecognize, std::move(recognized), 1));
    std::tie(a.kind, responses) = answer_text(transcript, voice_id);
    // Only voice and text requests echo what was said; for the other kinds request_text stays
    // absent and becomes null in the record.
    for (auto& r : responses) r.request_text = transcript;
  } else {
    std::tie(a.kind, responses) = answer_other_kind(chat_type, text, voice_id);
  }

  Step delay;
  delay.net_delay = true;
  // Depends on the request size alone, so a repeated request gets the same delay, from 35 to 74
  // ms. 100 bytes give 35 + 20 = 55.
  delay.delay_ms = 35 + data.size() % 40;
  a.steps.push_back(delay);
  for (std::size_t i = 0; i < responses.size(); ++i) {
    responses[i].last_skill = last_skill;
    // The response is moved into the step, so last_skill has to be filled in first. The vector
    // keeps its size, which the line below still uses.
    Step s = event(kEventResponse, std::move(responses[i]), i == 0 ? 2 : 1);
    s.extend_info = "{\"response\":" + std::to_string(i + 1) +
                    ",\"of\":" + std::to_string(responses.size()) + "}";
    a.steps.push_back(std::move(s));
  }
  // Must run before the idle step is added, because that one has no response. It also relies on at
  // least one response having been planned; otherwise the last step would be the delay, whose
  // response is empty.
  a.skill = a.steps.back().response->skill;
  a.steps.push_back(event(kEventIdle, std::nullopt, 1));
  return a;
}

// Builds from the inside out: resources, then groups, then the record, each level pointing to the
// one before. Copying is disabled because a copied record would still point into the vectors of
// the first object.
NativeResponse::NativeResponse(const Response& r, const Context& c, std::string_view voice_id) {
  for (const auto& group : r.groups) {
    auto& natives = resources_.emplace_back();
    for (const auto& res : group) {
      _quorin_param_resource n{};
      n.format = static_cast<corvane::sdk::_quorin_resource_format>(res.format);
      n.id = res.id.c_str();
      n.content = res.content.c_str();
      n.play_count = res.play_count;
      n.offset = res.offset;
      n.extend_buffer = res.extend.c_str();
      natives.push_back(n);
    }
  }
  // Runs only after every inner vector is full, since push_back may move the array that data()
  // points to. For the same reason the record takes groups_.data() after this loop.
  for (const auto& natives : resources_) {
    _quorin_param_res_group g{};
    g.resources = natives.empty() ? nullptr : natives.data();
    g.resources_size = static_cast<std::uint32_t>(natives.size());
    groups_.push_back(g);
  }

  _quorin_param_response& n = record_;
  n.skill_info = native_skill(r.skill);
  n.last_skill_info = native_skill(r.last_skill);
  n.error_code = r.error_code;
  copy_text(n.voice_id, voice_id);
  n.context.id = c.id.c_str();
  n.context.speak_timeout = c.speak_timeout;
  n.context.silent_timeout = c.silent_timeout;
  n.context.voice_request_begin = c.voice_request_begin;
  n.context.voice_request_end = c.voice_request_end;
  n.context.wakeup_profile = static_cast<corvane::sdk::_quorin_wakeup_profile>(c.wakeup_profile);
  n.context.wakeup_type = static_cast<corvane::sdk::_quorin_wakeup_type>(c.wakeup_type);
  n.context.wakeup_word = c_str(c.wakeup_word);
  n.context.request_param = c.request_param;
  n.context.local_tts_version = c.local_tts_version;
  n.context.skill_info = native_skill(c.skill);
  n.request_text = c_str(r.request_text);
  n.response_type = static_cast<corvane::sdk::_quorin_response_type>(r.response_type);
  n.response_data = c_str(r.response_data);
  n.intent_info = c_str(r.intent_info);
  n.resource_groups_size = static_cast<std::uint32_t>(groups_.size());
  n.resource_groups = groups_.empty() ? nullptr : groups_.data();
  n.has_more_playlist = r.has_more_playlist;
  n.has_history_playlist = r.has_history_playlist;
  n.wakeup_flag = static_cast<corvane::sdk::_quorin_wakeup_flag>(r.wakeup_flag);
  n.play_behavior = static_cast<corvane::sdk::_quorin_playlist_action>(r.play_behavior);
  n.resource_list_type = r.resource_list_type;
  n.rsp_text = c_str(r.rsp_text);
  n.control_id = r.control_id;
  n.control_value = c_str(r.control_value);
}

}  // namespace corvane::sim
