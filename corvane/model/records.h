/// \file
/// The host records: passive reference records through which the host and the library
/// exchange request ids, request contexts, state reports, responses with their resource groups
/// and resources, binders, the device profile, an audio chunk and a log report. Each record is
/// a final class created with std::make_shared and passed as Ref<X>; it is not copyable, so
/// every holder of a record shares one object. Fields are private, reached by one Get/Set pair
/// each, and nothing is checked or converted. Strings, lists, byte arrays and records are held
/// as shared handles (absent when null); the skill record is copied in and out by value.
/// A fresh record holds absent strings and references, zeros, false and fresh skill records.
/// Records carry no locks: one thread at a time may change one.
///
/// Each field says how its value travels to or from the vendor library, in the words of
/// docs/records.md: *UTF-8* (out, each UTF-16 unit encoded on its own), *the locale encoding*
/// (out, the C runtime's; a text it cannot hold goes out empty), *UTF-8 in* (decoded;
/// malformed bytes become U+FFFD), *bytes in* (each byte widened to one unit, so a byte above
/// 0x7F arrives as U+FF80 to U+FFFF), or *unchanged* for numbers. Text after a U+0000 is
/// dropped, and a null C string arrives as the empty string.
///
/// Thread safety of every record: distinct objects: safe; shared objects: safe to read at
/// once, unsafe while one thread changes it. A record handed to handlers is new for each
/// callback, and the library keeps no reference to it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "corvane/host/list.h"
#include "corvane/host/string.h"
#include "corvane/model/enums.h"
#include "corvane/model/skill.h"

namespace corvane {

/// One request id; an out argument of requests and commands, which only ever store into it
/// and never read what it held before.
class VOICE_ID_CS final {
 public:
  VOICE_ID_CS() = default;
  VOICE_ID_CS(const VOICE_ID_CS&) = delete;
  VOICE_ID_CS& operator=(const VOICE_ID_CS&) = delete;

  /// The id the vendor library wrote for the request or command; bytes in.
  ///@{
  String Get() const { return val_; }
  void Set(String v) { val_ = std::move(v); }
  ///@}

 private:
  String val_;
};

/// A playback state report, the argument of ClassDeviceSDK::_quorin_report_state: its texts
/// go out in UTF-8, its numbers unchanged.
class QZCA_PARAM_STATE_CS final {
 public:
  QZCA_PARAM_STATE_CS() = default;
  QZCA_PARAM_STATE_CS(const QZCA_PARAM_STATE_CS&) = delete;
  QZCA_PARAM_STATE_CS& operator=(const QZCA_PARAM_STATE_CS&) = delete;

  /// The skill that is playing; `name` and `id` UTF-8, `type` unchanged.
  ///@{
  QZCA_PARAM_SKILL_CS Getskill_info() const { return skill_info_; }
  void Setskill_info(QZCA_PARAM_SKILL_CS val) { skill_info_ = std::move(val); }
  ///@}
  /// The player's state; unchanged.
  ///@{
  uint32_t Getplay_state() const { return play_state_; }
  void Setplay_state(uint32_t val) { play_state_ = val; }
  ///@}
  /// Not sent: the vendor's state record has no such field (the device's
  /// availability goes out with ClassDeviceSDK::_quorin_set_device_availability).
  ///@{
  uint32_t Getavailability() const { return availability_; }
  void Setavailability(uint32_t val) { availability_ = val; }
  ///@}
  /// The id of what is playing; UTF-8.
  ///@{
  String Getplay_id() const { return play_id_; }
  void Setplay_id(String val) { play_id_ = std::move(val); }
  ///@}
  /// What is playing; UTF-8.
  ///@{
  String Getplay_content() const { return play_content_; }
  void Setplay_content(String val) { play_content_ = std::move(val); }
  ///@}
  /// The position in what is playing; unchanged.
  ///@{
  uint64_t Getplay_offset() const { return play_offset_; }
  void Setplay_offset(uint64_t val) { play_offset_ = val; }
  ///@}
  /// The play mode; unchanged.
  ///@{
  uint32_t Getplay_mode() const { return play_mode_; }
  void Setplay_mode(uint32_t val) { play_mode_ = val; }
  ///@}
  /// The kind of resource that is playing; unchanged.
  ///@{
  uint32_t Getresource_type() const { return resource_type_; }
  void Setresource_type(uint32_t val) { resource_type_ = val; }
  ///@}
  /// The resource's name; UTF-8.
  ///@{
  String Getresource_name() const { return resource_name_; }
  void Setresource_name(String val) { resource_name_ = std::move(val); }
  ///@}
  /// Its performer; UTF-8.
  ///@{
  String Getperformer() const { return performer_; }
  void Setperformer(String val) { performer_ = std::move(val); }
  ///@}
  /// The collection it belongs to; UTF-8.
  ///@{
  String Getcollection() const { return collection_; }
  void Setcollection(String val) { collection_ = std::move(val); }
  ///@}
  /// The address of its cover picture; UTF-8.
  ///@{
  String Getcover_url() const { return cover_url_; }
  void Setcover_url(String val) { cover_url_ = std::move(val); }
  ///@}
  /// The volume; unchanged.
  ///@{
  int32_t Getvolume() const { return volume_; }
  void Setvolume(int32_t val) { volume_ = val; }
  ///@}
  /// The brightness; unchanged.
  ///@{
  int32_t Getbrightness() const { return brightness_; }
  void Setbrightness(int32_t val) { brightness_ = val; }
  ///@}

 private:
  QZCA_PARAM_SKILL_CS skill_info_;
  uint32_t play_state_ = 0;
  uint32_t availability_ = 0;
  String play_id_;
  String play_content_;
  uint64_t play_offset_ = 0;
  uint32_t play_mode_ = 0;
  uint32_t resource_type_ = 0;
  String resource_name_;
  String performer_;
  String collection_;
  String cover_url_;
  int32_t volume_ = 0;
  int32_t brightness_ = 0;
};

/// The context of a request; sent with each request and rebuilt for each response
/// (QZCA_PARAM_RESPONSE_CS::Getcontext).
class QZCA_PARAM_CONTEXT_CS final {
 public:
  QZCA_PARAM_CONTEXT_CS() = default;
  QZCA_PARAM_CONTEXT_CS(const QZCA_PARAM_CONTEXT_CS&) = delete;
  QZCA_PARAM_CONTEXT_CS& operator=(const QZCA_PARAM_CONTEXT_CS&) = delete;

  /// The context's id; out in the locale encoding (the empty text when absent), in as bytes.
  ///@{
  String Getid() const { return id_; }
  void Setid(String val) { id_ = std::move(val); }
  ///@}
  /// How long to wait for speech to begin; unchanged both ways.
  ///@{
  uint32_t Getspeak_timeout() const { return speak_timeout_; }
  void Setspeak_timeout(uint32_t val) { speak_timeout_ = val; }
  ///@}
  /// How long a silence ends speech; unchanged both ways.
  ///@{
  uint32_t Getsilent_timeout() const { return silent_timeout_; }
  void Setsilent_timeout(uint32_t val) { silent_timeout_ = val; }
  ///@}
  /// True on the first chunk of a voice request; out as one byte, 1 or 0; in, any
  /// nonzero byte is true.
  ///@{
  bool Getvoice_request_begin() const { return voice_request_begin_; }
  void Setvoice_request_begin(bool val) { voice_request_begin_ = val; }
  ///@}
  /// True on the last chunk of a voice request; as voice_request_begin.
  ///@{
  bool Getvoice_request_end() const { return voice_request_end_; }
  void Setvoice_request_end(bool val) { voice_request_end_ = val; }
  ///@}
  /// How far the speaker is; the 32-bit value, unchanged both ways.
  ///@{
  QZCA_WAKEUP_PROFILE_CS Getwakeup_profile() const { return wakeup_profile_; }
  void Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS val) { wakeup_profile_ = val; }
  ///@}
  /// How the device was woken; the 32-bit value, unchanged both ways.
  ///@{
  QZCA_WAKEUP_TYPE_CS Getwakeup_type() const { return wakeup_type_; }
  void Setwakeup_type(QZCA_WAKEUP_TYPE_CS val) { wakeup_type_ = val; }
  ///@}
  /// The wake-up word; UTF-8 both ways (out as a null pointer when empty).
  ///@{
  String Getwakeup_word() const { return wakeup_word_; }
  void Setwakeup_word(String val) { wakeup_word_ = std::move(val); }
  ///@}
  /// A parameter of the request; unchanged both ways.
  ///@{
  uint64_t Getrequest_param() const { return request_param_; }
  void Setrequest_param(uint64_t val) { request_param_ = val; }
  ///@}
  /// The version of the device's own speech output; unchanged both ways.
  ///@{
  int32_t Getlocal_tts_version() const { return local_tts_version_; }
  void Setlocal_tts_version(int32_t val) { local_tts_version_ = val; }
  ///@}
  /// The skill; out with `name` and `id` in UTF-8 (empty when absent) and `type`
  /// unchanged. In a response's context it is always a fresh skill: the vendor's is not read.
  ///@{
  QZCA_PARAM_SKILL_CS Getskill_info() const { return skill_info_; }
  void Setskill_info(QZCA_PARAM_SKILL_CS val) { skill_info_ = std::move(val); }
  ///@}

 private:
  String id_;
  uint32_t speak_timeout_ = 0;
  uint32_t silent_timeout_ = 0;
  bool voice_request_begin_ = false;
  bool voice_request_end_ = false;
  QZCA_WAKEUP_PROFILE_CS wakeup_profile_{};
  QZCA_WAKEUP_TYPE_CS wakeup_type_{};
  String wakeup_word_;
  uint64_t request_param_ = 0;
  int32_t local_tts_version_ = 0;
  QZCA_PARAM_SKILL_CS skill_info_;
};

/// One resource of a response group, made by the library for each response.
class QZCA_PARAM_RESOURCE_CS final {
 public:
  QZCA_PARAM_RESOURCE_CS() = default;
  QZCA_PARAM_RESOURCE_CS(const QZCA_PARAM_RESOURCE_CS&) = delete;
  QZCA_PARAM_RESOURCE_CS& operator=(const QZCA_PARAM_RESOURCE_CS&) = delete;

  /// What the resource holds; the 32-bit value, unchanged.
  ///@{
  QZCA_RESOURCE_FORMAT_CS Getformat() const { return format_; }
  void Setformat(QZCA_RESOURCE_FORMAT_CS val) { format_ = val; }
  ///@}
  /// The resource's id; bytes in.
  ///@{
  String Getid() const { return id_; }
  void Setid(String val) { id_ = std::move(val); }
  ///@}
  /// Its content (a URL, a text, ... as `format` says); UTF-8 in.
  ///@{
  String Getcontent() const { return content_; }
  void Setcontent(String val) { content_ = std::move(val); }
  ///@}
  /// How often to play it; unchanged.
  ///@{
  int32_t Getplay_count() const { return play_count_; }
  void Setplay_count(int32_t val) { play_count_ = val; }
  ///@}
  /// Where to start; the low 32 bits of the vendor's 64-bit offset.
  ///@{
  uint32_t Getoffset() const { return offset_; }
  void Setoffset(uint32_t val) { offset_ = val; }
  ///@}
  /// Further data of the resource; UTF-8 in.
  ///@{
  String Getextend_buffer() const { return extend_buffer_; }
  void Setextend_buffer(String val) { extend_buffer_ = std::move(val); }
  ///@}

 private:
  QZCA_RESOURCE_FORMAT_CS format_{};
  String id_;
  String content_;
  int32_t play_count_ = 0;
  uint32_t offset_ = 0;
  String extend_buffer_;
};

/// One resource group of a response. The constructor creates an empty resource list; the
/// count beside it is a plain field that the list does not update.
class QZCA_PARAM_RES_GROUP_CS final {
 public:
  QZCA_PARAM_RES_GROUP_CS() : resources_(make_list<Ref<QZCA_PARAM_RESOURCE_CS>>()) {}
  QZCA_PARAM_RES_GROUP_CS(const QZCA_PARAM_RES_GROUP_CS&) = delete;
  QZCA_PARAM_RES_GROUP_CS& operator=(const QZCA_PARAM_RES_GROUP_CS&) = delete;

  /// The group's resources, one for each native resource, in order.
  ///@{
  ListRef<Ref<QZCA_PARAM_RESOURCE_CS>> GetResource() const { return get_resources(); }
  void SetResource(ListRef<Ref<QZCA_PARAM_RESOURCE_CS>> res) { set_resources(std::move(res)); }
  ///@}
  /// The number of resources the vendor library gave, unchanged; a plain field.
  ///@{
  uint32_t GetResourceSize() const { return resources_size_; }
  void SetResourceSize(uint32_t sz) { resources_size_ = sz; }
  ///@}

 private:
  // The host-side property behind the public pair, out of the host's reach.
  ListRef<Ref<QZCA_PARAM_RESOURCE_CS>> get_resources() const { return resources_; }
  void set_resources(ListRef<Ref<QZCA_PARAM_RESOURCE_CS>> val) { resources_ = std::move(val); }

  ListRef<Ref<QZCA_PARAM_RESOURCE_CS>> resources_;
  uint32_t resources_size_ = 0;
};

/// A chunk of audio data; no operation takes or fills it, so none of its fields crosses to
/// the vendor library.
class QZCA_PARAM_AUDIO_DATA_CS final {
 public:
  QZCA_PARAM_AUDIO_DATA_CS() = default;
  QZCA_PARAM_AUDIO_DATA_CS(const QZCA_PARAM_AUDIO_DATA_CS&) = delete;
  QZCA_PARAM_AUDIO_DATA_CS& operator=(const QZCA_PARAM_AUDIO_DATA_CS&) = delete;

  /// The id of the request the chunk belongs to.
  ///@{
  String Getid() const { return id_; }
  void Setid(String val) { id_ = std::move(val); }
  ///@}
  /// The chunk's sequence number.
  ///@{
  uint32_t Getseq() const { return seq_; }
  void Setseq(uint32_t val) { seq_ = val; }
  ///@}
  /// Nonzero on the last chunk.
  ///@{
  uint32_t Getis_end() const { return is_end_; }
  void Setis_end(uint32_t val) { is_end_ = val; }
  ///@}
  /// The sample rate of the PCM audio.
  ///@{
  uint32_t Getpcm_sample_rate() const { return pcm_sample_rate_; }
  void Setpcm_sample_rate(uint32_t val) { pcm_sample_rate_ = val; }
  ///@}
  /// The sample rate of the coded audio.
  ///@{
  uint32_t Getsample_rate() const { return sample_rate_; }
  void Setsample_rate(uint32_t val) { sample_rate_ = val; }
  ///@}
  /// The number of channels.
  ///@{
  uint32_t Getchannel() const { return channel_; }
  void Setchannel(uint32_t val) { channel_ = val; }
  ///@}
  /// How the audio is coded.
  ///@{
  QZCA_AUDIO_DATA_FORMAT_CS Getformat() const { return format_; }
  void Setformat(QZCA_AUDIO_DATA_FORMAT_CS val) { format_ = val; }
  ///@}
  /// The audio bytes: Getraw_data gives the stored array itself, not a copy.
  ///@{
  ByteArrayRef Getraw_data() const { return raw_data_; }
  /// Stores a copy of the bytes, so later changes to the caller's array do not reach the
  /// record; raw_data_len is left alone. An absent array has no length to copy and is stored
  /// as absent.
  void Setraw_data(ByteArrayRef val) {
    raw_data_ = val ? std::make_shared<ByteArray>(*val) : nullptr;
  }
  ///@}
  /// The number of audio bytes; a plain field that Setraw_data leaves alone.
  ///@{
  uint32_t Getraw_data_len() const { return raw_data_len_; }
  void Setraw_data_len(uint32_t val) { raw_data_len_ = val; }
  ///@}

 private:
  String id_;
  uint32_t seq_ = 0;
  uint32_t is_end_ = 0;
  uint32_t pcm_sample_rate_ = 0;
  uint32_t sample_rate_ = 0;
  uint32_t channel_ = 0;
  QZCA_AUDIO_DATA_FORMAT_CS format_{};
  ByteArrayRef raw_data_;
  uint32_t raw_data_len_ = 0;
};

/// A response delivered to the request handlers (the third argument of callBackOnRequest),
/// made by the library for each event. The constructor creates an empty list of
/// resource groups; the context stays absent until set, and the group count is a plain field
/// that the list does not update.
class QZCA_PARAM_RESPONSE_CS final {
 public:
  QZCA_PARAM_RESPONSE_CS() : resource_groups_(make_list<Ref<QZCA_PARAM_RES_GROUP_CS>>()) {}
  QZCA_PARAM_RESPONSE_CS(const QZCA_PARAM_RESPONSE_CS&) = delete;
  QZCA_PARAM_RESPONSE_CS& operator=(const QZCA_PARAM_RESPONSE_CS&) = delete;

  /// The skill that answered; `name` UTF-8 in, `id` bytes in, `type` unchanged.
  ///@{
  QZCA_PARAM_SKILL_CS GetSkillInfo() const { return skill_info_; }
  void SetSkillInfo(QZCA_PARAM_SKILL_CS info) { skill_info_ = std::move(info); }
  ///@}
  /// The skill before it; as skill_info.
  ///@{
  QZCA_PARAM_SKILL_CS GetLastSkillInfo() const { return last_skill_info_; }
  void SetLastSkillInfo(QZCA_PARAM_SKILL_CS info) { last_skill_info_ = std::move(info); }
  ///@}
  /// The service's error code for this response, unchanged: a failed answer is still a
  /// response.
  ///@{
  int32_t GetErrorCode() const { return error_code_; }
  void SetErrorCode(int32_t val) { error_code_ = val; }
  ///@}
  /// The request's id; bytes in, from the vendor record's own 36 bytes.
  ///@{
  String GetVoiceId() const { return voice_id_; }
  void SetVoiceId(String val) { voice_id_ = std::move(val); }
  ///@}
  /// The request's context, made anew from the vendor's; absent on qzca_event_on_idle.
  ///@{
  Ref<QZCA_PARAM_CONTEXT_CS> Getcontext() const { return context_; }
  void Setcontext(Ref<QZCA_PARAM_CONTEXT_CS> val) { context_ = std::move(val); }
  ///@}
  /// The request's text as the service understood it; UTF-8 in.
  ///@{
  String Getrequest_text() const { return request_text_; }
  void Setrequest_text(String val) { request_text_ = std::move(val); }
  ///@}
  /// The kind of response; unchanged.
  ///@{
  uint32_t Getresponse_type() const { return response_type_; }
  void Setresponse_type(uint32_t val) { response_type_ = val; }
  ///@}
  /// The response's data; UTF-8 in.
  ///@{
  String Getresponse_data() const { return response_data_; }
  void Setresponse_data(String val) { response_data_ = std::move(val); }
  ///@}
  /// The intent the service found; UTF-8 in.
  ///@{
  String Getintent_info() const { return intent_info_; }
  void Setintent_info(String val) { intent_info_ = std::move(val); }
  ///@}
  /// The number of groups the vendor library gave, unchanged; a plain field.
  ///@{
  uint32_t Getresource_groups_size() const { return resource_groups_size_; }
  void Setresource_groups_size(uint32_t val) { resource_groups_size_ = val; }
  ///@}
  /// The resource groups, one for each native group, in order.
  ///@{
  ListRef<Ref<QZCA_PARAM_RES_GROUP_CS>> Getresource_groups() const { return get_resource_groups(); }
  void Setresource_groups(ListRef<Ref<QZCA_PARAM_RES_GROUP_CS>> val) {
    set_resource_groups(std::move(val));
  }
  ///@}
  /// True when more of the playlist follows; from a byte: zero false, any other
  /// value true.
  ///@{
  bool Gethas_more_playlist() const { return has_more_playlist_; }
  void Sethas_more_playlist(bool val) { has_more_playlist_ = val; }
  ///@}
  /// True when the playlist has a history; from a byte, as has_more_playlist.
  ///@{
  bool Gethas_history_playlist() const { return has_history_playlist_; }
  void Sethas_history_playlist(bool val) { has_history_playlist_ = val; }
  ///@}
  /// True for a recovery; from a byte, as has_more_playlist.
  ///@{
  bool Getis_recovery() const { return is_recovery_; }
  void Setis_recovery(bool val) { is_recovery_ = val; }
  ///@}
  /// True for a notification; from a byte, as has_more_playlist.
  ///@{
  bool Getis_notify() const { return is_notify_; }
  void Setis_notify(bool val) { is_notify_ = val; }
  ///@}
  /// The wake-up flag; unchanged.
  ///@{
  uint32_t Getwakeup_flag() const { return wakeup_flag_; }
  void Setwakeup_flag(uint32_t val) { wakeup_flag_ = val; }
  ///@}
  /// What to do with the playlist; the 32-bit value, unchanged.
  ///@{
  QZCA_PLAYLIST_ACTION_CS Getplay_behavior() const { return play_behavior_; }
  void Setplay_behavior(QZCA_PLAYLIST_ACTION_CS val) { play_behavior_ = val; }
  ///@}
  /// The kind of resource list; unchanged.
  ///@{
  int32_t Getresource_list_type() const { return resource_list_type_; }
  void Setresource_list_type(int32_t val) { resource_list_type_ = val; }
  ///@}
  /// The answer's text; UTF-8 in.
  ///@{
  String Getrsp_text() const { return rsp_text_; }
  void Setrsp_text(String val) { rsp_text_ = std::move(val); }
  ///@}
  /// The id of a device control; unchanged.
  ///@{
  uint32_t Getcontrol_id() const { return control_id_; }
  void Setcontrol_id(uint32_t val) { control_id_ = val; }
  ///@}
  /// The control's value; UTF-8 in.
  ///@{
  String Getcontrol_value() const { return control_value_; }
  void Setcontrol_value(String val) { control_value_ = std::move(val); }
  ///@}
  /// True when more of the playlist lies before it; from a byte, as
  /// has_more_playlist.
  ///@{
  bool Gethas_more_playlist_up() const { return has_more_playlist_up_; }
  void Sethas_more_playlist_up(bool val) { has_more_playlist_up_ = val; }
  ///@}

 private:
  // The host-side property behind Getresource_groups and Setresource_groups, out of the
  // host's reach.
  ListRef<Ref<QZCA_PARAM_RES_GROUP_CS>> get_resource_groups() const { return resource_groups_; }
  void set_resource_groups(ListRef<Ref<QZCA_PARAM_RES_GROUP_CS>> val) {
    resource_groups_ = std::move(val);
  }

  QZCA_PARAM_SKILL_CS skill_info_;
  QZCA_PARAM_SKILL_CS last_skill_info_;
  int32_t error_code_ = 0;
  String voice_id_;
  Ref<QZCA_PARAM_CONTEXT_CS> context_;
  String request_text_;
  uint32_t response_type_ = 0;
  String response_data_;
  String intent_info_;
  uint32_t resource_groups_size_ = 0;
  ListRef<Ref<QZCA_PARAM_RES_GROUP_CS>> resource_groups_;
  bool has_more_playlist_ = false;
  bool has_history_playlist_ = false;
  bool is_recovery_ = false;
  bool is_notify_ = false;
  uint32_t wakeup_flag_ = 0;
  QZCA_PLAYLIST_ACTION_CS play_behavior_{};
  int32_t resource_list_type_ = 0;
  String rsp_text_;
  uint32_t control_id_ = 0;
  String control_value_;
  bool has_more_playlist_up_ = false;
};

/// One user bound to the device, or a pending bind request: filled by the binder-list
/// operations and events. Going out, only a user name travels, as an argument of the binder
/// operations, in the locale encoding.
class QZ_BINDER_INFO_CS final {
 public:
  QZ_BINDER_INFO_CS() = default;
  QZ_BINDER_INFO_CS(const QZ_BINDER_INFO_CS&) = delete;
  QZ_BINDER_INFO_CS& operator=(const QZ_BINDER_INFO_CS&) = delete;

  /// The user's name, which the binder operations take; bytes in.
  ///@{
  String Getuser_name() const { return user_name_; }
  void Setuser_name(String val) { user_name_ = std::move(val); }
  ///@}
  /// The user's nickname; UTF-8 in.
  ///@{
  String Getnick_name() const { return nick_name_; }
  void Setnick_name(String val) { nick_name_ = std::move(val); }
  ///@}
  /// The user's gender; unchanged.
  ///@{
  int32_t Getgender() const { return gender_; }
  void Setgender(int32_t val) { gender_ = val; }
  ///@}
  /// The address of the user's picture; bytes in.
  ///@{
  String Gethead_url() const { return head_url_; }
  void Sethead_url(String val) { head_url_ = std::move(val); }
  ///@}
  /// The kind of entry, unchanged (on the stand-in 1 for a binder, 2 for a pending bind
  /// request).
  ///@{
  int32_t Gettype() const { return type_; }
  void Settype(int32_t val) { type_ = val; }
  ///@}
  /// Not filled by the library.
  ///@{
  String Getremark() const { return remark_; }
  void Setremark(String val) { remark_ = std::move(val); }
  ///@}

 private:
  String user_name_;
  String nick_name_;
  int32_t gender_ = 0;
  String head_url_;
  int32_t type_ = 0;
  String remark_;
};

/// A log report; no operation takes or fills it. The setter of time_stamp_ms has a single t
/// after Se, unlike its getter: that name is part of the host interface.
class QZ_LOG_REPORT_CS final {
 public:
  QZ_LOG_REPORT_CS() = default;
  QZ_LOG_REPORT_CS(const QZ_LOG_REPORT_CS&) = delete;
  QZ_LOG_REPORT_CS& operator=(const QZ_LOG_REPORT_CS&) = delete;

  /// The id of the request the report is about.
  ///@{
  String Getvoice_id() const { return voice_id_; }
  void Setvoice_id(String val) { voice_id_ = std::move(val); }
  ///@}
  /// The report's text.
  ///@{
  String Getlog_data() const { return log_data_; }
  void Setlog_data(String val) { log_data_ = std::move(val); }
  ///@}
  /// The event reported.
  ///@{
  String Getevent() const { return event_; }
  void Setevent(String val) { event_ = std::move(val); }
  ///@}
  /// When it happened, in milliseconds.
  ///@{
  uint64_t Gettime_stamp_ms() const { return time_stamp_ms_; }
  void Setime_stamp_ms(uint64_t val) { time_stamp_ms_ = val; }
  ///@}

 private:
  String voice_id_;
  String log_data_;
  String event_;
  uint64_t time_stamp_ms_ = 0;
};

/// The device's profile, filled by ClassDeviceSDK::_device_get_device_profile.
class QZ_DEVICE_PROFILE_CS final {
 public:
  QZ_DEVICE_PROFILE_CS() = default;
  QZ_DEVICE_PROFILE_CS(const QZ_DEVICE_PROFILE_CS&) = delete;
  QZ_DEVICE_PROFILE_CS& operator=(const QZ_DEVICE_PROFILE_CS&) = delete;

  /// The device's default name; UTF-8 in.
  ///@{
  String Getdefault_device_name() const { return default_device_name_; }
  void Setdefault_device_name(String val) { default_device_name_ = std::move(val); }
  ///@}
  /// The address of its default picture; bytes in.
  ///@{
  String Getdefault_head_url() const { return default_head_url_; }
  void Setdefault_head_url(String val) { default_head_url_ = std::move(val); }
  ///@}
  /// The device's name; UTF-8 in.
  ///@{
  String Getdevice_name() const { return device_name_; }
  void Setdevice_name(String val) { device_name_ = std::move(val); }
  ///@}
  /// The address of its picture; bytes in.
  ///@{
  String Gethead_url() const { return head_url_; }
  void Sethead_url(String val) { head_url_ = std::move(val); }
  ///@}

 private:
  String default_device_name_;
  String default_head_url_;
  String device_name_;
  String head_url_;
};

}  // namespace corvane
