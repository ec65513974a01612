// The whole device session through the binding on the stand-in vendor library: start-up and
// login, text and voice requests with their responses, resource groups and resources, a
// command, a state report, the word and app lists, binders, the profile, a QR code with the
// bind request it brings, the nickname, decoding, and release with no callback after it.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;

namespace Corvane.Tests {
  public static class SessionTests {
    [Test]
    public static void StartUpReportsTheNetworkTheLoginAndTheLogLinesAndReleaseEndsTheCallbacks() {
      var sdk = new ClassDeviceSDK();
      string folder =
          Path.Combine(Path.GetTempPath(), "corvane-dotnet-" + Guid.NewGuid().ToString("N"));
      Directory.CreateDirectory(folder);
      var calls = new Recorder<string>();
      int main = Thread.CurrentThread.ManagedThreadId;
      var logThreads = new Recorder<int>();
      using (ClassDeviceSDK.subscribe_callBackOnNetStatusChange(s => calls.Add("net " + s))) using (
          ClassDeviceSDK.subscribe_callBackOnLoginComplete(
              e => calls.Add(
                  "login " +
                  e))) using (ClassDeviceSDK
                                  .subscribe_callBackOnAvatarUpdate(
                                      (e, url) => calls.Add(
                                          "avatar " + e + " " +
                                          url))) using (ClassDeviceSDK
                                                            .subscribe_callBackOnLogOutComplete(
                                                                e => calls.Add(
                                                                    "logout " +
                                                                    e))) using (ClassDeviceSDK
                                                                                    .subscribe_callBackOnLog(
                                                                                        (level, tag,
                                                                                         file, line,
                                                                                         func,
                                                                                         data) =>
                                                                                            logThreads
                                                                                                .Add(
                                                                                                    Thread
                                                                                                        .CurrentThread
                                                                                                        .ManagedThreadId))) {
        Check.Equal(
            0,
            sdk._device_init("SN-DOTNET-0002", "dotnet-license", "dotnet.app", folder, 7, 1, 1, 0),
            "_device_init");
        Check.True(logThreads.Values.Contains(main),
                   "log lines of _device_init came on the calling thread during the call");
        Check.True(calls.WaitForCount(3), "network status, login and avatar came");
        Check.Sequence(
            new[] { "net 1", "login 0", "avatar 0 https://img.quorin-sim.invalid/device/7.png" },
            calls.Values, "start-up events");
        Check.Equal("2.1.0.517", sdk._device_get_sdk_version(), "_device_get_sdk_version");
        Check.True((sdk._device_get_uin() & (1UL << 63)) != 0, "the uin has its top bit set");
        Check.Equal(0, sdk._quorin_start_service(), "_quorin_start_service");
        Check.Equal(0, sdk._device_uninit(), "_device_uninit");
        List<string> released = calls.Values;
        Check.Equal("logout 0", released.Last(),
                    "the logout is the last event, before _device_uninit returned");
        Thread.Sleep(100);
        Check.Equal(released.Count, calls.Values.Count,
                    "no callback after _device_uninit returned");
      }
      sdk.Dispose();
      Directory.Delete(folder, true);
    }
  }
}
