/// \file
/// The vendor library's interface as corvane calls it: the 25 functions of quorinSDK with C
/// linkage, the native records they exchange, the twenty vendor enumerations and the types of
/// the callbacks handed to the vendor library.
///
/// Every record is laid out byte for byte as the vendor library reads or writes it (pointers
/// are 8 bytes; the static_asserts below pin the size and every field offset). Unused regions
/// are explicit `reserved_N` members named after their offset, so no record has hidden
/// padding and a value-initialised record (`_device_info info{};`) is zero in every byte.
/// Bytes that the vendor library may set to any value (the flags of the context and the
/// response) are `uint8_t`, never `bool`, so a flag byte of 2 reads as a defined nonzero value.
/// Pointers in a record, and every pointer argument, are valid only during the call that
/// passes them; the callbacks may be called on any thread of the vendor library.
///
/// The reserved bytes stay out of the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// Symbol visibility of the vendor functions. The stand-in vendor library defines
/// QUORIN_SDK_BUILDING to export them from its DLL; users on Windows import them through the
/// import library, so they need no attribute.
#if defined(_WIN32)
#if defined(QUORIN_SDK_BUILDING)
#define QUORIN_API __declspec(dllexport)
#else
#define QUORIN_API
#endif
#else
#define QUORIN_API __attribute__((visibility("default")))
#endif

/// The vendor library's interface: its records, enumerations and callback types.
namespace corvane::sdk {

static_assert(sizeof(void*) == 8, "the vendor records are laid out for 64-bit pointers");
static_assert(sizeof(bool) == 1, "a vendor bool is one byte");

// The vendor enumerations, all over a 32-bit integer. Their members are the vendor
// library's; corvane passes every value through unchanged, named or not.
/// The kind of a request (QZCA_CHAT_TYPE_CS).
enum _quorin_chat_type : std::int32_t {};
/// The event of a response (QZCA_EVENT_CS).
enum _quorin_event : std::int32_t {};
/// A context's `wakeup_profile` (QZCA_WAKEUP_PROFILE_CS).
enum _quorin_wakeup_profile : std::int32_t {};
/// A context's `wakeup_type` (QZCA_WAKEUP_TYPE_CS).
enum _quorin_wakeup_type : std::int32_t {};
/// The kind of a word list (QZCA_WORDS_TYPE_CS).
enum enum_quorin_words_type : std::int32_t {};
/// The kind of an upload; the app list goes up as 0.
enum enum_quorin_upload_data_type : std::int32_t {};
/// A resource's `format` (QZCA_RESOURCE_FORMAT_CS).
enum _quorin_resource_format : std::int32_t {};
/// A response's `play_behavior` (QZCA_PLAYLIST_ACTION_CS).
enum _quorin_playlist_action : std::int32_t {};
/// A coding of audio (QZCA_AUDIO_DATA_FORMAT_CS); nothing uses it.
enum _quorin_audio_data_format : std::int32_t {};
/// A response's `response_type`, a plain integer on the host side.
enum _quorin_response_type : std::int32_t {};
/// A response's `wakeup_flag`, a plain integer on the host side.
enum _quorin_wakeup_flag : std::int32_t {};
/// The device's availability, a plain integer on the host side.
enum _quorin_availability : std::int32_t {};
/// Declared by the vendor interface; nothing of corvane uses them.
///@{
enum device_code : std::int32_t {};
enum _quorin_param_property : std::int32_t {};
enum _quorin_playlist_type : std::int32_t {};
enum _quorin_account_type : std::int32_t {};
enum _quorin_device_cmd : std::int32_t {};
enum _quorin_res_player_state : std::int32_t {};
enum _quorin_state_info_res_content_Type : std::int32_t {};
enum _quorin_res_play_mode : std::int32_t {};
///@}

/// Size of the buffer into which quorin_request, quorin_request_cmd and quorin_upload_data
/// write the id of a new request: a zero-terminated narrow string of at most 99 bytes.
inline constexpr std::size_t kVoiceIdBufferSize = 100;

/// A user account bound to the device. Text fields are inline and zero-terminated.
struct _device_binder_info {
  char user_name[1024];  ///< narrow string; read byte by byte
  char nick_name[256];   ///< UTF-8
  char head_url[1280];   ///< narrow string; read byte by byte
  std::int32_t gender;   ///< the user's gender
  std::uint8_t reserved_2564[1024];
  std::int32_t type;  ///< the kind of entry (on the stand-in 1 a binder, 2 a pending bind request)
};

/// The device's profile: four inline zero-terminated strings.
struct _device_profile {
  char default_device_name[256];  ///< UTF-8
  char default_head_url[1024];    ///< narrow string; read byte by byte
  char device_name[256];          ///< UTF-8
  char head_url[1024];            ///< narrow string; read byte by byte
};

/// \name Callbacks that corvane hands to the vendor library
/// String arguments are C strings owned by the vendor library, valid during the call only,
/// and may be null.
///@{

/// The callback of a log line; device_set_log_func.
using device_log_func = std::int32_t (*)(std::int32_t level, const char* tag, const char* filename,
                                         std::int32_t line, const char* funcname, const char* data);
/// The callback of the network status; `_device_notify::on_net_status_changed`.
using device_net_status_func = void (*)(std::int32_t status);
/// The callback of the login's end; `_device_notify::on_login_complete`.
using device_login_func = void (*)(std::int32_t error_code);
/// The callback of the logout; `_device_notify::on_logout_complete`.
using device_logout_func = void (*)(std::int32_t error_code);
/// The callback of a nickname's change; `_device_notify::on_nickname_update`.
using device_nickname_update_func = void (*)(std::int32_t error_code, const char* nickname,
                                             std::int32_t nickname_length);
/// The callback of a picture's change; `_device_notify::on_avatar_update`.
using device_avatar_update_func = void (*)(std::int32_t error_code, const char* avatar_url,
                                           std::int32_t url_length);
/// The callback of the binders' change; `_device_notify::on_binder_list_change`.
using device_binder_list_change_func = void (*)(std::int32_t error_code,
                                                const _device_binder_info* p_binder_list,
                                                std::int32_t n_count);
/// The callback of a bind request; `_device_notify::on_binder_verify`.
using device_binder_verify_func = void (*)(_device_binder_info info);
/// The callback of a new QR code; `_device_notify::on_qr_code_refresh`.
using device_qr_code_refresh_func = void (*)(std::int32_t err_code, const char* qr_code_path,
                                             std::uint32_t expire_time, std::uint32_t expire_in);
/// The callback of an event of a request; `_quorin_callback::on_request_callback`.
/// `state_info` points to a _quorin_param_response record (or is null); the vendor library
/// declares it as a narrow string.
using quorin_request_func = bool (*)(const char* voice_id, _quorin_event event,
                                     const char* state_info, const char* extend_info,
                                     std::uint32_t extend_info_len);
/// The callback of a request's network delay; `_quorin_callback::on_net_delay_callback`.
using quorin_net_delay_func = bool (*)(const char* voice_id, std::uint64_t time);
/// The callback of an upload's result; the last argument of quorin_upload_data.
using quorin_upload_result_func = void (*)(const char* voice_id, std::int32_t result);
/// The callback of a command's result; corvane hands none to quorin_request_cmd.
using quorin_cmd_result_func = void (*)(const char* voice_id, std::int32_t quorin_err_code,
                                        const char* json);
///@}

/// The device's identity, read by device_init.
struct _device_info {
  const char* platform_name;      ///< always "UWP"
  const char* sn;                 ///< locale encoding
  const char* license;            ///< locale encoding
  std::int32_t product_id;        ///< unchanged
  std::int32_t key_version;       ///< unchanged
  std::int64_t hardware_version;  ///< the host's 32-bit value widened with its sign
  std::int32_t run_mode;          ///< unchanged
  std::uint8_t reserved_44[4];
  const char* appid;  ///< locale encoding
  std::uint8_t reserved_56[8];
};

/// The notification entry points, read by device_init. The last slot stays null.
struct _device_notify {
  device_net_status_func on_net_status_changed;          ///< QuorinCallback::on_net_status_changed
  device_login_func on_login_complete;                   ///< QuorinCallback::on_login_complete
  device_logout_func on_logout_complete;                 ///< QuorinCallback::on_logout_complete
  device_nickname_update_func on_nickname_update;        ///< QuorinCallback::on_nickname_update
  device_avatar_update_func on_avatar_update;            ///< QuorinCallback::on_avatar_update
  device_binder_list_change_func on_binder_list_change;  ///< QuorinCallback::on_binder_list_change
  device_binder_verify_func on_binder_verify;            ///< QuorinCallback::on_binder_verify
  device_qr_code_refresh_func on_qr_code_refresh;        ///< QuorinCallback::on_qr_code_refresh
  void* reserved_64;
};

/// Where the device keeps its files, read by device_init.
struct _device_init_path {
  const char* localfolder;   ///< ANSI code page
  std::uint64_t size_limit;  ///< always 104857600
};

/// The conversation service's entry points, read by quorin_service_start.
struct _quorin_callback {
  quorin_request_func on_request_callback;      ///< QuorinCallback::on_request_callback
  quorin_net_delay_func on_net_delay_callback;  ///< QuorinCallback::on_net_delay_callback
};

/// Two further slots of quorin_service_start; corvane leaves both null.
struct _quorin_notify {
  void* reserved_0;
  void* reserved_8;
};

/// A skill, inside a context, a response and a state report.
struct _quorin_param_skill {
  const char* name;   ///< UTF-8
  const char* id;     ///< UTF-8 when sent, narrow string when received
  std::int32_t type;  ///< unchanged
  std::uint8_t reserved_20[4];
};

/// A request context: sent with quorin_request and received inside a response.
struct _quorin_param_context {
  const char* id;                    ///< locale encoding
  std::uint32_t speak_timeout;       ///< unchanged
  std::uint32_t silent_timeout;      ///< unchanged
  std::uint8_t voice_request_begin;  ///< 1 true, 0 false
  std::uint8_t voice_request_end;    ///< 1 true, 0 false
  std::uint8_t reserved_18[2];
  _quorin_wakeup_profile wakeup_profile;  ///< unchanged
  _quorin_wakeup_type wakeup_type;        ///< unchanged
  std::uint8_t reserved_28[4];
  const char* wakeup_word;         ///< UTF-8, or null when there is none
  std::uint64_t request_param;     ///< unchanged
  std::int32_t local_tts_version;  ///< unchanged
  std::uint8_t reserved_52[4];
  _quorin_param_skill skill_info;  ///< sent; not read when received
};

/// One resource of a response's group.
struct _quorin_param_resource {
  _quorin_resource_format format;  ///< unchanged
  std::uint8_t reserved_4[4];
  const char* id;           ///< narrow string
  const char* content;      ///< UTF-8
  std::int32_t play_count;  ///< unchanged
  std::uint8_t reserved_28[4];
  std::uint64_t offset;       ///< its low 32 bits reach the host
  const char* extend_buffer;  ///< UTF-8
};

/// One resource group of a response.
struct _quorin_param_res_group {
  const _quorin_param_resource* resources;  ///< resources_size records, or null
  std::uint32_t resources_size;             ///< the number of resources
  std::uint8_t reserved_12[4];
};

/// A response of the conversation service, read by the request callback. Flag bytes are
/// true when nonzero.
struct _quorin_param_response {
  _quorin_param_skill skill_info;       ///< the skill that answered
  _quorin_param_skill last_skill_info;  ///< the skill before it
  std::int32_t error_code;              ///< unchanged
  char voice_id[36];                    ///< zero-terminated within the array
  _quorin_param_context context;        ///< the request's context
  const char* request_text;             ///< UTF-8
  _quorin_response_type response_type;  ///< unchanged
  std::uint8_t reserved_180[4];
  const char* response_data;           ///< UTF-8
  const char* intent_info;             ///< UTF-8
  std::uint32_t resource_groups_size;  ///< the number of groups
  std::uint8_t reserved_204[4];
  const _quorin_param_res_group* resource_groups;  ///< resource_groups_size records, or null
  std::uint8_t has_more_playlist;                  ///< flag byte
  std::uint8_t has_history_playlist;               ///< flag byte
  std::uint8_t is_recovery;                        ///< flag byte
  std::uint8_t is_notify;                          ///< flag byte
  _quorin_wakeup_flag wakeup_flag;                 ///< unchanged
  _quorin_playlist_action play_behavior;           ///< unchanged
  std::int32_t resource_list_type;                 ///< unchanged
  const char* rsp_text;                            ///< UTF-8
  std::uint32_t control_id;                        ///< unchanged
  std::uint8_t reserved_244[4];
  const char* control_value;          ///< UTF-8
  std::uint8_t has_more_playlist_up;  ///< flag byte
  std::uint8_t reserved_257[7];
};

/// What the device is playing, read by quorin_report_state. Every text is UTF-8.
struct _quorin_param_state {
  _quorin_param_skill skill_info;  ///< the skill that is playing
  std::uint32_t play_state;        ///< unchanged
  std::uint8_t reserved_28[4];
  const char* play_id;          ///< UTF-8
  const char* play_content;     ///< UTF-8
  std::uint64_t play_offset;    ///< unchanged
  std::uint32_t play_mode;      ///< unchanged
  std::uint32_t resource_type;  ///< unchanged
  const char* resource_name;    ///< UTF-8
  const char* performer;        ///< UTF-8
  const char* collection;       ///< UTF-8
  const char* cover_url;        ///< UTF-8
  std::int32_t volume;          ///< unchanged
  std::int32_t brightness;      ///< unchanged
  std::uint8_t reserved_104[8];
};

/// The vendor library's decoder; only ever handled through a pointer.
struct quorin_decoder;
/// A decoder made by quorin_decoder_create, or null.
using quorin_decoder_handle = quorin_decoder*;

/// Every record is plain bytes with no hidden padding, so it can be zero-filled by value
/// initialisation, copied with memcpy and compared byte by byte.
template <class T>
inline constexpr bool kIsNativeRecord = std::is_standard_layout_v<T>&&
    std::is_trivially_copyable_v<T>&& std::has_unique_object_representations_v<T>;

static_assert(kIsNativeRecord<_device_info>);
static_assert(sizeof(_device_info) == 64);
static_assert(offsetof(_device_info, platform_name) == 0);
static_assert(offsetof(_device_info, sn) == 8);
static_assert(offsetof(_device_info, license) == 16);
static_assert(offsetof(_device_info, product_id) == 24);
static_assert(offsetof(_device_info, key_version) == 28);
static_assert(offsetof(_device_info, hardware_version) == 32);
static_assert(offsetof(_device_info, run_mode) == 40);
static_assert(offsetof(_device_info, reserved_44) == 44);
static_assert(offsetof(_device_info, appid) == 48);
static_assert(offsetof(_device_info, reserved_56) == 56);

static_assert(kIsNativeRecord<_device_notify>);
static_assert(sizeof(_device_notify) == 72);
static_assert(offsetof(_device_notify, on_net_status_changed) == 0);
static_assert(offsetof(_device_notify, on_login_complete) == 8);
static_assert(offsetof(_device_notify, on_logout_complete) == 16);
static_assert(offsetof(_device_notify, on_nickname_update) == 24);
static_assert(offsetof(_device_notify, on_avatar_update) == 32);
static_assert(offsetof(_device_notify, on_binder_list_change) == 40);
static_assert(offsetof(_device_notify, on_binder_verify) == 48);
static_assert(offsetof(_device_notify, on_qr_code_refresh) == 56);
static_assert(offsetof(_device_notify, reserved_64) == 64);

static_assert(kIsNativeRecord<_device_init_path>);
static_assert(sizeof(_device_init_path) == 16);
static_assert(offsetof(_device_init_path, localfolder) == 0);
static_assert(offsetof(_device_init_path, size_limit) == 8);

static_assert(kIsNativeRecord<_quorin_callback>);
static_assert(sizeof(_quorin_callback) == 16);
static_assert(offsetof(_quorin_callback, on_request_callback) == 0);
static_assert(offsetof(_quorin_callback, on_net_delay_callback) == 8);

static_assert(kIsNativeRecord<_quorin_notify>);
static_assert(sizeof(_quorin_notify) == 16);
static_assert(offsetof(_quorin_notify, reserved_0) == 0);
static_assert(offsetof(_quorin_notify, reserved_8) == 8);

static_assert(kIsNativeRecord<_quorin_param_skill>);
static_assert(sizeof(_quorin_param_skill) == 24);
static_assert(offsetof(_quorin_param_skill, name) == 0);
static_assert(offsetof(_quorin_param_skill, id) == 8);
static_assert(offsetof(_quorin_param_skill, type) == 16);
static_assert(offsetof(_quorin_param_skill, reserved_20) == 20);

static_assert(kIsNativeRecord<_quorin_param_context>);
static_assert(sizeof(_quorin_param_context) == 80);
static_assert(offsetof(_quorin_param_context, id) == 0);
static_assert(offsetof(_quorin_param_context, speak_timeout) == 8);
static_assert(offsetof(_quorin_param_context, silent_timeout) == 12);
static_assert(offsetof(_quorin_param_context, voice_request_begin) == 16);
static_assert(offsetof(_quorin_param_context, voice_request_end) == 17);
static_assert(offsetof(_quorin_param_context, reserved_18) == 18);
static_assert(offsetof(_quorin_param_context, wakeup_profile) == 20);
static_assert(offsetof(_quorin_param_context, wakeup_type) == 24);
static_assert(offsetof(_quorin_param_context, reserved_28) == 28);
static_assert(offsetof(_quorin_param_context, wakeup_word) == 32);
static_assert(offsetof(_quorin_param_context, request_param) == 40);
static_assert(offsetof(_quorin_param_context, local_tts_version) == 48);
static_assert(offsetof(_quorin_param_context, reserved_52) == 52);
static_assert(offsetof(_quorin_param_context, skill_info) == 56);
static_assert(offsetof(_quorin_param_context, skill_info) + offsetof(_quorin_param_skill, id) ==
              64);
static_assert(offsetof(_quorin_param_context, skill_info) + offsetof(_quorin_param_skill, type) ==
              72);

static_assert(kIsNativeRecord<_quorin_param_resource>);
static_assert(sizeof(_quorin_param_resource) == 48);
static_assert(offsetof(_quorin_param_resource, format) == 0);
static_assert(offsetof(_quorin_param_resource, reserved_4) == 4);
static_assert(offsetof(_quorin_param_resource, id) == 8);
static_assert(offsetof(_quorin_param_resource, content) == 16);
static_assert(offsetof(_quorin_param_resource, play_count) == 24);
static_assert(offsetof(_quorin_param_resource, reserved_28) == 28);
static_assert(offsetof(_quorin_param_resource, offset) == 32);
static_assert(offsetof(_quorin_param_resource, extend_buffer) == 40);

static_assert(kIsNativeRecord<_quorin_param_res_group>);
static_assert(sizeof(_quorin_param_res_group) == 16);
static_assert(offsetof(_quorin_param_res_group, resources) == 0);
static_assert(offsetof(_quorin_param_res_group, resources_size) == 8);
static_assert(offsetof(_quorin_param_res_group, reserved_12) == 12);

static_assert(kIsNativeRecord<_quorin_param_response>);
static_assert(sizeof(_quorin_param_response) == 264);
static_assert(offsetof(_quorin_param_response, skill_info) == 0);
static_assert(offsetof(_quorin_param_response, last_skill_info) == 24);
static_assert(offsetof(_quorin_param_response, last_skill_info) +
                  offsetof(_quorin_param_skill, id) ==
              32);
static_assert(offsetof(_quorin_param_response, last_skill_info) +
                  offsetof(_quorin_param_skill, type) ==
              40);
static_assert(offsetof(_quorin_param_response, error_code) == 48);
static_assert(offsetof(_quorin_param_response, voice_id) == 52);
static_assert(offsetof(_quorin_param_response, context) == 88);
static_assert(offsetof(_quorin_param_response, request_text) == 168);
static_assert(offsetof(_quorin_param_response, response_type) == 176);
static_assert(offsetof(_quorin_param_response, reserved_180) == 180);
static_assert(offsetof(_quorin_param_response, response_data) == 184);
static_assert(offsetof(_quorin_param_response, intent_info) == 192);
static_assert(offsetof(_quorin_param_response, resource_groups_size) == 200);
static_assert(offsetof(_quorin_param_response, reserved_204) == 204);
static_assert(offsetof(_quorin_param_response, resource_groups) == 208);
static_assert(offsetof(_quorin_param_response, has_more_playlist) == 216);
static_assert(offsetof(_quorin_param_response, has_history_playlist) == 217);
static_assert(offsetof(_quorin_param_response, is_recovery) == 218);
static_assert(offsetof(_quorin_param_response, is_notify) == 219);
static_assert(offsetof(_quorin_param_response, wakeup_flag) == 220);
static_assert(offsetof(_quorin_param_response, play_behavior) == 224);
static_assert(offsetof(_quorin_param_response, resource_list_type) == 228);
static_assert(offsetof(_quorin_param_response, rsp_text) == 232);
static_assert(offsetof(_quorin_param_response, control_id) == 240);
static_assert(offsetof(_quorin_param_response, reserved_244) == 244);
static_assert(offsetof(_quorin_param_response, control_value) == 248);
static_assert(offsetof(_quorin_param_response, has_more_playlist_up) == 256);
static_assert(offsetof(_quorin_param_response, reserved_257) == 257);

/// The context inside a response, at the response's offsets.
inline constexpr std::size_t kResponseContext = offsetof(_quorin_param_response, context);
static_assert(kResponseContext + offsetof(_quorin_param_context, id) == 88);
static_assert(kResponseContext + offsetof(_quorin_param_context, speak_timeout) == 96);
static_assert(kResponseContext + offsetof(_quorin_param_context, silent_timeout) == 100);
static_assert(kResponseContext + offsetof(_quorin_param_context, voice_request_begin) == 104);
static_assert(kResponseContext + offsetof(_quorin_param_context, voice_request_end) == 105);
static_assert(kResponseContext + offsetof(_quorin_param_context, reserved_18) == 106);
static_assert(kResponseContext + offsetof(_quorin_param_context, wakeup_profile) == 108);
static_assert(kResponseContext + offsetof(_quorin_param_context, wakeup_type) == 112);
static_assert(kResponseContext + offsetof(_quorin_param_context, reserved_28) == 116);
static_assert(kResponseContext + offsetof(_quorin_param_context, wakeup_word) == 120);
static_assert(kResponseContext + offsetof(_quorin_param_context, request_param) == 128);
static_assert(kResponseContext + offsetof(_quorin_param_context, local_tts_version) == 136);
static_assert(kResponseContext + offsetof(_quorin_param_context, reserved_52) == 140);
static_assert(kResponseContext + offsetof(_quorin_param_context, skill_info) == 144);

static_assert(kIsNativeRecord<_quorin_param_state>);
static_assert(sizeof(_quorin_param_state) == 112);
static_assert(offsetof(_quorin_param_state, skill_info) == 0);
static_assert(offsetof(_quorin_param_state, skill_info) + offsetof(_quorin_param_skill, id) == 8);
static_assert(offsetof(_quorin_param_state, skill_info) + offsetof(_quorin_param_skill, type) ==
              16);
static_assert(offsetof(_quorin_param_state, skill_info) +
                  offsetof(_quorin_param_skill, reserved_20) ==
              20);
static_assert(offsetof(_quorin_param_state, play_state) == 24);
static_assert(offsetof(_quorin_param_state, reserved_28) == 28);
static_assert(offsetof(_quorin_param_state, play_id) == 32);
static_assert(offsetof(_quorin_param_state, play_content) == 40);
static_assert(offsetof(_quorin_param_state, play_offset) == 48);
static_assert(offsetof(_quorin_param_state, play_mode) == 56);
static_assert(offsetof(_quorin_param_state, resource_type) == 60);
static_assert(offsetof(_quorin_param_state, resource_name) == 64);
static_assert(offsetof(_quorin_param_state, performer) == 72);
static_assert(offsetof(_quorin_param_state, collection) == 80);
static_assert(offsetof(_quorin_param_state, cover_url) == 88);
static_assert(offsetof(_quorin_param_state, volume) == 96);
static_assert(offsetof(_quorin_param_state, brightness) == 100);
static_assert(offsetof(_quorin_param_state, reserved_104) == 104);

static_assert(kIsNativeRecord<_device_binder_info>);
static_assert(sizeof(_device_binder_info) == 3592);
static_assert(alignof(_device_binder_info) == 4);
static_assert(offsetof(_device_binder_info, user_name) == 0);
static_assert(offsetof(_device_binder_info, nick_name) == 1024);
static_assert(offsetof(_device_binder_info, head_url) == 1280);
static_assert(offsetof(_device_binder_info, gender) == 2560);
static_assert(offsetof(_device_binder_info, reserved_2564) == 2564);
static_assert(offsetof(_device_binder_info, type) == 3588);

static_assert(kIsNativeRecord<_device_profile>);
static_assert(sizeof(_device_profile) == 2560);
static_assert(offsetof(_device_profile, default_device_name) == 0);
static_assert(offsetof(_device_profile, default_head_url) == 256);
static_assert(offsetof(_device_profile, device_name) == 1280);
static_assert(offsetof(_device_profile, head_url) == 1536);

}  // namespace corvane::sdk

/// \name The vendor functions
/// Result codes are the vendor library's, except where a caller of ours says otherwise; 5007
/// from device_get_binder_list means the array was too small and the count came back as the
/// number of records needed.
///@{
extern "C" {

// Device.
/// Registers the log callback; corvane passes level 5, true and true.
QUORIN_API std::int32_t device_set_log_func(corvane::sdk::device_log_func func, std::int32_t level,
                                            bool flag1, bool flag2);
/// Starts the device with its identity, entry points and folder.
QUORIN_API std::int32_t device_init(corvane::sdk::_device_info* info,
                                    corvane::sdk::_device_notify* notify,
                                    corvane::sdk::_device_init_path* path);
/// Releases the device; no callback of it follows once it has returned.
QUORIN_API std::int32_t device_uninit();
/// Writes the vendor library's four version numbers.
QUORIN_API std::int32_t device_get_sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                               std::uint32_t* patch, std::uint32_t* build);
/// The device's account number.
QUORIN_API std::uint64_t device_get_uin();
/// Asks for a new binding QR code (on_qr_code_refresh).
QUORIN_API std::int32_t device_refresh_dynamic_qr_code();
/// Fills the device's profile.
QUORIN_API std::int32_t device_get_device_profile(corvane::sdk::_device_profile* profile);
/// Changes the device's nickname (on_nickname_update).
QUORIN_API std::int32_t device_update_device_nickname(const char* nickname);

// Binders.
/// Fills up to `*count` binder records. `count` holds the array's capacity going in and the
/// number of records filled (or, with 5007, needed) coming back.
QUORIN_API std::int32_t device_get_binder_list(corvane::sdk::_device_binder_info* binders,
                                               std::int32_t* count);
/// Unbinds one user.
QUORIN_API std::int32_t device_erase_binders(const char* user_name);
/// Unbinds every user.
QUORIN_API std::int32_t device_erase_all_binders();
/// Accepts or refuses a bind request.
QUORIN_API std::int32_t device_handle_binder_verify_request(const char* user_name, bool is_accept);
/// Renames a binder.
QUORIN_API std::int32_t device_update_binder_alias(const char* user_name, const char* alias);

// Conversation. `voice_id` is a writable buffer of kVoiceIdBufferSize bytes.
/// Starts the conversation service with its entry points.
QUORIN_API std::int32_t quorin_service_start(corvane::sdk::_quorin_callback* callback,
                                             corvane::sdk::_quorin_notify* notify);
/// Sends a request of `len` bytes and writes its id into `voice_id`.
QUORIN_API std::int32_t quorin_request(char* voice_id, corvane::sdk::_quorin_chat_type type,
                                       const char* data, std::uint32_t len,
                                       const corvane::sdk::_quorin_param_context* context);
/// Cancels a request.
QUORIN_API std::int32_t quorin_request_cancel(const char* voice_id);
/// Reports what the device is playing.
QUORIN_API std::int32_t quorin_report_state(corvane::sdk::_quorin_param_state* state);
/// Sends a command and writes its id into `voice_id`.
QUORIN_API std::int32_t quorin_request_cmd(char* voice_id, const char* cmd, const char* sub_cmd,
                                           const char* param,
                                           corvane::sdk::quorin_cmd_result_func callback);
/// Sets a word list of `count` words.
QUORIN_API std::int32_t quorin_set_wordslist(corvane::sdk::enum_quorin_words_type type,
                                             const char* const* words, std::int32_t count);
/// Uploads `count` texts and writes the upload's id into `voice_id`.
QUORIN_API std::int32_t quorin_upload_data(char* voice_id,
                                           corvane::sdk::enum_quorin_upload_data_type type,
                                           const char* const* data, std::int32_t count,
                                           corvane::sdk::quorin_upload_result_func callback);
/// Sets the device's availability.
QUORIN_API std::int32_t quorin_set_device_availability(std::uint32_t availability);
/// Switches V2A on or off.
QUORIN_API std::int32_t quorin_enable_v2a(bool enable);

// Decoder.
/// A decoder for `key` (of `key_len` bytes), or null.
QUORIN_API corvane::sdk::quorin_decoder_handle quorin_decoder_create(const char* key,
                                                                     std::int32_t key_len);
/// Replaces `len` bytes of `buffer` in place with their decoded form; `offset` is the
/// position of the first of them in the protected file.
QUORIN_API void quorin_decoder_decode(corvane::sdk::quorin_decoder_handle handle, char* buffer,
                                      std::uint64_t len, std::uint64_t offset);
/// Frees a decoder.
QUORIN_API void quorin_decoder_destroy(corvane::sdk::quorin_decoder_handle handle);

}  // extern "C"
///@}
