// The result codes a host meets, by name, with a short English text and a name for any code.
// Every ClassDeviceSDK operation that returns a result code gives one of three kinds: the
// library's own (MissingArgument, 5005, when a required argument is null; Failed, 1, from the
// binder-list, pending-request and profile operations when the vendor call failed; 1 for
// success and 0 for failure from the two decodes, the one exception to "0 is success"); Ok, 0;
// or the vendor library's code, passed on unchanged. The vendor codes named here are the ones
// the stand-in vendor library gives; a real vendor library's documentation has the last word.
// Text and Name answer for every code, from any thread.

namespace Corvane {
  public static class Result {
    public const int Ok = 0;
    public const int Failed = 1;
    public const int MissingArgument = 5005;

    public const int NotInitialized = 5001;
    public const int AlreadyInitialized = 5002;
    public const int InvalidArgument = 5003;
    public const int ServiceNotStarted = 5004;
    public const int NotFound = 5006;
    public const int ArrayTooSmall = 5007;
    public const int CalledFromCallback = 5008;
    public const int FileError = 5009;
    public const int LoginFailed = 5010;
    public const int NotLoggedIn = 5011;
    public const int ServiceFailure = 5100;
    public const int InternalError = 5999;

    // A short English text for `code`, such as "a required argument was absent; nothing was
    // sent (5005)"; "unknown result code N" for a code nobody knows.
    public static string Text(int code) {
      return Native.Utf8(Native.corvane_result_text(code));
    }

    // The code's name in snake case ("missing_argument"), or "unknown".
    public static string Name(int code) {
      return Native.Utf8(Native.corvane_result_name(code));
    }
  }
}
