// The thirteen events of ClassDeviceSDK as C# events, and what raises them.
//
// Each event keeps its handlers as one immutable multicast delegate. Adding and removing (+=
// and -=, or a Subscription) build a new delegate under one class-wide lock; a raise reads the
// event's delegate once, takes no lock, and calls its handlers in order on the thread the
// vendor library called from, so a handler may call back into the library or add and remove
// handlers. A handler removed during a raise still runs, once, for the raise under way; one
// added during a raise runs from the next. Handlers are equal as .NET delegates are (the same
// method on the same target); -= takes away the last occurrence.
//
// Native code never holds a C# handler. The first handler added to an event subscribes one
// static entry point of this class to the native event, for the rest of the process; that
// entry point converts the native values into host values (strings copied, records built
// whole), raises the C# event and contains any exception (ContainedFailures.cs), so nothing
// unwinds into native code. The delegates handed to native code are static fields here, never
// collected; the host's handlers are held by the event for as long as they are subscribed, so
// no garbage collection can leave a callback without its delegate.
using System;
using System.Collections.Generic;
using System.Threading;

namespace Corvane {
  public delegate void CallBackOnNetStatusChange(int status);
  public delegate void CallBackOnLoginComplete(int error_code);
  public delegate void CallBackOnQuorinUploadData(string voice_id, int result);
  public delegate void CallBackOnLogOutComplete(int error_code);
  public delegate void CallBackOnNicknameUpdate(int error_code, string nickname);
  public delegate void CallBackOnAvatarUpdate(int error_code, string avatar_url);
  public delegate void CallBackOnBinderListChange(int error_code,
                                                  List<QZ_BINDER_INFO_CS> binderList);
  public delegate void CallBackOnBinderVerify(QZ_BINDER_INFO_CS binderInfo);
  public delegate void CallBackOnQrCodeRefresh(int error_code, string qr_code_path,
                                               uint expire_time, uint expire_in);
  public delegate void CallBackOnLog(int level, string tag, string filename, int line,
                                     string funcname, string data);
  public delegate bool CallBackOnRequest(string voice_id, QZCA_EVENT_CS @event,
                                         QZCA_PARAM_RESPONSE_CS state_info, string extend_info,
                                         uint extend_info_len);
  public delegate bool CallBackOnNetDelay(string voice_id, ulong time);
  public delegate void CallBackOnRequestCMD(string voice_id, int error_code, string json_data);

  // A subscription: removes exactly the handler that its subscribe_ call added when it is
  // disposed; a second Dispose does nothing. Ending one follows the event's rules: a handler
  // removed while a raise is under way still runs, once, for that raise. A subscription that is
  // dropped without Dispose leaves its handler subscribed, as += does.
  public sealed class Subscription : IDisposable {
    private Action end_;

    internal Subscription(Action end) {
      end_ = end;
    }

    public void Dispose() {
      Interlocked.Exchange(ref end_, null)?.Invoke();
    }
  }

  // One event's handlers, and whether its entry point has been handed to native code yet.
  internal sealed class EventSlot<T>
      where T : class {
    // The one lock of all thirteen events.
    private static readonly object lock_ = EventSlots.Lock;
    private readonly string name_;
    private readonly Func<int> subscribe_;
    private T handlers_;
    private bool subscribed_;

    // `subscribe` hands the event's entry point to native code and gives the result code.
    internal EventSlot(string name, Func<int> subscribe) {
      name_ = name;
      subscribe_ = subscribe;
    }

    // Raises the event for native code: `raise` converts the native values and calls the
    // handlers it is given, unless there are none. An exception ends the raise and is
    // contained here.
    internal void Raise(Action<T> raise) {
      try {
        T handlers = Volatile.Read(ref handlers_);
        if (handlers != null)
          raise(handlers);
      } catch (Exception failure) {
        ContainedFailures.Report(name_, failure);
      }
    }

    // The same for an event that answers: the last handler's answer as 1 or 0, and 0 (false)
    // when there are no handlers or one failed.
    internal int Answer(Func<T, bool> raise) {
      try {
        T handlers = Volatile.Read(ref handlers_);
        return handlers != null && raise(handlers) ? 1 : 0;
      } catch (Exception failure) {
        ContainedFailures.Report(name_, failure);
        return 0;
      }
    }

    internal void Add(T handler) {
      if (handler == null)
        return;
      lock (lock_) {
        if (!subscribed_) {
          Native.Ok(subscribe_());
          subscribed_ = true;
        }
        Volatile.Write(ref handlers_, (T)(object)Delegate.Combine((Delegate)(object)handlers_,
                                                                  (Delegate)(object)handler));
      }
    }

    // Adds a delegate of its own that calls `handler`, so that disposing the subscription
    // removes that one and never an equal handler added by other means.
    internal Subscription Subscribe(T handler) {
      if (handler == null)
        return new Subscription(null);
      var added =
          (T)(object)Delegate.CreateDelegate(typeof(T), handler, typeof(T).GetMethod("Invoke"));
      Add(added);
      return new Subscription(() => Remove(added));
    }

    internal void Remove(T handler) {
      if (handler == null)
        return;
      lock (lock_) {
        Volatile.Write(ref handlers_, (T)(object)Delegate.Remove((Delegate)(object)handlers_,
                                                                 (Delegate)(object)handler));
      }
    }
  }

  internal static class EventSlots { internal static readonly object Lock = new object(); }

  // The events, each with a subscribe_ beside its add and remove: it adds the handler and gives
  // the Subscription that removes it again.
  public sealed partial class ClassDeviceSDK {
    public static event CallBackOnNetStatusChange callBackOnNetStatusChange {
      add => on_net_status_change_.Add(value);
      remove => on_net_status_change_.Remove(value);
    }
    public static Subscription subscribe_callBackOnNetStatusChange(
        CallBackOnNetStatusChange handler) => on_net_status_change_.Subscribe(handler);
    public static event CallBackOnLoginComplete callBackOnLoginComplete {
      add => on_login_complete_.Add(value);
      remove => on_login_complete_.Remove(value);
    }
    public static Subscription subscribe_callBackOnLoginComplete(CallBackOnLoginComplete handler) =>
        on_login_complete_.Subscribe(handler);
    public static event CallBackOnQuorinUploadData callBackOnQuorinUploadData {
      add => on_quorin_upload_data_.Add(value);
      remove => on_quorin_upload_data_.Remove(value);
    }
    public static Subscription subscribe_callBackOnQuorinUploadData(
        CallBackOnQuorinUploadData handler) => on_quorin_upload_data_.Subscribe(handler);
    public static event CallBackOnLogOutComplete callBackOnLogOutComplete {
      add => on_logout_complete_.Add(value);
      remove => on_logout_complete_.Remove(value);
    }
    public static Subscription subscribe_callBackOnLogOutComplete(
        CallBackOnLogOutComplete handler) => on_logout_complete_.Subscribe(handler);
    public static event CallBackOnNicknameUpdate callBackOnNicknameUpdate {
      add => on_nickname_update_.Add(value);
      remove => on_nickname_update_.Remove(value);
    }
    public static Subscription subscribe_callBackOnNicknameUpdate(
        CallBackOnNicknameUpdate handler) => on_nickname_update_.Subscribe(handler);
    public static event CallBackOnAvatarUpdate callBackOnAvatarUpdate {
      add => on_avatar_update_.Add(value);
      remove => on_avatar_update_.Remove(value);
    }
    public static Subscription subscribe_callBackOnAvatarUpdate(CallBackOnAvatarUpdate handler) =>
        on_avatar_update_.Subscribe(handler);
    public static event CallBackOnBinderListChange callBackOnBinderListChange {
      add => on_binder_list_change_.Add(value);
      remove => on_binder_list_change_.Remove(value);
    }
    public static Subscription subscribe_callBackOnBinderListChange(
        CallBackOnBinderListChange handler) => on_binder_list_change_.Subscribe(handler);
    public static event CallBackOnBinderVerify callBackOnBinderVerify {
      add => on_binder_verify_.Add(value);
      remove => on_binder_verify_.Remove(value);
    }
    public static Subscription subscribe_callBackOnBinderVerify(CallBackOnBinderVerify handler) =>
        on_binder_verify_.Subscribe(handler);
    public static event CallBackOnQrCodeRefresh callBackOnQrCodeRefresh {
      add => on_qr_code_refresh_.Add(value);
      remove => on_qr_code_refresh_.Remove(value);
    }
    public static Subscription subscribe_callBackOnQrCodeRefresh(CallBackOnQrCodeRefresh handler) =>
        on_qr_code_refresh_.Subscribe(handler);
    public static event CallBackOnLog callBackOnLog {
      add => on_log_.Add(value);
      remove => on_log_.Remove(value);
    }
    public static Subscription subscribe_callBackOnLog(CallBackOnLog handler) =>
        on_log_.Subscribe(handler);
    public static event CallBackOnRequest callBackOnRequest {
      add => on_request_.Add(value);
      remove => on_request_.Remove(value);
    }
    public static Subscription subscribe_callBackOnRequest(CallBackOnRequest handler) =>
        on_request_.Subscribe(handler);
    public static event CallBackOnNetDelay callBackOnNetDelay {
      add => on_net_delay_.Add(value);
      remove => on_net_delay_.Remove(value);
    }
    public static Subscription subscribe_callBackOnNetDelay(CallBackOnNetDelay handler) =>
        on_net_delay_.Subscribe(handler);
    public static event CallBackOnRequestCMD callBackOnRequestCMD {
      add => on_request_cmd_.Add(value);
      remove => on_request_cmd_.Remove(value);
    }
    public static Subscription subscribe_callBackOnRequestCMD(CallBackOnRequestCMD handler) =>
        on_request_cmd_.Subscribe(handler);

    // Each event's entry point, and its slot, which hands that entry point to native code when
    // its first handler is added. The subscription is never ended: the entry point serves the
    // event for the rest of the process.
    private delegate int SubscribeFn<F>(out IntPtr subscription, F entry, IntPtr user_data);
    private static int Subscribe<F>(SubscribeFn<F> subscribe, F entry) {
      IntPtr subscription;
      return subscribe(out subscription, entry, IntPtr.Zero);
    }

    private static readonly Native.NetStatusChangeFn net_status_change_entry_ = OnNetStatusChange;
    private static readonly EventSlot<CallBackOnNetStatusChange> on_net_status_change_ =
        new EventSlot<CallBackOnNetStatusChange>(
            "callBackOnNetStatusChange",
            () => Subscribe(Native.corvane_subscribe_net_status_change, net_status_change_entry_));
    private static readonly Native.LoginCompleteFn login_complete_entry_ = OnLoginComplete;
    private static readonly EventSlot<CallBackOnLoginComplete> on_login_complete_ =
        new EventSlot<CallBackOnLoginComplete>(
            "callBackOnLoginComplete",
            () => Subscribe(Native.corvane_subscribe_login_complete, login_complete_entry_));
    private static readonly Native.QuorinUploadDataFn quorin_upload_data_entry_ =
        OnQuorinUploadData;
    private static readonly EventSlot<CallBackOnQuorinUploadData> on_quorin_upload_data_ =
        new EventSlot<CallBackOnQuorinUploadData>(
            "callBackOnQuorinUploadData",
            () =>
                Subscribe(Native.corvane_subscribe_quorin_upload_data, quorin_upload_data_entry_));
    private static readonly Native.LogoutCompleteFn logout_complete_entry_ = OnLogOutComplete;
    private static readonly EventSlot<CallBackOnLogOutComplete> on_logout_complete_ =
        new EventSlot<CallBackOnLogOutComplete>(
            "callBackOnLogOutComplete",
            () => Subscribe(Native.corvane_subscribe_logout_complete, logout_complete_entry_));
    private static readonly Native.NicknameUpdateFn nickname_update_entry_ = OnNicknameUpdate;
    private static readonly EventSlot<CallBackOnNicknameUpdate> on_nickname_update_ =
        new EventSlot<CallBackOnNicknameUpdate>(
            "callBackOnNicknameUpdate",
            () => Subscribe(Native.corvane_subscribe_nickname_update, nickname_update_entry_));
    private static readonly Native.AvatarUpdateFn avatar_update_entry_ = OnAvatarUpdate;
    private static readonly EventSlot<CallBackOnAvatarUpdate> on_avatar_update_ =
        new EventSlot<CallBackOnAvatarUpdate>(
            "callBackOnAvatarUpdate",
            () => Subscribe(Native.corvane_subscribe_avatar_update, avatar_update_entry_));
    private static readonly Native.BinderListChangeFn binder_list_change_entry_ =
        OnBinderListChange;
    private static readonly EventSlot<CallBackOnBinderListChange> on_binder_list_change_ =
        new EventSlot<CallBackOnBinderListChange>(
            "callBackOnBinderListChange",
            () =>
                Subscribe(Native.corvane_subscribe_binder_list_change, binder_list_change_entry_));
    private static readonly Native.BinderVerifyFn binder_verify_entry_ = OnBinderVerify;
    private static readonly EventSlot<CallBackOnBinderVerify> on_binder_verify_ =
        new EventSlot<CallBackOnBinderVerify>(
            "callBackOnBinderVerify",
            () => Subscribe(Native.corvane_subscribe_binder_verify, binder_verify_entry_));
    private static readonly Native.QrCodeRefreshFn qr_code_refresh_entry_ = OnQrCodeRefresh;
    private static readonly EventSlot<CallBackOnQrCodeRefresh> on_qr_code_refresh_ =
        new EventSlot<CallBackOnQrCodeRefresh>(
            "callBackOnQrCodeRefresh",
            () => Subscribe(Native.corvane_subscribe_qr_code_refresh, qr_code_refresh_entry_));
    private static readonly Native.LogFn log_entry_ = OnLog;
    private static readonly EventSlot<CallBackOnLog> on_log_ = new EventSlot<CallBackOnLog>(
        "callBackOnLog", () => Subscribe(Native.corvane_subscribe_log, log_entry_));
    private static readonly Native.RequestFn request_entry_ = OnRequest;
    private static readonly EventSlot<CallBackOnRequest> on_request_ =
        new EventSlot<CallBackOnRequest>(
            "callBackOnRequest", () => Subscribe(Native.corvane_subscribe_request, request_entry_));
    private static readonly Native.NetDelayFn net_delay_entry_ = OnNetDelay;
    private static readonly EventSlot<CallBackOnNetDelay> on_net_delay_ =
        new EventSlot<CallBackOnNetDelay>(
            "callBackOnNetDelay",
            () => Subscribe(Native.corvane_subscribe_net_delay, net_delay_entry_));
    private static readonly Native.RequestCmdFn request_cmd_entry_ = OnRequestCMD;
    private static readonly EventSlot<CallBackOnRequestCMD> on_request_cmd_ =
        new EventSlot<CallBackOnRequestCMD>(
            "callBackOnRequestCMD",
            () => Subscribe(Native.corvane_subscribe_request_cmd, request_cmd_entry_));

    private static void OnNetStatusChange(IntPtr user_data, int status) {
      on_net_status_change_.Raise(handlers => handlers(status));
    }

    private static void OnLoginComplete(IntPtr user_data, int error_code) {
      on_login_complete_.Raise(handlers => handlers(error_code));
    }

    private static void OnQuorinUploadData(IntPtr user_data, IntPtr voice_id,
                                           UIntPtr voice_id_length, int result) {
      on_quorin_upload_data_.Raise(handlers =>
                                       handlers(Native.Lent(voice_id, voice_id_length), result));
    }

    private static void OnLogOutComplete(IntPtr user_data, int error_code) {
      on_logout_complete_.Raise(handlers => handlers(error_code));
    }

    private static void OnNicknameUpdate(IntPtr user_data, int error_code, IntPtr nickname,
                                         UIntPtr nickname_length) {
      on_nickname_update_.Raise(handlers =>
                                    handlers(error_code, Native.Lent(nickname, nickname_length)));
    }

    private static void OnAvatarUpdate(IntPtr user_data, int error_code, IntPtr avatar_url,
                                       UIntPtr avatar_url_length) {
      on_avatar_update_.Raise(handlers =>
                                  handlers(error_code, Native.Lent(avatar_url, avatar_url_length)));
    }

    private static void OnBinderListChange(IntPtr user_data, int error_code, IntPtr binder_list) {
      on_binder_list_change_.Raise(handlers => {
        using (var lent = new BinderListHandle(binder_list))
            handlers(error_code, NativeRecords.Binders(lent));
      });
    }

    private static void OnBinderVerify(IntPtr user_data, IntPtr binder_info) {
      on_binder_verify_.Raise(handlers => {
        using (var lent = new BinderHandle(binder_info)) handlers(NativeRecords.Binder(lent));
      });
    }

    private static void OnQrCodeRefresh(IntPtr user_data, int error_code, IntPtr qr_code_path,
                                        UIntPtr qr_code_path_length, uint expire_time,
                                        uint expire_in) {
      on_qr_code_refresh_.Raise(handlers => handlers(error_code,
                                                     Native.Lent(qr_code_path, qr_code_path_length),
                                                     expire_time, expire_in));
    }

    private static void OnLog(IntPtr user_data, int level, IntPtr tag, UIntPtr tag_length,
                              IntPtr filename, UIntPtr filename_length, int line, IntPtr funcname,
                              UIntPtr funcname_length, IntPtr data, UIntPtr data_length) {
      on_log_.Raise(handlers => handlers(level, Native.Lent(tag, tag_length),
                                         Native.Lent(filename, filename_length), line,
                                         Native.Lent(funcname, funcname_length),
                                         Native.Lent(data, data_length)));
    }

    private static int OnRequest(IntPtr user_data, IntPtr voice_id, UIntPtr voice_id_length,
                                 int @event, IntPtr state_info, IntPtr extend_info,
                                 UIntPtr extend_info_length, uint extend_info_len) {
      return on_request_.Answer(handlers => {
        QZCA_PARAM_RESPONSE_CS response;
        using (var lent = new ResponseHandle(state_info)) response = NativeRecords.Response(lent);
        return handlers(Native.Lent(voice_id, voice_id_length), (QZCA_EVENT_CS) @event, response,
                        Native.Lent(extend_info, extend_info_length), extend_info_len);
      });
    }

    private static int OnNetDelay(IntPtr user_data, IntPtr voice_id, UIntPtr voice_id_length,
                                  ulong time) {
      return on_net_delay_.Answer(handlers =>
                                      handlers(Native.Lent(voice_id, voice_id_length), time));
    }

    private static void OnRequestCMD(IntPtr user_data, IntPtr voice_id, UIntPtr voice_id_length,
                                     int error_code, IntPtr json_data, UIntPtr json_data_length) {
      on_request_cmd_.Raise(handlers => handlers(Native.Lent(voice_id, voice_id_length), error_code,
                                                 Native.Lent(json_data, json_data_length)));
    }
  }
}
