// Bad arguments: null where an operation requires a value gives 5005 as in C++, and nothing
// is sent or changed; a request length beyond its bytes throws as C++ does; an empty array or
// string is not an absent one.
using System;
using System.Collections.Generic;
using System.Linq;

namespace Corvane.Tests {
  public static class ArgumentTests {
    [Test]
    public static void NullWhereAValueIsRequiredGives5005() {
      using (var session = new Session()) {
        ClassDeviceSDK sdk = session.Sdk;
        var id = new VOICE_ID_CS();
        var context = new QZCA_PARAM_CONTEXT_CS();
        var bytes = new byte[] { 0x68, 0x69 };
        var rows = new[] {
          new { Case = "_device_init without sn",
                Call = (Func<int>)(() => sdk._device_init(null, "l", "a", session.Folder, 1, 1, 1,
                                                          0)) },
          new { Case = "_device_init without license",
                Call = (Func<int>)(() => sdk._device_init("s", null, "a", session.Folder, 1, 1, 1,
                                                          0)) },
          new { Case = "_device_init without appid",
                Call = (Func<int>)(() => sdk._device_init("s", "l", null, session.Folder, 1, 1, 1,
                                                          0)) },
          new { Case = "_device_update_device_nickname",
                Call = (Func<int>)(() => sdk._device_update_device_nickname(null)) },
          new { Case = "_device_update_device_avatar",
                Call = (Func<int>)(() => sdk._device_update_device_avatar(null)) },
          new { Case = "_device_get_device_profile",
                Call = (Func<int>)(() => sdk._device_get_device_profile(null)) },
          new { Case = "_device_get_binder_list",
                Call = (Func<int>)(() => sdk._device_get_binder_list(null)) },
          new { Case = "_device_get_all_unverify_bind_request",
                Call = (Func<int>)(() => sdk._device_get_all_unverify_bind_request(null)) },
          new { Case = "_device_erase_binder",
                Call = (Func<int>)(() => sdk._device_erase_binder(null)) },
          new { Case = "_device_handle_binder_verify_request",
                Call = (Func<int>)(() => sdk._device_handle_binder_verify_request(null, true)) },
          new { Case = "_device_update_binder_alias",
                Call = (Func<int>)(() => sdk._device_update_binder_alias(null, "alias")) },
          new { Case = "_quorin_request without an id",
                Call = (Func<int>)(() => sdk._quorin_request(null,
                                                             QZCA_CHAT_TYPE_CS.qzca_chat_via_text,
                                                             bytes, 2, context)) },
          new { Case = "_quorin_request without bytes",
                Call =
                    (Func<int>)(() => sdk._quorin_request(id, QZCA_CHAT_TYPE_CS.qzca_chat_via_text,
                                                          null, 0, context)) },
          new { Case = "_quorin_request without a context",
                Call = (Func<int>)(() => sdk._quorin_request(
                                       id, QZCA_CHAT_TYPE_CS.qzca_chat_via_text, bytes, 2, null)) },
          new { Case = "_quorin_request_cmd without an id",
                Call = (Func<int>)(() => sdk._quorin_request_cmd(null, "play", "", "")) },
          new { Case = "_quorin_request_cmd without cmd",
                Call = (Func<int>)(() => sdk._quorin_request_cmd(id, null, "", "")) },
          new { Case = "_quorin_report_state",
                Call = (Func<int>)(() => sdk._quorin_report_state(null)) },
          new { Case = "_quorin_set_words_list",
                Call = (Func<int>)(() => sdk._quorin_set_words_list(
                                       QZCA_WORDS_TYPE_CS.qzca_words_cmd, null)) },
          new { Case = "_quorin_set_words_list, empty",
                Call = (Func<int>)(() => sdk._quorin_set_words_list(
                                       QZCA_WORDS_TYPE_CS.qzca_words_cmd, new List<string>())) },
          new { Case = "_quorin_set_app_list",
                Call = (Func<int>)(() => sdk._quorin_set_app_list(null)) },
          new { Case = "_quorin_set_app_list, empty",
                Call = (Func<int>)(() => sdk._quorin_set_app_list(new List<string>())) },
        };
        foreach (var row in rows) {
          id.Set("before");
          Check.Equal(Result.MissingArgument, row.Call(), row.Case);
          Check.Equal("before", id.Get(), row.Case + ": the request id is left as it was");
        }
        Check.Equal("missing_argument", Result.Name(Result.MissingArgument), "the code's name");
        Check.Equal(0, session.Requests.Values.Count, "nothing was sent");
      }
    }

    [Test]
    public static void ARequestLongerThanItsBytesThrowsAndSendsNothing() {
      using (var session = new Session()) {
        var id = new VOICE_ID_CS();
        id.Set("before");
        Check.Throws<ArgumentOutOfRangeException>(
            () => session.Sdk._quorin_request(id, QZCA_CHAT_TYPE_CS.qzca_chat_via_text, new byte[3],
                                              4, new QZCA_PARAM_CONTEXT_CS()),
            "a length of 4 for 3 bytes");
        Check.Equal("before", id.Get(), "the request id is left as it was");
        // An empty array is not an absent one: the empty text is sent and answered.
        string empty = session.SendText("");
        session.WaitUntilIdle(empty);
        Check.True(session.Requests.Values.All(e => e.VoiceId == empty),
                   "only the empty request was sent");
      }
    }

    [Test]
    public static void ADisposedInstanceRefusesOperationsAndOthersGoOn() {
      var disposed = new ClassDeviceSDK();
      disposed.Dispose();
      disposed.Dispose();
      Check.Throws<ObjectDisposedException>(() => disposed._device_get_uin(),
                                            "an operation on a disposed instance");
      var other = new ClassDeviceSDK();
      Check.Equal(Result.MissingArgument, other._device_get_binder_list(null),
                  "another instance still works");
      other.Dispose();
    }
  }
}
