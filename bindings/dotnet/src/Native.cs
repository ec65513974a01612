// The C interface (corvane/c/corvane.h) as P/Invoke declarations, and nothing else: the
// library's one door into native code. Every function returns a result code (Native.Ok turns
// the C interface's own codes into exceptions); handles are SafeHandles (NativeHandles.cs),
// strings go in as UTF-16 with their length in code units (null is the absent string) and come
// out as string handles or, in callbacks, as lent UTF-16 pointers with their length. The
// library is "corvane": corvane.dll on Windows, libcorvane.so elsewhere.
using System;
using System.Runtime.InteropServices;

namespace Corvane {
  internal static partial class Native {
    internal const string Library = "corvane";

    // The event callbacks, user_data first; strings are lent for the call.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void NetStatusChangeFn(IntPtr user_data, int status);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void LoginCompleteFn(IntPtr user_data, int error_code);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void QuorinUploadDataFn(IntPtr user_data, IntPtr voice_id,
                                              UIntPtr voice_id_length, int result);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void LogoutCompleteFn(IntPtr user_data, int error_code);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void NicknameUpdateFn(IntPtr user_data, int error_code, IntPtr nickname,
                                            UIntPtr nickname_length);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void AvatarUpdateFn(IntPtr user_data, int error_code, IntPtr avatar_url,
                                          UIntPtr avatar_url_length);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void BinderListChangeFn(IntPtr user_data, int error_code, IntPtr binder_list);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void BinderVerifyFn(IntPtr user_data, IntPtr binder_info);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void QrCodeRefreshFn(IntPtr user_data, int error_code, IntPtr qr_code_path,
                                           UIntPtr qr_code_path_length, uint expire_time,
                                           uint expire_in);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void LogFn(IntPtr user_data, int level, IntPtr tag, UIntPtr tag_length,
                                 IntPtr filename, UIntPtr filename_length, int line,
                                 IntPtr funcname, UIntPtr funcname_length, IntPtr data,
                                 UIntPtr data_length);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate int RequestFn(IntPtr user_data, IntPtr voice_id, UIntPtr voice_id_length,
                                    int @event, IntPtr state_info, IntPtr extend_info,
                                    UIntPtr extend_info_length, uint extend_info_len);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate int NetDelayFn(IntPtr user_data, IntPtr voice_id, UIntPtr voice_id_length,
                                     ulong time);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void RequestCmdFn(IntPtr user_data, IntPtr voice_id, UIntPtr voice_id_length,
                                        int error_code, IntPtr json_data, UIntPtr json_data_length);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void ContainedFailureFn(IntPtr user_data, IntPtr @event, IntPtr message);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_c_version();
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern IntPtr corvane_result_text(int code);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern IntPtr corvane_result_name(int code);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_string_release(IntPtr @string);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_string_utf16(out IntPtr units, out UIntPtr length,
                                                    StringHandle @string);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_sdk_create(out SdkHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_sdk_release(IntPtr sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_init(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string sn, UIntPtr sn_length,
        [MarshalAs(UnmanagedType.LPWStr)] string license, UIntPtr license_length,
        [MarshalAs(UnmanagedType.LPWStr)] string appid, UIntPtr appid_length,
        [MarshalAs(UnmanagedType.LPWStr)] string localfolder, UIntPtr localfolder_length,
        int product_id, int key_version, int hardware_version, int run_mode);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_uninit(SdkHandle sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_start_service(SdkHandle sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_get_sdk_version(out StringHandle @out, SdkHandle sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_get_uin(out ulong @out, SdkHandle sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_refresh_qr_code(SdkHandle sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_update_device_nickname(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string nickname, UIntPtr nickname_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_update_device_avatar(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string jpg_file_path,
        UIntPtr jpg_file_path_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_get_device_profile(SdkHandle sdk,
                                                                 ProfileHandle profile);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_get_binder_list(SdkHandle sdk,
                                                              BinderListHandle binder_list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_get_all_unverify_bind_request(
        SdkHandle sdk, BinderListHandle binder_list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_erase_binder(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string binder_user_name,
        UIntPtr binder_user_name_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_erase_all_binders(SdkHandle sdk);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_handle_binder_verify_request(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string user_name, UIntPtr user_name_length,
        int is_accept);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_device_update_binder_alias(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string user_name, UIntPtr user_name_length,
        [MarshalAs(UnmanagedType.LPWStr)] string alias, UIntPtr alias_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_request(SdkHandle sdk, VoiceIdHandle voice_id,
                                                      int type, IntPtr raw_data,
                                                      UIntPtr raw_data_length, uint char_data_len,
                                                      ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_request_cancel(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string voice_id, UIntPtr voice_id_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_request_cmd(
        SdkHandle sdk, VoiceIdHandle voice_id, [MarshalAs(UnmanagedType.LPWStr)] string cmd,
        UIntPtr cmd_length, [MarshalAs(UnmanagedType.LPWStr)] string sub_cmd,
        UIntPtr sub_cmd_length, [MarshalAs(UnmanagedType.LPWStr)] string param,
        UIntPtr param_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_report_state(SdkHandle sdk, StateHandle state);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_set_words_list(SdkHandle sdk, int type,
                                                             StringListHandle words);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_set_app_list(SdkHandle sdk, StringListHandle words);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_set_device_availability(SdkHandle sdk,
                                                                      int availability);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_enable_v2a(SdkHandle sdk, int enable);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_decode(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string key, UIntPtr key_length,
        [MarshalAs(UnmanagedType.LPWStr)] string org_file, UIntPtr org_file_length,
        [MarshalAs(UnmanagedType.LPWStr)] string dest_file, UIntPtr dest_file_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_quorin_decode_video(
        SdkHandle sdk, [MarshalAs(UnmanagedType.LPWStr)] string key, UIntPtr key_length,
        [MarshalAs(UnmanagedType.LPWStr)] string org_file, UIntPtr org_file_length,
        [MarshalAs(UnmanagedType.LPWStr)] string dest_file, UIntPtr dest_file_length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_voice_id_create(out VoiceIdHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_voice_id_release(IntPtr voice_id);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_voice_id_get(out StringHandle @out, VoiceIdHandle voice_id);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_voice_id_set(VoiceIdHandle voice_id,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                    UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_create(out SkillHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_release(IntPtr skill);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_get_name(out StringHandle @out, SkillHandle skill);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_set_name(
        SkillHandle skill, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_get_id(out StringHandle @out, SkillHandle skill);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_set_id(SkillHandle skill,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                    UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_get_type(out int @out, SkillHandle skill);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_skill_set_type(SkillHandle skill, int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_create(out ContextHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_release(IntPtr context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_id(out StringHandle @out, ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_id(
        ContextHandle context, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_speak_timeout(out uint @out,
                                                                 ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_speak_timeout(ContextHandle context, uint value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_silent_timeout(out uint @out,
                                                                  ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_silent_timeout(ContextHandle context,
                                                                  uint value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_voice_request_begin(out int @out,
                                                                       ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_voice_request_begin(ContextHandle context,
                                                                       int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_voice_request_end(out int @out,
                                                                     ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_voice_request_end(ContextHandle context,
                                                                     int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_wakeup_profile(out int @out,
                                                                  ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_wakeup_profile(ContextHandle context, int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_wakeup_type(out int @out, ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_wakeup_type(ContextHandle context, int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_wakeup_word(out StringHandle @out,
                                                               ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_wakeup_word(
        ContextHandle context, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_request_param(out ulong @out,
                                                                 ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_request_param(ContextHandle context,
                                                                 ulong value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_local_tts_version(out int @out,
                                                                     ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_local_tts_version(ContextHandle context,
                                                                     int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_get_skill_info(out SkillHandle @out,
                                                              ContextHandle context);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_context_set_skill_info(ContextHandle context,
                                                              SkillHandle skill);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_create(out StateHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_release(IntPtr state);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_skill_info(StateHandle state, SkillHandle skill);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_play_state(StateHandle state, uint value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_availability(StateHandle state, uint value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_play_id(
        StateHandle state, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_play_content(
        StateHandle state, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_play_offset(StateHandle state, ulong value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_play_mode(StateHandle state, uint value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_resource_type(StateHandle state, uint value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_resource_name(
        StateHandle state, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_performer(
        StateHandle state, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_collection(
        StateHandle state, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_cover_url(
        StateHandle state, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_volume(StateHandle state, int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_state_set_brightness(StateHandle state, int value);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_release(IntPtr resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_get_format(out int @out, ResourceHandle resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_get_id(out StringHandle @out,
                                                       ResourceHandle resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_get_content(out StringHandle @out,
                                                            ResourceHandle resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_get_play_count(out int @out,
                                                               ResourceHandle resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_get_offset(out uint @out, ResourceHandle resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_get_extend_buffer(out StringHandle @out,
                                                                  ResourceHandle resource);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_res_group_release(IntPtr group);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_res_group_get_resources(out ResourceListHandle @out,
                                                               ResGroupHandle group);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_res_group_get_resources_size(out uint @out,
                                                                    ResGroupHandle group);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_release(IntPtr response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_skill_info(out SkillHandle @out,
                                                               ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_last_skill_info(out SkillHandle @out,
                                                                    ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_error_code(out int @out,
                                                               ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_voice_id(out StringHandle @out,
                                                             ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_context(out ContextHandle @out,
                                                            ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_request_text(out StringHandle @out,
                                                                 ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_response_type(out uint @out,
                                                                  ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_response_data(out StringHandle @out,
                                                                  ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_intent_info(out StringHandle @out,
                                                                ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_resource_groups_size(out uint @out,
                                                                         ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_resource_groups(out ResGroupListHandle @out,
                                                                    ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_has_more_playlist(out int @out,
                                                                      ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_has_history_playlist(out int @out,
                                                                         ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_is_recovery(out int @out,
                                                                ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_is_notify(out int @out,
                                                              ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_wakeup_flag(out uint @out,
                                                                ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_play_behavior(out int @out,
                                                                  ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_resource_list_type(out int @out,
                                                                       ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_rsp_text(out StringHandle @out,
                                                             ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_control_id(out uint @out,
                                                               ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_control_value(out StringHandle @out,
                                                                  ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_response_get_has_more_playlist_up(out int @out,
                                                                         ResponseHandle response);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_release(IntPtr binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_get_user_name(out StringHandle @out,
                                                            BinderHandle binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_get_nick_name(out StringHandle @out,
                                                            BinderHandle binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_get_gender(out int @out, BinderHandle binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_get_head_url(out StringHandle @out,
                                                           BinderHandle binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_get_type(out int @out, BinderHandle binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_get_remark(out StringHandle @out,
                                                         BinderHandle binder);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_create(out ProfileHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_release(IntPtr profile);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_get_default_device_name(out StringHandle @out,
                                                                       ProfileHandle profile);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_set_default_device_name(
        ProfileHandle profile, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_get_default_head_url(out StringHandle @out,
                                                                    ProfileHandle profile);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_set_default_head_url(
        ProfileHandle profile, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_get_device_name(out StringHandle @out,
                                                               ProfileHandle profile);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_set_device_name(
        ProfileHandle profile, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_get_head_url(out StringHandle @out,
                                                            ProfileHandle profile);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_profile_set_head_url(
        ProfileHandle profile, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_list_create(out BinderListHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_list_release(IntPtr list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_list_count(out int @out, BinderListHandle list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_binder_list_item(out BinderHandle @out,
                                                        BinderListHandle list, int index);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_string_list_create(out StringListHandle @out);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_string_list_release(IntPtr list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_string_list_add(
        StringListHandle list, [MarshalAs(UnmanagedType.LPWStr)] string value, UIntPtr length);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_list_release(IntPtr list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_list_count(out int @out, ResourceListHandle list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_resource_list_item(out ResourceHandle @out,
                                                          ResourceListHandle list, int index);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_res_group_list_release(IntPtr list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_res_group_list_count(out int @out, ResGroupListHandle list);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_res_group_list_item(out ResGroupHandle @out,
                                                           ResGroupListHandle list, int index);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_net_status_change(out IntPtr subscription,
                                                                   NetStatusChangeFn fn,
                                                                   IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_login_complete(out IntPtr subscription,
                                                                LoginCompleteFn fn,
                                                                IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_quorin_upload_data(out IntPtr subscription,
                                                                    QuorinUploadDataFn fn,
                                                                    IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_logout_complete(out IntPtr subscription,
                                                                 LogoutCompleteFn fn,
                                                                 IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_nickname_update(out IntPtr subscription,
                                                                 NicknameUpdateFn fn,
                                                                 IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_avatar_update(out IntPtr subscription,
                                                               AvatarUpdateFn fn, IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_binder_list_change(out IntPtr subscription,
                                                                    BinderListChangeFn fn,
                                                                    IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_binder_verify(out IntPtr subscription,
                                                               BinderVerifyFn fn, IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_qr_code_refresh(out IntPtr subscription,
                                                                 QrCodeRefreshFn fn,
                                                                 IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_log(out IntPtr subscription, LogFn fn,
                                                     IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_request(out IntPtr subscription, RequestFn fn,
                                                         IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_net_delay(out IntPtr subscription, NetDelayFn fn,
                                                           IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_subscribe_request_cmd(out IntPtr subscription,
                                                             RequestCmdFn fn, IntPtr user_data);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    internal static extern int corvane_set_contained_failure_observer(ContainedFailureFn fn,
                                                                      IntPtr user_data);
  }
}
