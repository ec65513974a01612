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
      string folder = Scratch.Folder();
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
    [Test]
    public static void TextRequestsAreAnsweredWithTheirGroupsAndResources() {
      var rows = new[] {
        new { Text = "what's the weather", Skill = "skill.weather", LastSkill = "",
              Reply = "Today will be sunny, 23 \u00B0C, with a light breeze." },
        new { Text = "Gr\u00FC\u00DF dich! \u4F60\u597D \U0001F3A7", Skill = "skill.chat",
              LastSkill = "skill.weather",
              Reply = "You said: Gr\u00FC\u00DF dich! \u4F60\u597D \U0001F3A7" },
        new { Text = "", Skill = "skill.chat", LastSkill = "skill.chat",
              Reply = "Sorry, I didn't catch that." },
      };
      using (var session = new Session()) {
        foreach (var row in rows) {
          string what = "request " + Check.Show(row.Text);
          string id = session.SendText(row.Text);
          Check.True(id.StartsWith("req-"), what + ": its id " + id);
          session.WaitUntilIdle(id);
          List<RequestEvent> events = session.EventsOf(id);
          Check.Sequence(
              new[] { QZCA_EVENT_CS.qzca_event_on_request_start,
                      QZCA_EVENT_CS.qzca_event_on_recognize, QZCA_EVENT_CS.qzca_event_on_response,
                      QZCA_EVENT_CS.qzca_event_on_idle },
              events.Select(e => e.Event), what + ": its events");
          QZCA_PARAM_RESPONSE_CS heard = events[1].Response;
          Check.Equal(row.Text, heard.Getrequest_text(), what + ": the text heard");
          QZCA_PARAM_RESPONSE_CS answer = events[2].Response;
          Check.Equal(id, answer.GetVoiceId(), what + ": the response's id");
          Check.Equal(row.Skill, answer.GetSkillInfo().id, what + ": the skill");
          Check.Equal(row.Reply, answer.Getrsp_text(), what + ": rsp_text");
          Check.Equal(row.LastSkill, answer.GetLastSkillInfo().id,
                      what + ": the skill of the request before");
          Check.Equal("{\"response\":1,\"of\":1}", events[2].ExtendInfo, what + ": extend_info");
          Check.Equal((uint)events[2].ExtendInfo.Length, events[2].ExtendInfoLen,
                      what + ": extend_info_len");
          Check.Equal(1u, answer.Getresource_groups_size(), what + ": resource_groups_size");
          List<QZCA_PARAM_RESOURCE_CS> resources =
              answer.Getresource_groups().Single().GetResource();
          Check.Equal(QZCA_RESOURCE_FORMAT_CS.qzca_resource_text, resources[0].Getformat(),
                      what + ": the first resource's format");
          Check.Equal(row.Reply, resources[0].Getcontent(),
                      what + ": the first resource's content");
          Check.True(answer.Getcontext() != null, what + ": the response carries its context");
        }
      }
    }

    [Test]
    public static void APlaylistComesInTwoResponsesThatStayValidAfterTheirCallbacks() {
      using (var session = new Session()) {
        var context = new QZCA_PARAM_CONTEXT_CS();
        context.Setid("ctx-7");
        context.Setwakeup_word("hey quorin");
        context.Setrequest_param(42);
        var id = new VOICE_ID_CS();
        byte[] bytes = Encoding.UTF8.GetBytes("play some music");
        Check.Equal(0,
                    session.Sdk._quorin_request(id, QZCA_CHAT_TYPE_CS.qzca_chat_via_text, bytes,
                                                (uint)bytes.Length, context),
                    "_quorin_request");
        session.WaitUntilIdle(id.Get());
        List<QZCA_PARAM_RESPONSE_CS> responses =
            session.EventsOf(id.Get())
                .Where(e => e.Event == QZCA_EVENT_CS.qzca_event_on_response)
                .Select(e => e.Response)
                .ToList();
        // The records were built for callbacks that have long returned; collections since then
        // change nothing in them.
        GC.Collect();
        GC.WaitForPendingFinalizers();
        Check.Equal(2, responses.Count, "responses");
        var first = responses[0];
        var second = responses[1];
        Check.Equal("skill.music", first.GetSkillInfo().id, "the skill");
        Check.Sequence(new[] { 3, 2 }, responses.Select(r => r.Getresource_groups().Count),
                       "groups per response");
        Check.True(first.Gethas_more_playlist() && !first.Gethas_history_playlist(),
                   "the first has more to come");
        Check.True(second.Gethas_history_playlist(), "the second has history");
        Check.Equal(QZCA_PLAYLIST_ACTION_CS.qzca_playlist_enqueue_back, second.Getplay_behavior(),
                    "the second's play_behavior");
        Check.Equal("Here is some music for you.", first.Getrsp_text(), "the first's rsp_text");
        // A null text of the vendor library arrives as the empty string, never as null.
        Check.Equal("", second.Getrsp_text(), "the second's rsp_text");
        var songs = responses.SelectMany(r => r.Getresource_groups()).ToList();
        for (int i = 0; i < songs.Count; i++) {
          List<QZCA_PARAM_RESOURCE_CS> song = songs[i].GetResource();
          Check.Equal(2u, songs[i].GetResourceSize(), "song " + i + ": resources_size");
          Check.Equal(QZCA_RESOURCE_FORMAT_CS.qzca_resource_url, song[0].Getformat(),
                      "song " + i + ": the first resource's format");
          Check.Equal("https://media.quorin-sim.invalid/song/10" + (i + 1) + ".mp3",
                      song[0].Getcontent(), "song " + i + ": its URL");
          Check.True(song[0].Getextend_buffer().Contains("\"title\""),
                     "song " + i + ": its title in extend_buffer");
          Check.Equal(QZCA_RESOURCE_FORMAT_CS.qzca_resource_text, song[1].Getformat(),
                      "song " + i + ": the lyrics' format");
        }
        QZCA_PARAM_CONTEXT_CS echoed = second.Getcontext();
        Check.Equal("ctx-7", echoed.Getid(), "the echoed context's id");
        Check.Equal("hey quorin", echoed.Getwakeup_word(), "the echoed wake-up word");
        Check.Equal(42UL, echoed.Getrequest_param(), "the echoed request_param");
      }
    }

    [Test]
    public static void AVoiceRequestIsHeardAndAnsweredWithItsDelayReport() {
      using (var session = new Session()) {
        var delays = new Recorder<ulong>();
        using (ClassDeviceSDK.subscribe_callBackOnNetDelay((voice, time) => {
          delays.Add(time);
          return true;
        })) {
          var id = new VOICE_ID_CS();
          var audio = new byte[] { 0xFF, 0xFE, 0x00, 0x80, 0x81, 0x82, 0x83 };  // not UTF-8 text
          Check.Equal(0,
                      session.Sdk._quorin_request(id, QZCA_CHAT_TYPE_CS.qzca_chat_via_voice, audio,
                                                  (uint)audio.Length, new QZCA_PARAM_CONTEXT_CS()),
                      "_quorin_request");
          session.WaitUntilIdle(id.Get());
          List<RequestEvent> events = session.EventsOf(id.Get());
          Check.Sequence(
              new[] { QZCA_EVENT_CS.qzca_event_on_request_start, QZCA_EVENT_CS.qzca_event_on_speak,
                      QZCA_EVENT_CS.qzca_event_on_silent, QZCA_EVENT_CS.qzca_event_on_recognize,
                      QZCA_EVENT_CS.qzca_event_on_response, QZCA_EVENT_CS.qzca_event_on_idle },
              events.Select(e => e.Event), "a voice request's events");
          Check.Equal("what's the weather today", events[3].Response.Getrequest_text(),
                      "what was heard");
          Check.Equal("skill.weather", events[4].Response.GetSkillInfo().id,
                      "the skill that answered");
          Check.Sequence(new[] { 35UL + (ulong)audio.Length % 40 }, delays.Values,
                         "the delay report");
        }
      }
    }

    [Test]
    public static void ACommandAStateReportAndTheSettingsAreAccepted() {
      using (var session = new Session()) {
        ClassDeviceSDK sdk = session.Sdk;
        var uploads = new Recorder<string>();
        using (ClassDeviceSDK.subscribe_callBackOnQuorinUploadData(
            (id, result) => uploads.Add(id + " " + result))) {
          var command = new VOICE_ID_CS();
          Check.Equal(0, sdk._quorin_request_cmd(command, "play", "next", "{\"n\":1}"),
                      "_quorin_request_cmd");
          Check.True(command.Get().StartsWith("cmd-"), "the command's id " + command.Get());
          var state = new QZCA_PARAM_STATE_CS();
          state.Setskill_info(
              new QZCA_PARAM_SKILL_CS { name = "Music", id = "skill.music", type = 2 });
          state.Setplay_id("song-101");
          state.Setplay_offset(1234);
          state.Setvolume(40);
          Check.Equal(0, sdk._quorin_report_state(state), "_quorin_report_state");
          Check.Equal(0,
                      sdk._quorin_set_words_list(QZCA_WORDS_TYPE_CS.qzca_words_contact,
                                                 new List<string> { "Alice", "Bob" }),
                      "_quorin_set_words_list");
          Check.Equal(0,
                      sdk._quorin_set_app_list(
                          new List<string> { "com.example.radio", "com.example.news" }),
                      "_quorin_set_app_list");
          Check.True(uploads.WaitForCount(1), "the upload's result came");
          Check.True(uploads.Values[0].StartsWith("upl-") && uploads.Values[0].EndsWith(" 0"),
                     "the upload's result: " + uploads.Values[0]);
          Check.Equal(0, sdk._quorin_set_device_availability(1), "_quorin_set_device_availability");
          Check.Equal(0, sdk._quorin_enable_V2A(true), "_quorin_enable_V2A");
          Check.Equal(5006, sdk._quorin_request_cancel("req-unknown"),
                      "cancelling an unknown request");
        }
      }
    }

    [Test]
    public static void BindersAreListedRenamedErasedAndAccepted() {
      using (var session = new Session()) {
        ClassDeviceSDK sdk = session.Sdk;
        var changes = new Recorder<List<QZ_BINDER_INFO_CS>>();
        using (ClassDeviceSDK.subscribe_callBackOnBinderListChange((error, list) => {
          Check.Equal(0, error, "a list change's error code");
          changes.Add(list);
        })) {
          var binders =
              new List<QZ_BINDER_INFO_CS> { new QZ_BINDER_INFO_CS() };  // replaced, not added to
          Check.Equal(0, sdk._device_get_binder_list(binders), "_device_get_binder_list");
          Check.Sequence(new[] { "u_10001_alice", "u_10002_libo", "u_10003_chloe", "u_20001_dan" },
                         binders.Select(b => b.Getuser_name()), "the binders");
          Check.Sequence(new[] { "Alice", "\u674E\u6CE2", "Chlo\u00E9 \U0001F3A7", "Dan" },
                         binders.Select(b => b.Getnick_name()), "their nick names");
          Check.Sequence(new[] { 1, 1, 1, 2 }, binders.Select(b => b.Gettype()), "their types");
          Check.Equal("https://img.quorin-sim.invalid/avatar/u_10002_libo.png",
                      binders[1].Gethead_url(), "a head_url");
          Check.Equal(null, binders[0].Getremark(), "remark is never set");
          var pending = new List<QZ_BINDER_INFO_CS>();
          Check.Equal(0, sdk._device_get_all_unverify_bind_request(pending),
                      "_device_get_all_unverify_bind_request");
          Check.Equal(4, pending.Count, "the pending requests come with the binders");

          Check.Equal(0, sdk._device_update_binder_alias("u_10001_alice", "Ally"),
                      "_device_update_binder_alias");
          Check.True(changes.WaitForCount(1), "the list change after the alias");
          Check.Equal("Ally", changes.Values[0][0].Getnick_name(),
                      "the alias shows as the nick name");
          Check.Equal(0, sdk._device_erase_binder("u_10002_libo"), "_device_erase_binder");
          Check.True(changes.WaitForCount(2), "the list change after the erase");
          Check.True(changes.Values[1].All(b => b.Getuser_name() != "u_10002_libo"),
                     "the erased binder is gone");
          Check.Equal(0, sdk._device_handle_binder_verify_request("u_20001_dan", true),
                      "accepting the pending request");
          Check.True(changes.WaitForCount(3), "the list change after the acceptance");
          Check.Equal(1, changes.Values[2].Single(b => b.Getuser_name() == "u_20001_dan").Gettype(),
                      "the accepted user is bound");
          Check.Equal(5006, sdk._device_erase_binder("u_nobody"), "erasing an unknown binder");
        }
      }
    }

    [Test]
    public static void AQrCodeBringsABindRequestThatCanBeAccepted() {
      using (var session = new Session()) {
        var codes = new Recorder<string>();
        var requests = new Recorder<QZ_BINDER_INFO_CS>();
        var changes = new Recorder<List<QZ_BINDER_INFO_CS>>();
        using (ClassDeviceSDK.subscribe_callBackOnQrCodeRefresh(
            (error, path, expire_time, expire_in) => {
              Check.Equal(0, error, "the QR code's error");
              Check.Equal(300u, expire_in, "expire_in");
              codes.Add(path);
            })) using (ClassDeviceSDK
                           .subscribe_callBackOnBinderVerify(
                               requests.Add)) using (ClassDeviceSDK
                                                         .subscribe_callBackOnBinderListChange(
                                                             (error, list) => changes.Add(list))) {
          Check.Equal(0, session.Sdk._device_refresh_qr_code(), "_device_refresh_qr_code");
          Check.True(codes.WaitForCount(1), "the QR code came");
          Check.True(codes.Values[0].StartsWith(session.Folder) && File.Exists(codes.Values[0]),
                     "the QR image is in the device's folder: " + codes.Values[0]);
          Check.True(requests.WaitForCount(1), "a user asked to bind");
          QZ_BINDER_INFO_CS visitor = requests.Values[0];
          Check.True(visitor.Getuser_name().EndsWith("_visitor") && visitor.Gettype() == 2,
                     "the request: " + visitor.Getuser_name());
          Check.True(changes.WaitForCount(1), "the list change that shows the request");
          Check.Equal(
              0, session.Sdk._device_handle_binder_verify_request(visitor.Getuser_name(), true),
              "accepting it");
          Check.True(
              changes.Wait(all => all.Count >= 2 &&
                                  all.Last().Any(b => b.Getuser_name() == visitor.Getuser_name() &&
                                                      b.Gettype() == 1)),
              "the visitor is bound");
        }
      }
    }

    [Test]
    public static void TheProfileAndTheNicknameAreTheDevicesOwn() {
      using (var session = new Session()) {
        var profile = new QZ_DEVICE_PROFILE_CS();
        Check.Equal(0, session.Sdk._device_get_device_profile(profile),
                    "_device_get_device_profile");
        Check.Equal("Quorin Speaker", profile.Getdefault_device_name(), "default_device_name");
        Check.Equal("https://img.quorin-sim.invalid/device/default.png",
                    profile.Getdefault_head_url(), "default_head_url");
        Check.Equal("K\u00FCchen-Lautsprecher", profile.Getdevice_name(), "device_name");
        Check.Equal("https://img.quorin-sim.invalid/device/7.png", profile.Gethead_url(),
                    "head_url");
        var nicknames = new Recorder<string>();
        using (ClassDeviceSDK.subscribe_callBackOnNicknameUpdate(
            (error, name) => nicknames.Add(error + " " + name))) {
          Check.Equal(0, session.Sdk._device_update_device_nickname("Kitchen"),
                      "_device_update_device_nickname");
          Check.True(nicknames.WaitForCount(1), "the nickname event came");
          Check.Equal("0 Kitchen", nicknames.Values[0], "the nickname event");
        }
        Check.Equal(0, session.Sdk._device_get_device_profile(profile),
                    "_device_get_device_profile again");
        Check.Equal("Kitchen", profile.Getdevice_name(), "the new device_name");
      }
    }

    // The stand-in's decoder is its own inverse, so decoding a plain file gives a protected one
    // and decoding that gives the plain bytes back; the video decode touches only the first
    // 131072 bytes. Decoding needs no device session.
    [Test]
    public static void ProtectedFilesDecodeBackToTheirPlainBytes() {
      var sdk = new ClassDeviceSDK();
      string folder = Scratch.Folder();
      try {
        var random = new Random(17);
        var rows = new[] { new { Video = false, Size = 10000 }, new { Video = true, Size = 140000 },
                           new { Video = false, Size = 0 } };
        foreach (var row in rows) {
          string what = (row.Video ? "_quorin_decode_video" : "_quorin_decode") + " of " +
                        row.Size + " bytes";
          var plain = new byte[row.Size];
          random.NextBytes(plain);
          string plainFile = Path.Combine(folder, "plain.bin"),
                 protectedFile = Path.Combine(folder, "protected.bin"),
                 decodedFile = Path.Combine(folder, "decoded.bin");
          File.WriteAllBytes(plainFile, plain);
          Func<string, string, int> decode = (from, to) =>
              row.Video ? sdk._quorin_decode_video("media-key", from, to)
                        : sdk._quorin_decode("media-key", from, to);
          Check.Equal(1, decode(plainFile, protectedFile), what + ": protecting");
          byte[] protectedBytes = File.ReadAllBytes(protectedFile);
          Check.Equal(row.Size, protectedBytes.Length, what + ": the protected length");
          int decodedPart = row.Video ? Math.Min(row.Size, 131072) : row.Size;
          Check.True(row.Size == 0 ||
                         !protectedBytes.Take(decodedPart).SequenceEqual(plain.Take(decodedPart)),
                     what + ": the decoded part changed");
          Check.True(protectedBytes.Skip(decodedPart).SequenceEqual(plain.Skip(decodedPart)),
                     what + ": the rest is copied unchanged");
          Check.Equal(1, decode(protectedFile, decodedFile), what + ": decoding");
          Check.True(File.ReadAllBytes(decodedFile).SequenceEqual(plain),
                     what + ": the plain bytes came back");
        }
        Check.Equal(0,
                    sdk._quorin_decode("media-key", Path.Combine(folder, "missing.bin"),
                                       Path.Combine(folder, "out.bin")),
                    "decoding a file that is not there");
      } finally {
        sdk.Dispose();
        Directory.Delete(folder, true);
      }
    }
  }
}
