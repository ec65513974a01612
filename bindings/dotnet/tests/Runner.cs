// A small test runner for the binding's tests: every public static method marked [Test] in
// this assembly runs once, in the order of its class and then of its declaration, on the main
// thread. A test fails by throwing (Check throws CheckFailed with the failing row in its
// message); the runner prints one line per failure and then the closing line
// "N passed, N failed", and the process exits with 0 only when none failed. Arguments are
// substrings of test names: only the tests whose "Class.Method" contains one of them run.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

namespace Corvane.Tests {
  [AttributeUsage(AttributeTargets.Method)]
  public sealed class TestAttribute : Attribute {}

  public sealed class CheckFailed : Exception {
    public CheckFailed(string message) : base(message) {}
  }

  // Assertions; `what` names the case (a table's row) so a failure says which one broke.
  public static class Check {
    public static void True(bool condition, string what) {
      if (!condition)
        throw new CheckFailed(what);
    }

    public static void Equal<T>(T expected, T actual, string what) {
      if (!EqualityComparer<T>.Default.Equals(expected, actual))
        throw new CheckFailed(what + ": expected " + Show(expected) + ", got " + Show(actual));
    }

    public static void Sequence<T>(IEnumerable<T> expected, IEnumerable<T> actual, string what) {
      if (!expected.SequenceEqual(actual))
        throw new CheckFailed(what + ": expected [" + string.Join(", ", expected.Select(Show)) +
                              "], got [" + string.Join(", ", actual.Select(Show)) + "]");
    }

    // Runs `action` and expects it to throw E.
    public static E Throws<E>(Action action, string what)
        where E : Exception {
      try {
        action();
      } catch (E e) {
        return e;
      }
      throw new CheckFailed(what + ": expected " + typeof(E).Name);
    }

    // Strings shown with their code units, so an absent one, an empty one and one with a lone
    // surrogate or a zero unit can be told apart.
    public static string Show<T>(T value) {
      if (value == null)
        return "null";
      var text = value as string;
      if (text == null)
        return value.ToString();
      var shown = new System.Text.StringBuilder("\"");
      foreach (char c in text) {
        if (c >= 0x20 && c < 0x7F) {
          shown.Append(c);
        } else {
          shown.AppendFormat("\\u{0:x4}", (int)c);
        }
      }
      return shown.Append('"').ToString();
    }
  }

  public static class Runner {
    public static int Main(string[] filters) {
      int passed = 0, failed = 0;
      foreach (var test in Tests(filters)) {
        string name = test.DeclaringType.Name + "." + test.Name;
        try {
          test.Invoke(null, null);
          passed++;
        } catch (TargetInvocationException e) {
          failed++;
          Console.WriteLine("FAILED " + name + ": " + Describe(e.InnerException));
        }
      }
      Console.WriteLine(passed + " passed, " + failed + " failed");
      return failed == 0 && passed > 0 ? 0 : 1;
    }

    private static IEnumerable<MethodInfo> Tests(string[] filters) {
      return typeof(Runner)
          .Assembly.GetTypes()
          .OrderBy(type => type.FullName, StringComparer.Ordinal)
          .SelectMany(type => type.GetMethods(BindingFlags.Public | BindingFlags.Static)
                                  .Where(m => m.IsDefined(typeof(TestAttribute), false))
                                  .OrderBy(m => m.MetadataToken))
          .Where(m => filters.Length == 0 ||
                      filters.Any(f => (m.DeclaringType.Name + "." + m.Name).Contains(f)));
    }

    private static string Describe(Exception e) {
      return e is CheckFailed ? e.Message : e.ToString();
    }
  }
}
