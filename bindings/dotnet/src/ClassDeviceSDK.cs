// ClassDeviceSDK: the one class through which a .NET host drives the vendor library, over
// corvane's C interface. Every instance is a handle on the same process-wide state (the
// one-time network start-up and the thirteen static events, Events.cs); the native handle it
// owns is released by Dispose or, failing that, by its finalizer.
//
// Operations run on the caller's thread and return the same result codes as the C++ interface
// (Result.cs names and explains them): 5005 when a required argument is null. Each converts
// its host arguments into native records for the one call and, where the operation fills a
// record or list of the host's (a request id, the profile, a binder list), copies the outcome
// back into it before it returns. A failure the C++ interface throws is thrown here as its
// .NET kind (Interop.cs): a request length beyond its bytes is an ArgumentOutOfRangeException
// and nothing is sent.
//
// Threads: handlers run on the vendor library's threads, several at once, and also on the
// calling thread while an operation runs when the vendor library calls back at once (the log
// lines of _device_init do), so never hold a lock across an operation that one of your
// handlers takes too. A handler may call any operation except _device_uninit (the stand-in
// refuses it on its callback threads with 5008). Once _device_uninit has returned, no handler
// runs for that session.
using System;
using System.Collections.Generic;

namespace Corvane {
  public sealed partial class ClassDeviceSDK : IDisposable {
    private readonly SdkHandle sdk_;

    // The first construction in the process starts Windows Sockets, once. Throws
    // DllNotFoundException when the native library cannot be loaded, and
    // InvalidOperationException when it is of an incompatible version.
    public ClassDeviceSDK() {
      Native.RequireCompatibleLibrary();
      Native.Ok(Native.corvane_sdk_create(out sdk_));
    }

    // Releases this instance's native handle; the events and the device are not affected.
    // Operations on a disposed instance throw ObjectDisposedException.
    public void Dispose() {
      sdk_.Dispose();
    }

    // Device start-up and release, service start.
    public int _device_init(string sn, string license, string appid, string localfolder,
                            int product_id, int key_version, int hardware_version, int run_mode) {
      return Native.Result(Native.corvane_device_init(
          sdk_, sn, Native.Length(sn), license, Native.Length(license), appid, Native.Length(appid),
          localfolder, Native.Length(localfolder), product_id, key_version, hardware_version,
          run_mode));
    }
    public int _device_uninit() => Native.Result(Native.corvane_device_uninit(sdk_));
    public int _quorin_start_service() => Native.Result(Native.corvane_quorin_start_service(sdk_));

    // Identity and profile.
    public string _device_get_sdk_version() {
      StringHandle version;
      Native.Ok(Native.corvane_device_get_sdk_version(out version, sdk_));
      return Native.Take(version);
    }
    public ulong _device_get_uin() {
      ulong uin;
      Native.Ok(Native.corvane_device_get_uin(out uin, sdk_));
      return uin;
    }
    public int _device_refresh_qr_code() =>
        Native.Result(Native.corvane_device_refresh_qr_code(sdk_));
    public int _device_update_device_nickname(string nickname) {
      return Native.Result(
          Native.corvane_device_update_device_nickname(sdk_, nickname, Native.Length(nickname)));
    }
    public int _device_update_device_avatar(string jpg_file_path) {
      return Native.Result(Native.corvane_device_update_device_avatar(
          sdk_, jpg_file_path, Native.Length(jpg_file_path)));
    }
    public int _device_get_device_profile(QZ_DEVICE_PROFILE_CS profile) {
      using (ProfileHandle native = NativeRecords.Profile(profile)) {
        int result = Native.Result(Native.corvane_device_get_device_profile(sdk_, native));
        NativeRecords.CopyBack(native, profile);
        return result;
      }
    }

    // Binders. The list operations replace what `binderList` holds with what they delivered.
    public int _device_get_binder_list(List<QZ_BINDER_INFO_CS> binderList) {
      return FillBinders(binderList, Native.corvane_device_get_binder_list);
    }
    public int _device_get_all_unverify_bind_request(List<QZ_BINDER_INFO_CS> binderList) {
      return FillBinders(binderList, Native.corvane_device_get_all_unverify_bind_request);
    }
    public int _device_erase_binder(string binder_user_name) {
      return Native.Result(Native.corvane_device_erase_binder(sdk_, binder_user_name,
                                                              Native.Length(binder_user_name)));
    }
    public int _device_erase_all_binders() =>
        Native.Result(Native.corvane_device_erase_all_binders(sdk_));
    public int _device_handle_binder_verify_request(string user_name, bool is_accept) {
      return Native.Result(Native.corvane_device_handle_binder_verify_request(
          sdk_, user_name, Native.Length(user_name), NativeRecords.Flag(is_accept)));
    }
    public int _device_update_binder_alias(string user_name, string alias) {
      return Native.Result(Native.corvane_device_update_binder_alias(
          sdk_, user_name, Native.Length(user_name), alias, Native.Length(alias)));
    }

    // Conversation.
    public int _quorin_request(VOICE_ID_CS voice_id, QZCA_CHAT_TYPE_CS type, byte[] raw_data,
                               uint char_data_len, QZCA_PARAM_CONTEXT_CS context) {
      using (VoiceIdHandle id = NativeRecords.VoiceId(voice_id)) {
        ContextHandle native_context = NativeRecords.Context(context);
        int result;
        using (native_context) {
          result = Native.Result(Native.WithBytes(
              raw_data, (bytes, length) => Native.corvane_quorin_request(
                            sdk_, id, (int)type, bytes, length, char_data_len, native_context)));
        }
        NativeRecords.CopyBack(id, voice_id);
        return result;
      }
    }
    public int _quorin_request_cancel(string voice_id) {
      return Native.Result(
          Native.corvane_quorin_request_cancel(sdk_, voice_id, Native.Length(voice_id)));
    }
    public int _quorin_request_cmd(VOICE_ID_CS voice_id, string cmd, string sub_cmd, string param) {
      using (VoiceIdHandle id = NativeRecords.VoiceId(voice_id)) {
        int result = Native.Result(
            Native.corvane_quorin_request_cmd(sdk_, id, cmd, Native.Length(cmd), sub_cmd,
                                              Native.Length(sub_cmd), param, Native.Length(param)));
        NativeRecords.CopyBack(id, voice_id);
        return result;
      }
    }
    public int _quorin_report_state(QZCA_PARAM_STATE_CS state) {
      using (StateHandle native = NativeRecords.State(state)) return Native.Result(
          Native.corvane_quorin_report_state(sdk_, native));
    }
    public int _quorin_set_words_list(QZCA_WORDS_TYPE_CS type, List<string> words) {
      using (StringListHandle native = NativeRecords.Strings(words)) return Native.Result(
          Native.corvane_quorin_set_words_list(sdk_, (int)type, native));
    }
    public int _quorin_set_app_list(List<string> words) {
      using (StringListHandle native = NativeRecords.Strings(words)) return Native.Result(
          Native.corvane_quorin_set_app_list(sdk_, native));
    }
    public int _quorin_set_device_availability(int availability) {
      return Native.Result(Native.corvane_quorin_set_device_availability(sdk_, availability));
    }
    public int _quorin_enable_V2A(bool enable) {
      return Native.Result(Native.corvane_quorin_enable_v2a(sdk_, NativeRecords.Flag(enable)));
    }

    // Protected media: 1 when the whole file was decoded and written, 0 on failure.
    public int _quorin_decode(string key, string orgFile, string destFile) {
      return Native.Result(Native.corvane_quorin_decode(sdk_, key, Native.Length(key), orgFile,
                                                        Native.Length(orgFile), destFile,
                                                        Native.Length(destFile)));
    }
    public int _quorin_decode_video(string key, string orgFile, string destFile) {
      return Native.Result(Native.corvane_quorin_decode_video(sdk_, key, Native.Length(key),
                                                              orgFile, Native.Length(orgFile),
                                                              destFile, Native.Length(destFile)));
    }

    private delegate int BinderListOperation(SdkHandle sdk, BinderListHandle list);
    private int FillBinders(List<QZ_BINDER_INFO_CS> binderList, BinderListOperation operation) {
      var native = new BinderListHandle();  // stays invalid, the absent list, for null
      if (binderList != null)
        Native.Ok(Native.corvane_binder_list_create(out native));
      using (native) {
        int result = Native.Result(operation(sdk_, native));
        if (binderList != null) {
          binderList.Clear();
          binderList.AddRange(NativeRecords.Binders(native));
        }
        return result;
      }
    }
  }
}
