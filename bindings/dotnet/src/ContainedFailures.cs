// Failures contained where the vendor library calls in. No exception may unwind from a C#
// handler into native code: when a handler (or the conversion before it) lets one escape, the
// raise in progress ends there, the handlers after it in that event's list are not called, and
// the vendor library gets the neutral answer (false; the log callback always answers 1). The
// native library contains its own failures the same way (out of memory while it converts a
// response, say). Each failure, of either side, is reported on the thread it happened on: a
// line for an attached debugger (Debugger.Log, for the C# side; the native library writes its
// own debug line) and a call of the host's observer, if one is set.
using System;
using System.Diagnostics;
using System.Threading;

namespace Corvane {
  // One contained failure.
  public sealed class ContainedFailure {
    internal ContainedFailure(string eventName, string message, Exception exception) {
      Event = eventName;
      Message = message;
      Exception = exception;
    }

    // The event being raised, such as "callBackOnRequest".
    public string Event { get; }
    // The failure's text; null when the native library had none.
    public string Message { get; }
    // The exception a C# handler let escape; null for a failure inside the native library.
    public Exception Exception { get; }
  }

  // Called on the vendor library's thread, possibly on several at once. An exception the
  // observer lets escape is swallowed.
  public delegate void ContainedFailureObserver(ContainedFailure failure);

  public static class ContainedFailures {
    private static readonly object lock_ = new object();
    private static ContainedFailureObserver observer_;
    private static bool native_observer_installed_;
    // Kept here for the life of the process: native code holds a pointer to it.
    private static readonly Native.ContainedFailureFn native_observer_ = OnNativeFailure;

    // Installs `observer` (null for none) and gives back the one it replaces. Any thread, any
    // time; a failure reported at that very moment reaches either the observer before or the
    // one after. The first observer set also installs the native library's observer, which
    // passes its failures on to this one; from then on this binding owns that observer.
    public static ContainedFailureObserver SetObserver(ContainedFailureObserver observer) {
      lock (lock_) {
        if (observer != null && !native_observer_installed_) {
          Native.Ok(Native.corvane_set_contained_failure_observer(native_observer_, IntPtr.Zero));
          native_observer_installed_ = true;
        }
        return Interlocked.Exchange(ref observer_, observer);
      }
    }

    // Reports a failure a C# handler let escape; never throws.
    internal static void Report(string eventName, Exception failure) {
      try {
        if (Debugger.IsLogging())
          Debugger.Log(
              0, "corvane",
              "corvane: contained a failure raising " + eventName + ": " + failure.Message + "\n");
        Notify(new ContainedFailure(eventName, failure.Message, failure));
      } catch {
        // Not even the report could be made (no memory): the failure stays contained.
      }
    }

    private static void Notify(ContainedFailure failure) {
      ContainedFailureObserver observer = Volatile.Read(ref observer_);
      if (observer == null)
        return;
      try {
        observer(failure);
      } catch {
        // The observer's own failure is swallowed, as its contract says.
      }
    }

    private static void OnNativeFailure(IntPtr user_data, IntPtr eventName, IntPtr message) {
      try {
        Notify(new ContainedFailure(Native.Utf8(eventName), Native.Utf8(message), null));
      } catch {
        // Nothing may unwind into native code.
      }
    }
  }
}
