// What every call into native code shares: result codes, strings and lent values.
//
// Result codes: an operation's own codes (0, the vendor library's, 5005, the decodes' 1 and 0)
// reach the host unchanged. The codes the C interface adds for what C cannot hold become the
// exceptions the host model raises for them, as the C++ interface throws them: no memory is an
// OutOfMemoryException, an index or a length beyond its bytes an ArgumentOutOfRangeException,
// an impossible length an ArgumentException; a handle the library does not accept, or a failure
// of no other kind, is a fault of this binding and an InvalidOperationException.
//
// Strings go in as UTF-16 with their length in code units (null: the absent string) and come
// out unchanged, lone surrogates and zero units included.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Corvane {
  internal static partial class Native {
    internal const int NoMemory = 5501;
    internal const int OutOfRange = 5502;
    internal const int BadLength = 5503;
    internal const int BadHandle = 5504;
    internal const int WrongHandle = 5505;
    internal const int ReleasedHandle = 5506;
    internal const int InternalFailure = 5507;

    // The C interface this binding is written for: its major version, and at least its minor.
    private const int CMajor = 1;
    private const int CMinor = 0;

    // Throws when the library loaded is not one this binding can drive.
    internal static void RequireCompatibleLibrary() {
      int version = corvane_c_version();
      if (version / 10000 != CMajor || version / 100 % 100 < CMinor)
        throw new InvalidOperationException("the corvane library loaded has C interface " +
                                            version + "; this binding needs " + CMajor + "." +
                                            CMinor + " or a later " + CMajor + ".x");
    }

    // An operation's result for the host.
    internal static int Result(int code) {
      switch (code) {
        case NoMemory:
          throw new OutOfMemoryException(Corvane.Result.Text(code));
        case OutOfRange:
          throw new ArgumentOutOfRangeException(null, Corvane.Result.Text(code));
        case BadLength:
          throw new ArgumentException(Corvane.Result.Text(code));
        case BadHandle:
        case WrongHandle:
        case ReleasedHandle:
        case InternalFailure:
          throw new InvalidOperationException(Corvane.Result.Text(code));
        default:
          return code;
      }
    }

    // A call that cannot fail unless something beneath it did: a record's accessor, a list's
    // add, a create.
    internal static void Ok(int code) {
      if (Result(code) != 0)
        throw new InvalidOperationException(Corvane.Result.Text(code));
    }

    internal static UIntPtr Length(string text) {
      return (UIntPtr)(text == null ? 0 : text.Length);
    }

    // Calls `call` with the bytes of `data` pinned and their number: null is the null pointer
    // (the absent array), and an empty array a valid pointer with length 0, since it is not
    // absent.
    internal static int WithBytes(byte[] data, Func<IntPtr, UIntPtr, int> call) {
      if (data == null)
        return call(IntPtr.Zero, UIntPtr.Zero);
      GCHandle pinned = GCHandle.Alloc(data.Length > 0 ? data : one_byte_, GCHandleType.Pinned);
      try {
        return call(pinned.AddrOfPinnedObject(), (UIntPtr)data.Length);
      } finally {
        pinned.Free();
      }
    }
    private static readonly byte[] one_byte_ = new byte[1];

    // The text of a string handle the caller owns, which it releases.
    internal static string Take(StringHandle text) {
      using (text) {
        if (text.IsInvalid)
          return null;
        IntPtr units;
        UIntPtr length;
        Ok(corvane_string_utf16(out units, out length, text));
        return Lent(units, length);
      }
    }

    // A string lent to a callback, copied.
    internal static string Lent(IntPtr units, UIntPtr length) {
      if (units == IntPtr.Zero)
        return null;
      ulong count = length.ToUInt64();
      return count == 0 ? string.Empty : Marshal.PtrToStringUni(units, checked((int)count));
    }

    // A zero-terminated UTF-8 text of the library's (a result's text, a failure's message).
    internal static string Utf8(IntPtr text) {
      if (text == IntPtr.Zero)
        return null;
      int length = 0;
      while (Marshal.ReadByte(text, length) != 0) length++;
      var bytes = new byte[length];
      Marshal.Copy(text, bytes, 0, length);
      return Encoding.UTF8.GetString(bytes);
    }
  }
}
