// The operations of the C interface: each checks its handles, turns its C strings into host
// strings and calls the ClassDeviceSDK operation of the same name, whose result it gives back
// unchanged. Nothing here decides anything the C++ operation decides.
#include <algorithm>
#include <vector>

#include "corvane/c/handles.h"

namespace corvane::c {
namespace {

// Runs `operation` on the ClassDeviceSDK behind `sdk`.
template <class Operation>
int32_t on_sdk(corvane_sdk* sdk, Operation&& operation) {
  // The handle is looked up inside the guarded lambda, so an exception from the lookup, from a
  // string conversion or from the operation reaches guard before it could cross into C. The lookup
  // also comes first: with a bad sdk handle and a bad string in one call, the strings are never
  // looked at. What object_of returns lives until the end of this expression, so it outlasts the
  // operation's run.
  return guard([&] { return operation(*object_of(sdk)); });
}

// The host's byte array of a request: null is the absent array.
ByteArrayRef bytes_in(const uint8_t* data, size_t length) {
  // Three cases are kept apart: null with length 0 gives a null reference, a pointer with length 0
  // gives an array of no bytes, and null with length 5 is refused with kBadLength, since five
  // bytes cannot come from nowhere.
  if (data == nullptr) {
    if (length != 0) throw Refusal{result::kBadLength};
    return nullptr;
  }
  // Sized first, so a length no allocation can hold fails before anything is read.
  std::vector<uint8_t> bytes(length);
  // The bytes are copied, so the array does not refer to the caller's buffer and the caller may
  // reuse it once the call has returned.
  std::copy(data, data + length, bytes.begin());
  return std::make_shared<ByteArray>(std::move(bytes));
}

}  // namespace
}  // namespace corvane::c

using namespace corvane;
using namespace corvane::c;

// The operations that take strings come in two forms, UTF-16 (Unit uint16_t) and UTF-8 (Unit
// char); each pair is one template.
namespace {

// Unit is deduced from four pointers at once, so the strings of one call must share an encoding;
// mixing a UTF-16 sn with a UTF-8 license does not compile.
template <class Unit>
int32_t device_init(corvane_sdk* sdk, const Unit* sn, size_t sn_length, const Unit* license,
                    size_t license_length, const Unit* appid, size_t appid_length,
                    const Unit* localfolder, size_t localfolder_length, int32_t product_id,
                    int32_t key_version, int32_t hardware_version, int32_t run_mode) {
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    // C++ leaves the order in which arguments are evaluated open. When two of the four strings are
    // unacceptable, which one text_in meets first is therefore not fixed, and callers should not
    // rely on it.
    return s._device_init(text_in(sn, sn_length), text_in(license, license_length),
                          text_in(appid, appid_length), text_in(localfolder, localfolder_length),
                          product_id, key_version, hardware_version, run_mode);
  });
}

// An operation that takes one string.
template <class Unit>
int32_t with_text(corvane_sdk* sdk, int32_t (ClassDeviceSDK::*operation)(const String&),
                  const Unit* text, size_t length) {
  // The member pointer chooses the operation, and its type demands one const String& and an
  // int32_t result. The converted string is a temporary that lives until the operation returns.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) { return (s.*operation)(text_in(text, length)); });
}

template <class Unit>
int32_t verify_request(corvane_sdk* sdk, const Unit* user_name, size_t user_name_length,
                       int32_t is_accept) {
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    // C has no bool in this interface, so the flag is reduced here: 0 declines, while 1, 2 and -1
    // all accept.
    return s._device_handle_binder_verify_request(text_in(user_name, user_name_length),
                                                  is_accept != 0);
  });
}

template <class Unit>
int32_t binder_alias(corvane_sdk* sdk, const Unit* user_name, size_t user_name_length,
                     const Unit* alias, size_t alias_length) {
  // user_name says which binder is meant and alias is the new text. Both have the same type, so
  // swapping them would compile; the order here must stay that of the operation.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return s._device_update_binder_alias(text_in(user_name, user_name_length),
                                         text_in(alias, alias_length));
  });
}

template <class Unit>
int32_t request_cmd(corvane_sdk* sdk, corvane_voice_id* voice_id, const Unit* cmd,
                    size_t cmd_length, const Unit* sub_cmd, size_t sub_cmd_length,
                    const Unit* param, size_t param_length) {
  // voice_id is an object, not text, because the operation writes to it: session_test reads the
  // new command's id from the same handle after the call.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return s._quorin_request_cmd(optional_object_of(voice_id), text_in(cmd, cmd_length),
                                 text_in(sub_cmd, sub_cmd_length), text_in(param, param_length));
  });
}

template <class Unit>
int32_t decode(corvane_sdk* sdk,
               int32_t (ClassDeviceSDK::*operation)(const String&, const String&, const String&),
               const Unit* key, size_t key_length, const Unit* org_file, size_t org_file_length,
               const Unit* dest_file, size_t dest_file_length) {
  // The operation's own integer comes back, and decoding does not follow the kOk convention:
  // session_test gets 1 for a decoded file and 0 when the source file does not exist.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return (s.*operation)(text_in(key, key_length), text_in(org_file, org_file_length),
                          text_in(dest_file, dest_file_length));
  });
}

}  // namespace

extern "C" {

int32_t corvane_sdk_create(corvane_sdk** out) {
  // There is no sdk to run on yet, so guard is used directly. out is checked before the object is
  // made, and *out is assigned only after both make_shared and new_handle have returned, so a
  // failure in either leaves no half-made handle there.
  return guard([&] {
    require(out);
    *out = new_handle<corvane_sdk>(std::make_shared<ClassDeviceSDK>());
    return result::kOk;
  });
}

// This works on the handle itself and not on the object behind it, so it does not go through
// on_sdk. It makes no call to _device_uninit; a host ends the session first, as session_test does.
int32_t corvane_sdk_release(corvane_sdk* sdk) { return release_handle(sdk); }

int32_t corvane_device_init(corvane_sdk* sdk, const uint16_t* sn, size_t sn_length,
                            const uint16_t* license, size_t license_length, const uint16_t* appid,
                            size_t appid_length, const uint16_t* localfolder,
                            size_t localfolder_length, int32_t product_id, int32_t key_version,
                            int32_t hardware_version, int32_t run_mode) {
  // The pointers and lengths go on in pairs, followed by four int32_t values. Neighbouring
  // integers of one type can be swapped without a compiler error, so a change of order has to be
  // made in the header, both entry points and the template together.
  return device_init(sdk, sn, sn_length, license, license_length, appid, appid_length, localfolder,
                     localfolder_length, product_id, key_version, hardware_version, run_mode);
}

int32_t corvane_device_init_utf8(corvane_sdk* sdk, const char* sn, size_t sn_length,
                                 const char* license, size_t license_length, const char* appid,
                                 size_t appid_length, const char* localfolder,
                                 size_t localfolder_length, int32_t product_id, int32_t key_version,
                                 int32_t hardware_version, int32_t run_mode) {
  return device_init(sdk, sn, sn_length, license, license_length, appid, appid_length, localfolder,
                     localfolder_length, product_id, key_version, hardware_version, run_mode);
}

int32_t corvane_device_uninit(corvane_sdk* sdk) {
  // The logout callback comes before this returns: session_test finds it counted right after the
  // call, without waiting.
  return on_sdk(sdk, [](ClassDeviceSDK& s) { return s._device_uninit(); });
}

int32_t corvane_quorin_start_service(corvane_sdk* sdk) {
  return on_sdk(sdk, [](ClassDeviceSDK& s) { return s._quorin_start_service(); });
}

int32_t corvane_device_get_sdk_version(corvane_string** out, corvane_sdk* sdk) {
  // The sdk handle is resolved before out is checked, although out is the first parameter. On
  // success *out holds a new string handle that the caller releases.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    require(out);
    *out = string_out(s._device_get_sdk_version());
    return result::kOk;
  });
}

int32_t corvane_device_get_uin(uint64_t* out, corvane_sdk* sdk) {
  // The 64-bit number does not fit the int32_t result, so it travels through out and the result
  // tells only whether the call worked. The operation reports no code of its own, hence the fixed
  // kOk.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    require(out);
    *out = s._device_get_uin();
    return result::kOk;
  });
}

int32_t corvane_device_refresh_qr_code(corvane_sdk* sdk) {
  // The result covers the request alone. The code's path and expiry arrive later, through the
  // callback set with corvane_subscribe_qr_code_refresh.
  return on_sdk(sdk, [](ClassDeviceSDK& s) { return s._device_refresh_qr_code(); });
}

int32_t corvane_device_update_device_nickname(corvane_sdk* sdk, const uint16_t* nickname,
                                              size_t nickname_length) {
  // Both encodings pass the same member pointer; the pointer type of nickname picks the template
  // instance. The accepted name is reported by the nickname callback, not by this result.
  return with_text(sdk, &ClassDeviceSDK::_device_update_device_nickname, nickname, nickname_length);
}

int32_t corvane_device_update_device_nickname_utf8(corvane_sdk* sdk, const char* nickname,
                                                   size_t nickname_length) {
  return with_text(sdk, &ClassDeviceSDK::_device_update_device_nickname, nickname, nickname_length);
}

int32_t corvane_device_update_device_avatar(corvane_sdk* sdk, const uint16_t* jpg_file_path,
                                            size_t jpg_file_path_length) {
  // The path is passed on as text; the file is not opened or checked at this level.
  return with_text(sdk, &ClassDeviceSDK::_device_update_device_avatar, jpg_file_path,
                   jpg_file_path_length);
}

int32_t corvane_device_update_device_avatar_utf8(corvane_sdk* sdk, const char* jpg_file_path,
                                                 size_t jpg_file_path_length) {
  return with_text(sdk, &ClassDeviceSDK::_device_update_device_avatar, jpg_file_path,
                   jpg_file_path_length);
}

int32_t corvane_device_get_device_profile(corvane_sdk* sdk, corvane_profile* profile) {
  // Unlike the getters with an out parameter, this makes no handle: the caller creates the
  // profile, the operation fills it, and the caller releases it.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return s._device_get_device_profile(optional_object_of(profile));
  });
}

int32_t corvane_device_get_binder_list(corvane_sdk* sdk, corvane_binder_list* binder_list) {
  // The list belongs to the caller and may serve several calls; session_test uses one list for the
  // binders, the open bind requests and the binders again.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return s._device_get_binder_list(optional_object_of(binder_list));
  });
}

int32_t corvane_device_get_all_unverify_bind_request(corvane_sdk* sdk,
                                                     corvane_binder_list* binder_list) {
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return s._device_get_all_unverify_bind_request(optional_object_of(binder_list));
  });
}

int32_t corvane_device_erase_binder(corvane_sdk* sdk, const uint16_t* binder_user_name,
                                    size_t binder_user_name_length) {
  // A binder is named by its user name, not by a corvane_binder handle, so a host that holds a
  // handle reads the name from it first.
  return with_text(sdk, &ClassDeviceSDK::_device_erase_binder, binder_user_name,
                   binder_user_name_length);
}

int32_t corvane_device_erase_binder_utf8(corvane_sdk* sdk, const char* binder_user_name,
                                         size_t binder_user_name_length) {
  return with_text(sdk, &ClassDeviceSDK::_device_erase_binder, binder_user_name,
                   binder_user_name_length);
}

int32_t corvane_device_erase_all_binders(corvane_sdk* sdk) {
  return on_sdk(sdk, [](ClassDeviceSDK& s) { return s._device_erase_all_binders(); });
}

int32_t corvane_device_handle_binder_verify_request(corvane_sdk* sdk, const uint16_t* user_name,
                                                    size_t user_name_length, int32_t is_accept) {
  // user_name is that of the binder handed to the verify callback; session_test keeps that binder,
  // reads its name and answers from its own thread.
  return verify_request(sdk, user_name, user_name_length, is_accept);
}

int32_t corvane_device_handle_binder_verify_request_utf8(corvane_sdk* sdk, const char* user_name,
                                                         size_t user_name_length,
                                                         int32_t is_accept) {
  return verify_request(sdk, user_name, user_name_length, is_accept);
}

int32_t corvane_device_update_binder_alias(corvane_sdk* sdk, const uint16_t* user_name,
                                           size_t user_name_length, const uint16_t* alias,
                                           size_t alias_length) {
  return binder_alias(sdk, user_name, user_name_length, alias, alias_length);
}

int32_t corvane_device_update_binder_alias_utf8(corvane_sdk* sdk, const char* user_name,
                                                size_t user_name_length, const char* alias,
                                                size_t alias_length) {
  return binder_alias(sdk, user_name, user_name_length, alias, alias_length);
}

int32_t corvane_quorin_request(corvane_sdk* sdk, corvane_voice_id* voice_id, int32_t type,
                               const uint8_t* raw_data, size_t raw_data_length,
                               uint32_t char_data_len, const corvane_context* context) {
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    // Named locals fix the order that an argument list would leave open: the voice id is resolved
    // first, then the bytes, and the context last. With a bad voice id handle and a bad length
    // together, the handle is what gets reported.
    const Ref<VOICE_ID_CS> id = optional_object_of(voice_id);
    const ByteArrayRef bytes = bytes_in(raw_data, raw_data_length);
    // The cast checks no range, so judging the type is left to the operation. char_data_len is
    // also passed as given and is separate from the array's size; for the 18 bytes of "what's the
    // weather" session_test passes 18 as both.
    return s._quorin_request(id, static_cast<QZCA_CHAT_TYPE_CS>(type), bytes, char_data_len,
                             optional_object_of(context));
  });
}

int32_t corvane_quorin_request_cancel(corvane_sdk* sdk, const uint16_t* voice_id,
                                      size_t voice_id_length) {
  // Here the voice id is plain text, whereas corvane_quorin_request takes a handle that it fills.
  // A host gets the text for this call from that handle with corvane_voice_id_get.
  return with_text(sdk, &ClassDeviceSDK::_quorin_request_cancel, voice_id, voice_id_length);
}

int32_t corvane_quorin_request_cancel_utf8(corvane_sdk* sdk, const char* voice_id,
                                           size_t voice_id_length) {
  return with_text(sdk, &ClassDeviceSDK::_quorin_request_cancel, voice_id, voice_id_length);
}

int32_t corvane_quorin_request_cmd(corvane_sdk* sdk, corvane_voice_id* voice_id,
                                   const uint16_t* cmd, size_t cmd_length, const uint16_t* sub_cmd,
                                   size_t sub_cmd_length, const uint16_t* param,
                                   size_t param_length) {
  return request_cmd(sdk, voice_id, cmd, cmd_length, sub_cmd, sub_cmd_length, param, param_length);
}

int32_t corvane_quorin_request_cmd_utf8(corvane_sdk* sdk, corvane_voice_id* voice_id,
                                        const char* cmd, size_t cmd_length, const char* sub_cmd,
                                        size_t sub_cmd_length, const char* param,
                                        size_t param_length) {
  return request_cmd(sdk, voice_id, cmd, cmd_length, sub_cmd, sub_cmd_length, param, param_length);
}

int32_t corvane_quorin_report_state(corvane_sdk* sdk, const corvane_state* state) {
  return on_sdk(
      sdk, [&](ClassDeviceSDK& s) { return s._quorin_report_state(optional_object_of(state)); });
}

int32_t corvane_quorin_set_words_list(corvane_sdk* sdk, int32_t type,
                                      const corvane_string_list* words) {
  // Nothing here tests for an empty list; the CORVANE_MISSING_ARGUMENT that session_test sees for
  // one is the operation's answer passed through.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) {
    return s._quorin_set_words_list(static_cast<QZCA_WORDS_TYPE_CS>(type),
                                    optional_object_of(words));
  });
}

int32_t corvane_quorin_set_app_list(corvane_sdk* sdk, const corvane_string_list* words) {
  return on_sdk(
      sdk, [&](ClassDeviceSDK& s) { return s._quorin_set_app_list(optional_object_of(words)); });
}

int32_t corvane_quorin_set_device_availability(corvane_sdk* sdk, int32_t availability) {
  // The number goes on whole, unlike the flags of this interface, which are reduced to zero or
  // nonzero.
  return on_sdk(sdk,
                [&](ClassDeviceSDK& s) { return s._quorin_set_device_availability(availability); });
}

int32_t corvane_quorin_enable_v2a(corvane_sdk* sdk, int32_t enable) {
  // As with is_accept, every nonzero value switches on.
  return on_sdk(sdk, [&](ClassDeviceSDK& s) { return s._quorin_enable_V2A(enable != 0); });
}

int32_t corvane_quorin_decode(corvane_sdk* sdk, const uint16_t* key, size_t key_length,
                              const uint16_t* org_file, size_t org_file_length,
                              const uint16_t* dest_file, size_t dest_file_length) {
  return decode(sdk, &ClassDeviceSDK::_quorin_decode, key, key_length, org_file, org_file_length,
                dest_file, dest_file_length);
}

int32_t corvane_quorin_decode_utf8(corvane_sdk* sdk, const char* key, size_t key_length,
                                   const char* org_file, size_t org_file_length,
                                   const char* dest_file, size_t dest_file_length) {
  return decode(sdk, &ClassDeviceSDK::_quorin_decode, key, key_length, org_file, org_file_length,
                dest_file, dest_file_length);
}

int32_t corvane_quorin_decode_video(corvane_sdk* sdk, const uint16_t* key, size_t key_length,
                                    const uint16_t* org_file, size_t org_file_length,
                                    const uint16_t* dest_file, size_t dest_file_length) {
  // Only the member pointer differs from corvane_quorin_decode; the order key, source, destination
  // is the same for both.
  return decode(sdk, &ClassDeviceSDK::_quorin_decode_video, key, key_length, org_file,
                org_file_length, dest_file, dest_file_length);
}

int32_t corvane_quorin_decode_video_utf8(corvane_sdk* sdk, const char* key, size_t key_length,
                                         const char* org_file, size_t org_file_length,
                                         const char* dest_file, size_t dest_file_length) {
  return decode(sdk, &ClassDeviceSDK::_quorin_decode_video, key, key_length, org_file,
                org_file_length, dest_file, dest_file_length);
}

}  // extern "C"
