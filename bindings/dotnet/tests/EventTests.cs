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
    private static void RaiseLog(Session session) {
      Check.Equal(0, session.Sdk._quorin_enable_V2A(true), "_quorin_enable_V2A");
    }
    // A log handler that runs `action` for the line RaiseLog raises, and ignores the others.
    private static CallBackOnLog OnV2ALine(Action action) {
      return (level, tag, file, line, func, data) => {
        if (data.StartsWith("quorin_enable_v2a"))
          action();
      };
    }
    private static bool Pass(string id, QZCA_EVENT_CS e, QZCA_PARAM_RESPONSE_CS response,
                             string extend, uint length) {
      return true;
    }

    [Test]
    public static void HandlersRunOnSeveralVendorThreadsAtOnce() {
      using (var session = new Session()) {
        var gate = new object();
        int inside = 0, most = 0;
        var threads = new Recorder<int>();
        int main = Thread.CurrentThread.ManagedThreadId;
        // Each request's start waits, for a while, until another start runs beside it.
        CallBackOnRequest overlap = (id, e, response, extend, length) => {
          if (e != QZCA_EVENT_CS.qzca_event_on_request_start)
            return true;
          threads.Add(Thread.CurrentThread.ManagedThreadId);
          lock (gate) {
            most = Math.Max(most, ++inside);
            Monitor.PulseAll(gate);
            DateTime end = DateTime.UtcNow.AddSeconds(5);
            while (most < 2 && DateTime.UtcNow < end) Monitor.Wait(gate, 100);
            inside--;
          }
          return true;
        };
        using (ClassDeviceSDK.subscribe_callBackOnRequest(overlap)) {
          string[] ids =
              Enumerable.Range(0, 4).Select(i => session.SendText("hello " + i)).ToArray();
          session.WaitUntilIdle(ids);
        }
        Check.True(most >= 2, "handlers ran at the same time (at most " + most + " at once)");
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
                         "the raise in which first removes itself and adds late");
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
    // removes one inside its raise: every event still reaches the steady handler, and nothing
    // fails.
    [Test]
    public static void SubscribingAndUnsubscribingWhileEventsAreRaised() {
      Scratch.WithFailuresRecorded(failures => {
        using (var session = new Session()) {
          var stop = new ManualResetEventSlim();
          CallBackOnRequest busy = Pass;
          CallBackOnRequest inner = (id, e, response, extend, length) => {
            ClassDeviceSDK.callBackOnRequest += busy;
            ClassDeviceSDK.callBackOnRequest -= busy;
            return true;
          };
          var churn = new[] {
            new Thread(() => {
              while (!stop.IsSet) ClassDeviceSDK.subscribe_callBackOnRequest(busy).Dispose();
            }),
            new Thread(() => {
              while (!stop.IsSet) {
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
            stop.Set();
            foreach (var t in churn) t.Join();
            foreach (string id in ids)
              Check.Equal(4, session.EventsOf(id).Count,
                          "request " + id + ": its events reached the steady handler");
          }
        }
        Check.Equal(0, failures.Values.Count, "no failure was contained");
      });
    }

    // The handler is a lambda that only the event refers to, and collections run all the time,
    // on a thread of their own and inside the handler: no callback goes missing.
    [Test]
    public static void ForcedCollectionsWhileCallbacksRunLoseNoHandler() {
      using (var session = new Session()) {
        var seen = new Recorder<string>();
        WeakReference added = AddCollectingHandler(seen);
        var stop = new ManualResetEventSlim();
        var collector = new Thread(() => CollectUntil(stop));
        collector.Start();
        try {
          string[] ids =
              Enumerable.Range(0, 6).Select(i => session.SendText("play music " + i)).ToArray();
          session.WaitUntilIdle(ids);
          foreach (string id in ids)
            Check.True(seen.Wait(all => all.Count(s => s == id) == 5),
                       "request " + id + ": its events reached the handler");
        } finally {
          stop.Set();
          collector.Join();
          var handler = added.Target as CallBackOnRequest;
          Check.True(handler != null, "the handler is alive while it is subscribed");
          ClassDeviceSDK.callBackOnRequest -= handler;
        }
      }
    }
    private static void CollectUntil(ManualResetEventSlim stop) {
      while (!stop.IsSet) {
        GC.Collect();
        GC.WaitForPendingFinalizers();
      }
    }
    // Adds the handler and keeps only a weak reference to it.
    private static WeakReference AddCollectingHandler(Recorder<string> seen) {
      CallBackOnRequest handler = (id, e, response, extend, length) => {
        GC.Collect();
        seen.Add(id);
        return true;
      };
      ClassDeviceSDK.callBackOnRequest += handler;
      return new WeakReference(handler);
    }

    [Test]
    public static void AHandlerThatThrowsEndsItsRaiseTheVendorGetsFalseAndTheObserverHears() {
      Scratch.WithFailuresRecorded(failures => {
        using (var session = new Session()) {
          var thrown = new InvalidOperationException("a handler failed on purpose");
          var after = new Recorder<string>();
          // Throws at the recognize event of the request whose id it will be told, which comes
          // steps after the request was sent.
          var victim = new string[1];
          CallBackOnRequest thrower = (id, e, response, extend, length) => {
            if (id == Volatile.Read(ref victim[0]) && e == QZCA_EVENT_CS.qzca_event_on_recognize)
              throw thrown;
            return true;
          };
          CallBackOnRequest next = (id, e, response, extend, length) => {
            after.Add(id + " " + e);
            return true;
          };
          using (ClassDeviceSDK.subscribe_callBackOnRequest(thrower)) using (
              ClassDeviceSDK.subscribe_callBackOnRequest(next)) {
            string failed = session.SendText("what's the weather");
            Volatile.Write(ref victim[0], failed);
            Check.True(failures.WaitForCount(1), "the failure was reported");
            string other = session.SendText("hello");
            session.WaitUntilIdle(other);
            ContainedFailure failure = failures.Values.Single();
            Check.Equal("callBackOnRequest", failure.Event, "the failure's event");
            Check.Equal(thrown.Message, failure.Message, "the failure's message");
            Check.True(ReferenceEquals(thrown, failure.Exception),
                       "the failure is the exception thrown");
            Check.Sequence(new[] { QZCA_EVENT_CS.qzca_event_on_request_start,
                                   QZCA_EVENT_CS.qzca_event_on_recognize },
                           session.EventsOf(failed).Select(e => e.Event),
                           "the failed request stopped at the failure: the vendor got false");
            Check.Sequence(new[] { failed + " qzca_event_on_request_start" },
                           after.Values.Where(v => v.StartsWith(failed + " ")),
                           "the handler after the thrower missed the raise that failed");
            Check.True(after.Wait(all => all.Count(v => v.StartsWith(other + " ")) == 4),
                       "later raises call every handler again");
          }
        }
      });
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
              // The line is raised inside this call; its failure does not reach the caller.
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
