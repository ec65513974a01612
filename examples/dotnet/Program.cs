// A .NET host of corvane: it starts the device on the stand-in vendor library, waits for the
// login, sends a text request in non-ASCII text and checks that the service heard it
// unchanged, and releases the device. Build it against Corvane.dll and run it where the
// native library can be found (README.md, "Using corvane from .NET"):
//
//   mcs -langversion:7.2 -r:Corvane.dll -out:corvane-dotnet-example.exe Program.cs
//   LD_LIBRARY_PATH=build/dev mono corvane-dotnet-example.exe
using System;
using System.IO;
using System.Text;
using System.Threading;
using Corvane;

public static class Program {
  public static int Main() {
    var changed = new object();
    int? login = null;    // set by the handlers under `changed`
    string heard = null;  // the request's text as the conversation service understood it

    // Waits at most 10 s until `ready` holds; handlers pulse `changed` when they set a value.
    Func<Func<bool>, bool> waitFor = ready => {
      DateTime end = DateTime.UtcNow.AddSeconds(10);
      lock (changed) {
        while (!ready() && DateTime.UtcNow < end)
          Monitor.Wait(changed, TimeSpan.FromMilliseconds(100));
        return ready();
      }
    };

    // Handlers run on the vendor library's threads, and may run on the calling thread during a
    // call: never hold `changed` while calling the library. An exception a handler lets escape
    // is contained and reported here.
    ContainedFailures.SetObserver(
        failure => Console.Error.WriteLine("contained: " + failure.Event + ": " + failure.Message));
    using (ClassDeviceSDK.subscribe_callBackOnLoginComplete(error_code => {
      lock (changed) {
        login = error_code;
        Monitor.PulseAll(changed);
      }
    })) using (ClassDeviceSDK.subscribe_callBackOnRequest((voice_id, @event, response, extend_info,
                                                           extend_info_len) => {
      if (@event == QZCA_EVENT_CS.qzca_event_on_recognize) {
        lock (changed) {
          heard = response.Getrequest_text();
          Monitor.PulseAll(changed);
        }
      }
      return true;  // true: the request goes on
    })) using (var sdk = new ClassDeviceSDK()) {
      int result = sdk._device_init("SN-0001", "my-license", "my.app", Path.GetTempPath(),
                                    /*product_id=*/1, /*key_version=*/1, /*hardware_version=*/1,
                                    /*run_mode=*/0);
      bool loggedIn = result == Result.Ok && waitFor(() => login.HasValue) && login == 0;
      Console.WriteLine("_device_init: " + Result.Text(result) +
                        "; login: " + (login.HasValue ? login.ToString() : "none") +
                        "; vendor library " + sdk._device_get_sdk_version());

      // Results explain themselves: here an absent list gives the library's own 5005.
      Console.WriteLine("_device_get_binder_list(null): " +
                        Result.Text(sdk._device_get_binder_list(null)));

      // A text request is its UTF-8 bytes; the service's answer carries the text it understood.
      const string text = "Gr\u00FC\u00DF dich! \u4F60\u597D \U0001F3A7";
      bool cameBack = false;
      if (loggedIn && sdk._quorin_start_service() == Result.Ok) {
        var id = new VOICE_ID_CS();
        byte[] bytes = Encoding.UTF8.GetBytes(text);
        int sent = sdk._quorin_request(id, QZCA_CHAT_TYPE_CS.qzca_chat_via_text, bytes,
                                       (uint)bytes.Length, new QZCA_PARAM_CONTEXT_CS());
        Console.WriteLine("_quorin_request: " + Result.Text(sent) + ", id " + id.Get());
        cameBack = sent == Result.Ok && waitFor(() => heard != null) && heard == text;
        Console.WriteLine("sent \"" + text + "\", heard \"" + heard + "\"");
      }

      // Once _device_uninit has returned no handler runs; the subscriptions end after it.
      Console.WriteLine("_device_uninit: " + Result.Text(sdk._device_uninit()));
      return loggedIn && cameBack ? 0 : 1;
    }
  }
}
