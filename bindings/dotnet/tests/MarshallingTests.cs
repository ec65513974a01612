// What crosses into native code and back: every UTF-16 unit of a string unchanged (lone
// surrogates and zero units included), absent kept apart from empty, every field of a record,
// and the result texts.
using System;
using System.Linq;

namespace Corvane.Tests {
  public static class MarshallingTests {
    [Test]
    public static void StringsCrossUnchangedAndNullStaysApartFromEmpty() {
      var texts = new[] { null,
                          "",
                          "plain",
                          "a\0b\0",
                          "\uD800",
                          "x\uDC00y",
                          "\uDBFF\uDFFF",
                          "Gr\u00FC\u00DF \u4F60\u597D \U0001F3A7",
                          new string('\u00E9', 100000) };
      foreach (string text in texts) {
        string shown = text != null && text.Length > 40 ? text.Substring(0, 40) + "..." : text;
        string what = "string " + Check.Show(shown);
        var context = new QZCA_PARAM_CONTEXT_CS();
        context.Setid(text);
        context.Setwakeup_word(text);
        context.Setskill_info(new QZCA_PARAM_SKILL_CS { name = text, id = text });
        QZCA_PARAM_CONTEXT_CS back;
        using (ContextHandle native = NativeRecords.Context(context)) back =
            NativeRecords.Context(native);
        Check.Equal(text, back.Getid(), what + ": id");
        Check.Equal(text, back.Getwakeup_word(), what + ": wakeup_word");
        Check.Equal(text, back.Getskill_info().name, what + ": skill name");
        Check.Equal(text, back.Getskill_info().id, what + ": skill id");
      }
    }

    [Test]
    public static void EveryFieldOfARecordCrosses() {
      var context = new QZCA_PARAM_CONTEXT_CS();
      context.Setid("ctx");
      context.Setspeak_timeout(uint.MaxValue);
      context.Setsilent_timeout(7);
      context.Setvoice_request_begin(true);
      context.Setvoice_request_end(false);
      context.Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS.qzca_wakeup_profile_near);
      context.Setwakeup_type((QZCA_WAKEUP_TYPE_CS)77);  // no member: crosses as the same integer
      context.Setwakeup_word("hey");
      context.Setrequest_param(ulong.MaxValue);
      context.Setlocal_tts_version(int.MinValue);
      context.Setskill_info(new QZCA_PARAM_SKILL_CS { name = "n", id = "i", type = -3 });
      QZCA_PARAM_CONTEXT_CS back;
      using (ContextHandle native = NativeRecords.Context(context)) back =
          NativeRecords.Context(native);
      Check.Equal("ctx", back.Getid(), "id");
      Check.Equal(uint.MaxValue, back.Getspeak_timeout(), "speak_timeout");
      Check.Equal(7u, back.Getsilent_timeout(), "silent_timeout");
      Check.Equal(true, back.Getvoice_request_begin(), "voice_request_begin");
      Check.Equal(false, back.Getvoice_request_end(), "voice_request_end");
      Check.Equal(QZCA_WAKEUP_PROFILE_CS.qzca_wakeup_profile_near, back.Getwakeup_profile(),
                  "wakeup_profile");
      Check.Equal((QZCA_WAKEUP_TYPE_CS)77, back.Getwakeup_type(), "wakeup_type");
      Check.Equal("hey", back.Getwakeup_word(), "wakeup_word");
      Check.Equal(ulong.MaxValue, back.Getrequest_param(), "request_param");
      Check.Equal(int.MinValue, back.Getlocal_tts_version(), "local_tts_version");
      Check.Equal(-3, back.Getskill_info().type, "skill type");

      var profile = new QZ_DEVICE_PROFILE_CS();
      profile.Setdefault_device_name("a");
      profile.Setdefault_head_url(null);
      profile.Setdevice_name("");
      profile.Sethead_url("d");
      var copy = new QZ_DEVICE_PROFILE_CS();
      using (ProfileHandle native = NativeRecords.Profile(profile))
          NativeRecords.CopyBack(native, copy);
      Check.Sequence(new[] { "a", null, "", "d" },
                     new[] { copy.Getdefault_device_name(), copy.Getdefault_head_url(),
                             copy.Getdevice_name(), copy.Gethead_url() },
                     "the profile's fields");
    }

    [Test]
    public static void EveryCodeHasATextAndAName() {
      var rows = new[] {
        new { Code = Result.Ok, Name = "ok" },
        new { Code = Result.MissingArgument, Name = "missing_argument" },
        new { Code = Result.ArrayTooSmall, Name = "array_too_small" },
        new { Code = 123456, Name = "unknown" },
      };
      foreach (var row in rows) {
        Check.Equal(row.Name, Result.Name(row.Code), "the name of " + row.Code);
        Check.True(Result.Text(row.Code).Contains(row.Code.ToString()),
                   "the text of " + row.Code + ": " + Result.Text(row.Code));
      }
      Check.Equal("unknown result code 123456", Result.Text(123456), "an unknown code's text");
    }
  }
}
