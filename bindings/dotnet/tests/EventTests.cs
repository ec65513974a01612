// The events as a .NET host meets them: handlers on several vendor threads at once, handlers
// added and removed while raises run (from inside a handler and from other threads), garbage
// collections while callbacks run, and handlers that throw.
//
// _quorin_enable_V2A makes the stand-in write one log line on the calling thread before it
// returns, so it raises callBackOnLog once, synchronously: the tests that need a raise of
// their own making use it.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;

namespace Corvane.Tests {
  public static class EventTests {
    // Raises callBackOnLog once on this thread; the handlers given see only that line.
    private static void RaiseLog(Session session) {
      Check.Equal(0, session.Sdk._quorin_enable_V2A(true), "_quorin_enable_V2A");
    }
    private static CallBackOnLog OnV2ALine(Action action) {
      return (level, tag, file, line, func, data) => {
        if (data.StartsWith("quorin_enable_v2a"))
          action();
      };
    }

    [Test]
    public static void HandlersRunOnSeveralVendorThreadsAtOnce() {
      using (var session = new Session()) {
        int inside = 0, most = 0;
        var threads = new Recorder<int>();
        int main = Thread.CurrentThread.ManagedThreadId;
        // Each request's start waits, for a while, until another request's start is running
        // beside it on another thread.
        CallBackOnRequest overlap = (id, e, response, extend, length) => {
          if (e != QZCA_EVENT_CS.qzca_event_on_request_start)
            return true;
          threads.Add(Thread.CurrentThread.ManagedThreadId);
          int now = Interlocked.Increment(ref inside);
          lock (threads) {
            most = Math.Max(most, now);
            Monitor.PulseAll(threads);
            DateTime end = DateTime.UtcNow.AddSeconds(5);
            while (most < 2 && DateTime.UtcNow < end) Monitor.Wait(threads, 100);
          }
          Interlocked.Decrement(ref inside);
          return true;
        };
        using (ClassDeviceSDK.subscribe_callBackOnRequest(overlap)) {
          string[] ids =
              Enumerable.Range(0, 4).Select(i => session.SendText("hello " + i)).ToArray();
          session.WaitUntilIdle(ids);
        }
        Check.True(most >= 2,
                   "handlers ran at the same time on different threads (at most " + most + ")");
        Check.True(threads.Values.All(t => t != main),
                   "no request handler ran on the test's thread");
        Check.True(threads.Values.Distinct().Count() >= 2, "the handlers ran on several threads");
      }
    }

    [Test]
    public static void AHandlerRemovedDuringARaiseRunsOnceAndOneAddedRunsFromTheNext() {
      using (var session = new Session()) {
        var calls = new List<string>();
        CallBackOnLog late = OnV2ALine(() => calls.Add("late"));
        CallBackOnLog first = null;
        first = OnV2ALine(() => {
          calls.Add("first");
          ClassDeviceSDK.callBackOnLog -= first;
          ClassDeviceSDK.callBackOnLog += late;
        });
        CallBackOnLog second = OnV2ALine(() => calls.Add("second"));
        ClassDeviceSDK.callBackOnLog += first;
        ClassDeviceSDK.callBackOnLog += second;
        try {
          RaiseLog(session);
          Check.Sequence(new[] { "first", "second" }, calls,
                         "the raise that removes first and adds late");
          calls.Clear();
          RaiseLog(session);
          Check.Sequence(new[] { "second", "late" }, calls, "the next raise");
        } finally {
          ClassDeviceSDK.callBackOnLog -= second;
          ClassDeviceSDK.callBackOnLog -= late;
        }
        calls.Clear();
        RaiseLog(session);
        Check.Sequence(new string[0], calls, "after every handler was removed");
      }
    }

    [Test]
    public static void HandlersAddedTwiceRunTwiceAndSubscriptionsRemoveOnlyTheirOwn() {
      using (var session = new Session()) {
        int count = 0;
        CallBackOnLog counted = OnV2ALine(() => count++);
        var rows = new[] {
          new { Case = "added twice", Add = 2, Subscribe = 0, Remove = 0, Dispose = 0, Calls = 2 },
          new { Case = "added twice, removed once", Add = 2, Subscribe = 0, Remove = 1, Dispose = 0,
                Calls = 1 },
          new { Case = "added and subscribed", Add = 1, Subscribe = 1, Remove = 0, Dispose = 0,
                Calls = 2 },
          new { Case = "added, subscribed, subscription ended", Add = 1, Subscribe = 1, Remove = 0,
                Dispose = 1, Calls = 1 },
          new { Case = "subscribed twice, one ended twice", Add = 0, Subscribe = 2, Remove = 0,
                Dispose = 2, Calls = 1 },
          new { Case = "subscribed, the handler removed by hand", Add = 0, Subscribe = 1,
                Remove = 1, Dispose = 0, Calls = 1 },
        };
        foreach (var row in rows) {
          var subscriptions = new List<Subscription>();
          for (int i = 0; i < row.Add; i++) ClassDeviceSDK.callBackOnLog += counted;
          for (int i = 0; i < row.Subscribe; i++)
            subscriptions.Add(ClassDeviceSDK.subscribe_callBackOnLog(counted));
          for (int i = 0; i < row.Remove; i++) ClassDeviceSDK.callBackOnLog -= counted;
          for (int i = 0; i < row.Dispose; i++) subscriptions[0].Dispose();
          count = 0;
          RaiseLog(session);
          Check.Equal(row.Calls, count, row.Case);
          foreach (var s in subscriptions) s.Dispose();
          for (int i = 0; i < row.Add; i++) ClassDeviceSDK.callBackOnLog -= counted;
        }
      }
    }

    // One thread keeps subscribing and ending subscriptions, another keeps adding and removing
    // a handler, while requests raise on the vendor library's threads and a handler adds and
    // removes one from inside its raise: every request still gets every event to the steady
    // handler, and nothing fails.
    [Test]
    public static void SubscribingAndUnsubscribingWhileEventsAreRaised() {
      var failures = new Recorder<ContainedFailure>();
      ContainedFailureObserver before = ContainedFailures.SetObserver(failures.Add);
      try {
        using (var session = new Session()) {
          int churned = 0;
          bool stop = false;
          CallBackOnRequest busy = (id, e, response, extend, length) => {
            Interlocked.Increment(ref churned);
            return true;
          };
          CallBackOnRequest inner = (id, e, response, extend, length) => {
            ClassDeviceSDK.callBackOnRequest += busy;
            ClassDeviceSDK.callBackOnRequest -= busy;
            return true;
          };
          var churn = new[] {
            new Thread(() => {
              while (!Volatile.Read(ref stop))
                ClassDeviceSDK.subscribe_callBackOnRequest(busy).Dispose();
            }),
            new Thread(() => {
              while (!Volatile.Read(ref stop)) {
                ClassDeviceSDK.callBackOnRequest += busy;
                ClassDeviceSDK.callBackOnRequest -= busy;
              }
            }),
          };
          using (ClassDeviceSDK.subscribe_callBackOnRequest(inner)) {
            foreach (var t in churn) t.Start();
            string[] ids = Enumerable.Range(0, 8)
                               .Select(i => session.SendText("what's the weather " + i))
                               .ToArray();
            session.WaitUntilIdle(ids);
            Volatile.Write(ref stop, true);
            foreach (var t in churn) t.Join();
            foreach (string id in ids)
              Check.Equal(4, session.EventsOf(id).Count,
                          "request " + id + ": every event reached the steady handler");
          }
        }
        Check.Equal(0, failures.Values.Count, "no failure was contained");
      } finally {
        ContainedFailures.SetObserver(before);
      }
    }

    // The handlers are lambdas that nothing but the events refers to, and collections run all
    // the time, on a thread of their own and inside the handlers: no callback goes missing.
    [Test]
    public static void ForcedCollectionsWhileCallbacksRunLoseNoHandler() {
      using (var session = new Session()) {
        var seen = new Recorder<string>();
        Subscribe(seen);
        bool stop = false;
        var collector = new Thread(() => {
          while (!Volatile.Read(ref stop)) {
            GC.Collect();
        GC.WaitForPendingFinalizers();
      }
    });
    collector.Start();
    try {
      string[] ids =
          Enumerable.Range(0, 6).Select(i => session.SendText("play music " + i)).ToArray();
      session.WaitUntilIdle(ids);
      foreach (string id in ids)
        Check.True(seen.Wait(all => all.Count(s => s == id) == 5),
                   "request " + id + ": every event reached the collected-for handler");
    } finally {
      Volatile.Write(ref stop, true);
      collector.Join();
      Unsubscribe();
    }
  }
}
private static void Subscribe(Recorder<string> seen) {
  // Only the event keeps this handler alive; the field below is a weak way back to it.
  CallBackOnRequest handler = (id, e, response, extend, length) => {
    GC.Collect();
    seen.Add(id);
    return true;
  };
  ClassDeviceSDK.callBackOnRequest += handler;
  handle_ = new WeakReference(handler);
}
private static WeakReference handle_;
private static void Unsubscribe() {
  var handler = (CallBackOnRequest)handle_.Target;
  Check.True(handler != null, "the subscribed handler is alive while subscribed");
  ClassDeviceSDK.callBackOnRequest -= handler;
}

[Test]
public static void AHandlerThatThrowsEndsItsRaiseTheVendorGetsFalseAndTheObserverHears() {
  var failures = new Recorder<ContainedFailure>();
  ContainedFailureObserver before = ContainedFailures.SetObserver(failures.Add);
  try {
    using (var session = new Session()) {
      var thrown = new InvalidOperationException("a handler failed on purpose");
      string victim = null;
      var after = new Recorder<string>();
      CallBackOnRequest thrower = (id, e, response, extend, length) => {
        if (id == Volatile.Read(ref victim) && e == QZCA_EVENT_CS.qzca_event_on_recognize)
          throw thrown;
        return true;
      };
      CallBackOnRequest next = (id, e, response, extend, length) => {
        after.Add(id + " " + e);
        return true;
      };
      using (ClassDeviceSDK.subscribe_callBackOnRequest(thrower)) using (
          ClassDeviceSDK.subscribe_callBackOnRequest(next)) {
        // The id is known once the request was sent, steps before its recognize event.
        Volatile.Write(ref victim, session.SendText("what's the weather"));
        Check.True(failures.WaitForCount(1), "the failure was reported");
        string other = session.SendText("hello");
        session.WaitUntilIdle(other);
        Check.Equal(1, failures.Values.Count, "one failure");
        ContainedFailure failure = failures.Values[0];
        Check.Equal("callBackOnRequest", failure.Event, "the failure's event");
        Check.Equal(thrown.Message, failure.Message, "the failure's message");
        Check.True(ReferenceEquals(thrown, failure.Exception),
                   "the failure is the exception thrown");
        Check.Sequence(new[] { QZCA_EVENT_CS.qzca_event_on_request_start,
                               QZCA_EVENT_CS.qzca_event_on_recognize },
                       session.EventsOf(victim).Select(e => e.Event),
                       "the failed request's events: it stopped at the failure");
        Check.Sequence(new[] { victim + " qzca_event_on_request_start" },
                       after.Values.Where(v => v.StartsWith(victim + " ")),
                       "the handler after the thrower missed the failed raise");
        Check.Equal(4, after.Values.Count(v => v.StartsWith(other + " ")),
                    "later raises call every handler again");
      }
    }
  } finally {
    ContainedFailures.SetObserver(before);
  }
}

[Test]
public static void AFailureOnTheCallingThreadStaysContainedAndAFailingObserverIsSwallowed() {
  var rows = new[] { new { Case = "a plain observer", ObserverThrows = false },
                     new { Case = "an observer that throws", ObserverThrows = true } };
  using (var session = new Session()) {
    foreach (var row in rows) {
      var heard = new Recorder<string>();
      ContainedFailureObserver before = ContainedFailures.SetObserver(f => {
        heard.Add(f.Event + ": " + f.Message);
        if (row.ObserverThrows)
          throw new InvalidOperationException("the observer fails too");
      });
      try {
        using (ClassDeviceSDK.subscribe_callBackOnLog(
            OnV2ALine(() => { throw new FormatException("bad line"); }))) {
          // The log line is raised inside this call; its failure does not reach the caller.
          RaiseLog(session);
        }
        Check.Sequence(new[] { "callBackOnLog: bad line" }, heard.Values, row.Case);
      } finally {
        ContainedFailures.SetObserver(before);
      }
    }
  }
}
}
}
