// What the tests share: a recorder that handlers fill on the vendor library's threads and the
// test waits on, and a device session on the stand-in vendor library in a scratch folder.
// Waits end as soon as what they wait for has come; their patience only bounds a failing test.
// Checks that something does NOT come are made after the event that would have come later, or
// after _device_uninit, which returns only when the vendor library will call no more.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;

namespace Corvane.Tests {
  // Values that handlers record on any thread, in arrival order.
  public sealed class Recorder<T> {
    public static readonly TimeSpan Patience = TimeSpan.FromSeconds(20);
    private readonly List<T> values_ = new List<T>();

    public void Add(T value) {
      lock (values_) {
        values_.Add(value);
        Monitor.PulseAll(values_);
      }
    }

    // Waits until `ready` holds for the values so far; false when the patience ran out first.
    public bool Wait(Func<List<T>, bool> ready) {
      DateTime end = DateTime.UtcNow + Patience;
      lock (values_) {
        while (!ready(values_)) {
          TimeSpan left = end - DateTime.UtcNow;
          if (left <= TimeSpan.Zero || !Monitor.Wait(values_, left))
            return ready(values_);
        }
        return true;
      }
    }
    public bool WaitForCount(int count) => Wait(v => v.Count >= count);

    public List<T> Values {
      get { lock (values_) return new List<T>(values_); }
    }
  }

  public static class Scratch {
    // A new empty folder for one test; the caller removes it.
    public static string Folder() {
      string folder =
          Path.Combine(Path.GetTempPath(), "corvane-dotnet-" + Guid.NewGuid().ToString("N"));
      Directory.CreateDirectory(folder);
      return folder;
    }

    // Runs `test` with an observer that records every contained failure, then puts back the
    // observer that was there before.
    public static void WithFailuresRecorded(Action<Recorder<ContainedFailure>> test) {
      var failures = new Recorder<ContainedFailure>();
      ContainedFailureObserver before = ContainedFailures.SetObserver(failures.Add);
      try {
        test(failures);
      } finally {
        ContainedFailures.SetObserver(before);
      }
    }
  }

  // One callBackOnRequest as a handler saw it.
  public sealed class RequestEvent {
    public string VoiceId;
    public QZCA_EVENT_CS Event;
    public QZCA_PARAM_RESPONSE_CS Response;
    public string ExtendInfo;
    public uint ExtendInfoLen;
    public int Thread;
  }

  // A device session: initialised and logged in, with its conversation service started;
  // Dispose releases the device and removes the folder. Every request event is recorded, the
  // handler answering true.
  public sealed class Session : IDisposable {
    public const int ProductId = 7;
    public readonly ClassDeviceSDK Sdk = new ClassDeviceSDK();
    public readonly string Folder = Scratch.Folder();
    public readonly Recorder<RequestEvent> Requests = new Recorder<RequestEvent>();
    private readonly Subscription requests_;

    public Session() {
      requests_ = ClassDeviceSDK.subscribe_callBackOnRequest((id, e, response, extend, length) => {
        Requests.Add(new RequestEvent { VoiceId = id, Event = e, Response = response,
                                        ExtendInfo = extend, ExtendInfoLen = length,
                                        Thread = Thread.CurrentThread.ManagedThreadId });
        return true;
      });
      var login = new Recorder<int>();
      using (ClassDeviceSDK.subscribe_callBackOnLoginComplete(login.Add)) {
        Check.Equal(0,
                    Sdk._device_init("SN-DOTNET-0001", "dotnet-license", "dotnet.app", Folder,
                                     ProductId, 1, 1, 0),
                    "_device_init");
        Check.True(login.WaitForCount(1), "the login event came");
        Check.Equal(0, login.Values[0], "the login's error code");
      }
      Check.Equal(0, Sdk._quorin_start_service(), "_quorin_start_service");
    }

    // Sends a text request and gives its id.
    public string SendText(string text) {
      var id = new VOICE_ID_CS();
      byte[] bytes = Encoding.UTF8.GetBytes(text);
      Check.Equal(0,
                  Sdk._quorin_request(id, QZCA_CHAT_TYPE_CS.qzca_chat_via_text, bytes,
                                      (uint)bytes.Length, new QZCA_PARAM_CONTEXT_CS()),
                  "_quorin_request(" + text + ")");
      return id.Get();
    }

    // The events of one request so far, in order.
    public List<RequestEvent> EventsOf(string id) {
      return Requests.Values.Where(e => e.VoiceId == id).ToList();
    }

    // Waits for the idle event that ends each of the requests.
    public void WaitUntilIdle(params string[] ids) {
      Check.True(
          Requests.Wait(
              all => ids.All(id => all.Any(e => e.VoiceId == id &&
                                                e.Event == QZCA_EVENT_CS.qzca_event_on_idle))),
          "every request came to its idle event: " + string.Join(", ", ids));
    }

    public void Dispose() {
      Sdk._device_uninit();
      requests_.Dispose();
      Sdk.Dispose();
      Directory.Delete(Folder, true);
    }
  }
}
