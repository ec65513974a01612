// A conversation turn end to end: a text request through ClassDeviceSDK, the stand-in's
// answer converted into host records on its threads, and the host's answer back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace corvane::e2e {
namespace {

using E = QZCA_EVENT_CS;

// Sends text requests, commands and lists through ClassDeviceSDK and checks, field by field, what
// comes back to the host's handlers. The fixture's handlers run on the vendor's threads and turn
// each callback into a record; the test thread sends, waits on a recorder until the request's idle
// event is there, and then reads copies. `answer_` is read without a lock, so a test sets it while
// no request is under way. Where a request must stop early, a later request is first run to its
// end, and only then is the short event list compared.
class ConversationTest : public StandInSession {
 protected:
  Recorder<RequestEvent> events_;
  Recorder<std::pair<std::u16string, uint64_t>> delays_;
  Recorder<std::u16string> log_lines_;

  // The answer the request handler gives: true unless a test says otherwise.
  std::function<bool(const RequestEvent&)> answer_ = [](const RequestEvent&) { return true; };

 private:
  // The registrations stand after the recorders and `answer_`, which their lambdas reach through
  // `this`. Members are destroyed in reverse order, so the registrations go first. TearDown has by
  // then already run _device_uninit, after which the vendor library makes no more calls.
  Scoped<CallBackOnRequest> on_request_{
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [this](String id, E event, Ref<QZCA_PARAM_RESPONSE_CS> response, String extend,
             uint32_t extend_len) {
        // The id is copied into a string of its own and the response is held by its shared
        // reference, so the record can still be read on the test thread after this callback has
        // returned.
        RequestEvent e{std::u16string(id.view()), event, response, extend, extend_len};
        // The answer is worked out before the event is recorded. A test that has waited for an
        // event can therefore rely on everything `answer_` did for it, such as the stored result
        // of a cancel. The record is also moved away by the next step.
        const bool answer = answer_(e);
        events_.add(std::move(e));
        return answer;
      }};
  Scoped<CallBackOnNetDelay> on_delay_{&ClassDeviceSDK::add_callBackOnNetDelay,
                                       &ClassDeviceSDK::remove_callBackOnNetDelay,
                                       [this](String id, uint64_t ms) {
                                         delays_.add({std::u16string(id.view()), ms});
                                         return true;
                                       }};
  Scoped<CallBackOnLog> on_log_{&ClassDeviceSDK::add_callBackOnLog,
                                &ClassDeviceSDK::remove_callBackOnLog,
                                [this](int32_t, String, String, int32_t, String, String data) {
                                  log_lines_.add(std::u16string(data.view()));
                                }};
};

// Gives the fields values that are easy to tell apart. The request parameter has eight different
// bytes, so a cut to 32 bits or swapped halves would show when the playlist test compares it.
Ref<QZCA_PARAM_CONTEXT_CS> full_context() {
  auto c = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  c->Setid(u"ctx-e2e");
  c->Setspeak_timeout(4000);
  c->Setsilent_timeout(700);
  c->Setvoice_request_begin(true);
  c->Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near);
  c->Setwakeup_type(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_local_with_text);
  c->Setwakeup_word(u"Hey Quorin");
  c->Setrequest_param(0x1122334455667788ull);
  c->Setlocal_tts_version(3);
  c->Setskill_info({u"Demo", u"skill.demo", 9});
  return c;
}

// Checks that each group holds a song given as a URL, then its lyrics given as text, and collects
// the song URLs in group order. The checks are EXPECTs because ASSERT can't be used in a function
// that returns a value.
std::vector<std::u16string> urls_of(const QZCA_PARAM_RESPONSE_CS& response) {
  std::vector<std::u16string> urls;
  const auto groups = response.Getresource_groups();
  for (int32_t g = 0; g < groups->count(); ++g) {
    const auto& group = groups->item(g);
    EXPECT_EQ(group->GetResourceSize(), 2u);
    EXPECT_EQ(group->GetResource()->count(), 2);
    // Items 0 and 1 are read only when both exist. A group of another size has already failed the
    // check above and leaves its URL out of the result.
    if (group->GetResource()->count() != 2) continue;
    const auto& song = group->GetResource()->item(0);
    const auto& lyrics = group->GetResource()->item(1);
    EXPECT_EQ(song->Getformat(), QZCA_RESOURCE_FORMAT_CS::qzca_resource_url);
    EXPECT_EQ(lyrics->Getformat(), QZCA_RESOURCE_FORMAT_CS::qzca_resource_text);
    EXPECT_NE(song->Getextend_buffer().view().find(u"\"title\""), std::u16string::npos);
    urls.emplace_back(song->Getcontent().view());
  }
  return urls;
}

TEST_F(ConversationTest, PlaylistTurnFromRequestToTheHostsAnswer) {
  const auto [result, id] = send_text(sdk_, "Play some music", full_context());
  ASSERT_EQ(result, 0);
  // A search from position 0 backwards can match only at the very start, so this asks whether the
  // id begins with "req-".
  ASSERT_EQ(id.rfind(u"req-", 0), 0u);
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, id); }));

  EXPECT_EQ(events_of(events_.values(), id),
            (std::vector<E>{E::qzca_event_on_request_start, E::qzca_event_on_recognize,
                            E::qzca_event_on_response, E::qzca_event_on_response,
                            E::qzca_event_on_idle}));
  // The delay report: 35 ms plus the text's length (15 bytes) modulo 40.
  EXPECT_EQ(delays_.values(), (std::vector<std::pair<std::u16string, uint64_t>>{{id, 50}}));

  // This request's records by position: 0 is the start, 1 the recognize event, 2 and 3 the two
  // responses, 4 the idle event. The references taken below point into this vector's records, so
  // it has to stay unchanged.
  std::vector<RequestEvent> mine;
  for (const RequestEvent& e : events_.values()) {
    if (e.voice_id == id) mine.push_back(e);
  }
  // Leaves out the last record, the idle event, which is checked at the end. With five records `i`
  // runs from 0 to 3; adding 1 on the left avoids the wrap that `size() - 1` would give on an
  // empty vector.
  for (size_t i = 0; i + 1 < mine.size(); ++i) {
    const auto& r = *mine[i].response;
    EXPECT_EQ(r.GetVoiceId(), String(id)) << i;
    // The start event comes before the transcript.
    EXPECT_EQ(r.Getrequest_text(), String(i == 0 ? u"" : u"Play some music")) << i;
    const auto context = r.Getcontext();
    // An ASSERT, since the following checks dereference the context.
    ASSERT_TRUE(context) << i;
    EXPECT_EQ(context->Getid(), String(u"ctx-e2e")) << i;
    EXPECT_EQ(context->Getwakeup_word(), String(u"Hey Quorin")) << i;
    EXPECT_EQ(context->Getrequest_param(), 0x1122334455667788ull) << i;
    EXPECT_EQ(context->Getwakeup_type(), QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_local_with_text);
    EXPECT_TRUE(context->Getvoice_request_begin()) << i;
    EXPECT_FALSE(context->Getvoice_request_end()) << i;
    EXPECT_TRUE(context->Getskill_info().name.is_absent()) << i;  // never read back
  }
  const auto& first = *mine[2].response;
  const auto& second = *mine[3].response;
  EXPECT_EQ(first.GetSkillInfo().id, String(u"skill.music"));
  EXPECT_EQ(first.Getresponse_type(), 2u);
  EXPECT_EQ(first.Getrsp_text(), String(u"Here is some music for you."));
  EXPECT_TRUE(first.Gethas_more_playlist());
  EXPECT_EQ(first.Getplay_behavior(), QZCA_PLAYLIST_ACTION_CS::qzca_playlist_replace_all);
  EXPECT_EQ(mine[2].extend_info, String(u"{\"response\":1,\"of\":2}"));
  // The length counts characters without a terminator: the text above, from brace to brace, has
  // 21.
  EXPECT_EQ(mine[2].extend_info_len, 21u);
  EXPECT_TRUE(second.Gethas_history_playlist());
  EXPECT_EQ(second.Getplay_behavior(), QZCA_PLAYLIST_ACTION_CS::qzca_playlist_enqueue_back);
  // A null text pointer arrives as the empty string.
  EXPECT_TRUE(second.Getrsp_text().empty());
  EXPECT_FALSE(second.Getrsp_text().is_absent());

  EXPECT_EQ(first.Getresource_groups_size(), 3u);
  EXPECT_EQ(second.Getresource_groups_size(), 2u);
  std::vector<std::u16string> urls = urls_of(first);
  for (const auto& url : urls_of(second)) urls.push_back(url);
  // Three groups from the first response and two from the second. The loop below builds its digit
  // from `i`, so the URLs must run from 101.mp3 to 105.mp3 across both responses, in this order.
  ASSERT_EQ(urls.size(), 5u);
  for (size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(urls[i], u"https://media.quorin-sim.invalid/song/10" +
                           std::u16string(1, static_cast<char16_t>(u'1' + i)) + u".mp3");
  }
  // UTF-8 titles arrive as the same characters.
  EXPECT_EQ(first.Getresource_groups()->item(1)->GetResource()->item(1)->Getcontent(),
            String(u"\u266A Caf\u00E9 Lumi\u00E8re \u266A"));
  // The idle event carries no record: a fresh one, its strings absent.
  EXPECT_TRUE(mine[4].response->GetVoiceId().is_absent());
  EXPECT_TRUE(mine[4].response->Getcontext() == nullptr);
}

// The text goes out as UTF-8 and must come back as UTF-16 twice: as the recognized request text
// and inside the spoken answer.
TEST_F(ConversationTest, NonAsciiTextSurvivesBothWays) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F dich, \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x8E\xA7";
  // The same text in UTF-16. The four bytes F0 9F 8E A7 are U+1F3A7, which takes the surrogate
  // pair D83C DFA7; the two-byte and three-byte characters take one unit each.
  const std::u16string host = u"Gr\u00FC\u00DF dich, \u4F60\u597D \xD83C\xDFA7";
  const auto [result, id] = send_text(sdk_, text);
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, id); }));
  // Without this flag the test would pass when no response event came, because the loop would then
  // compare nothing.
  bool answered = false;
  for (const RequestEvent& e : events_.values()) {
    if (e.voice_id != id || e.event != E::qzca_event_on_response) continue;
    answered = true;
    EXPECT_EQ(e.response->Getrequest_text(), String(host));
    EXPECT_EQ(e.response->Getrsp_text(), String(u"You said: " + host));
  }
  EXPECT_TRUE(answered);
}

// The two cases rule out other ways of combining the answers: requiring both to be true would stop
// the first case, and accepting either would let the second go on.
TEST_F(ConversationTest, TheLastHandlersAnswerDecidesWhetherTheRequestGoesOn) {
  struct Case {
    const char* name;
    bool first;
    bool last;
    bool goes_on;
  } cases[] = {
      {"false, then true: goes on", false, true, true},
      {"true, then false: stops", true, false, false},
  };
  // Both handlers answer at the recognize event of "hello there" only: the fixture's handler
  // `first`, a second handler after it `last`.
  auto deciding = [](E event, const Ref<QZCA_PARAM_RESPONSE_CS>& response) {
    // The text is compared as well as the event, so that "hello again", sent later with the same
    // handlers in place, is not stopped too.
    return event == E::qzca_event_on_recognize &&
           response->Getrequest_text() == String(u"hello there");
  };
  for (const Case& c : cases) {
    answer_ = [&](const RequestEvent& e) { return !deciding(e.event, e.response) || c.first; };
    // Lives for one pass of the loop, so the next case again starts with the fixture's handler
    // alone and adds its own after it.
    Scoped<CallBackOnRequest> last(
        &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
        [&](String, E event, Ref<QZCA_PARAM_RESPONSE_CS> response, String, uint32_t) {
          return !deciding(event, response) || c.last;
        });
    const auto [result, id] = send_text(sdk_, "hello there");
    ASSERT_EQ(result, 0) << c.name;
    if (c.goes_on) {
      EXPECT_TRUE(events_.wait([&](const auto& all) { return ended(all, id); })) << c.name;
      continue;
    }
    // The stand-in logs the false answer it got, and after that line it sends nothing more.
    const std::u16string stopping = id + u": event 4, host answered false: stopping";
    // The expected line contains this request's id, so a line logged for another request can't
    // satisfy the wait.
    ASSERT_TRUE(log_lines_.wait([&](const auto& lines) {
      return std::find(lines.begin(), lines.end(), stopping) != lines.end();
    })) << c.name;
    // A later request runs its whole course; the stopped one would have ended long before.
    const auto [later_result, later] = send_text(sdk_, "hello again");
    ASSERT_EQ(later_result, 0) << c.name;
    ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, later); })) << c.name;
    EXPECT_EQ(events_of(events_.values(), id),
              (std::vector<E>{E::qzca_event_on_request_start, E::qzca_event_on_recognize}))
        << c.name;
  }
}

TEST_F(ConversationTest, AHandlerCancelsItsRequestAndNothingFollows) {
  // The handler calls back into the library on the vendor's thread, at the recognize event.
  std::atomic<int32_t> cancelled{-1};
  answer_ = [&](const RequestEvent& e) {
    if (e.event == E::qzca_event_on_recognize) {
      // Stored before the event is recorded, so the result is there once the wait below has seen
      // two events. A value still at -1 would mean that the cancel was never called.
      cancelled = sdk_._quorin_request_cancel(String(e.voice_id));
    }
    return true;
  };
  const auto [result, id] = send_text(sdk_, "hello, then cancel");
  ASSERT_EQ(result, 0);
  // Waits for two events and not for the end: a cancelled request gets no idle event, and waiting
  // for one would use up the whole patience.
  ASSERT_TRUE(events_.wait([&](const auto& all) { return events_of(all, id).size() >= 2; }));
  EXPECT_EQ(cancelled.load(), 0);
  // A later request runs its whole course; the cancelled one would have ended long before.
  answer_ = [](const RequestEvent&) { return true; };
  const auto [later_result, later] = send_text(sdk_, "hello again");
  ASSERT_EQ(later_result, 0);
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, later); }));
  EXPECT_EQ(events_of(events_.values(), id),
            (std::vector<E>{E::qzca_event_on_request_start, E::qzca_event_on_recognize}));
  EXPECT_EQ(sdk_._quorin_request_cancel(String(id)), 5006);  // cancelled, so unknown now
  // An id that was never given out gets the same code as the cancelled one.
  EXPECT_EQ(sdk_._quorin_request_cancel(u"req-unknown"), 5006);
}

TEST_F(ConversationTest, CommandsListsAndSwitchesReachTheService) {
  auto cmd_id = std::make_shared<VOICE_ID_CS>();
  EXPECT_EQ(sdk_._quorin_request_cmd(cmd_id, u"volume", u"set", u"{\"level\":40}"), 0);
  EXPECT_EQ(cmd_id->Get().view().rfind(u"cmd-", 0), 0u);
  EXPECT_EQ(sdk_._quorin_request_cmd(cmd_id, u"", String(), String()), 5003);  // empty command

  Recorder<std::pair<std::u16string, int32_t>> uploads;
  // Registered before the list is sent, so its report can't be missed, and declared after
  // `uploads`, so the handler goes before the recorder it writes to.
  Scoped<CallBackOnQuorinUploadData> on_upload(&ClassDeviceSDK::add_callBackOnQuorinUploadData,
                                               &ClassDeviceSDK::remove_callBackOnQuorinUploadData,
                                               [&](String id, int32_t code) {
                                                 uploads.add({std::u16string(id.view()), code});
                                               });
  // One entry is a default-made String, which must not make the call fail. The result here covers
  // only the call; the outcome of the upload arrives later through the handler.
  EXPECT_EQ(sdk_._quorin_set_app_list(make_list<String>({u"com.example.music", String()})), 0);
  ASSERT_TRUE(uploads.wait_for_count(1));
  EXPECT_EQ(uploads.values()[0].first.rfind(u"upl-", 0), 0u);
  EXPECT_EQ(uploads.values()[0].second, 0);

  EXPECT_EQ(sdk_._quorin_set_words_list(QZCA_WORDS_TYPE_CS::qzca_words_contact,
                                        make_list<String>({u"Alice", u"\u674E\u6CE2"})),
            0);
  // An empty words list is refused with 5005, the code that a null state gets below.
  EXPECT_EQ(sdk_._quorin_set_words_list(QZCA_WORDS_TYPE_CS::qzca_words_cmd, make_list<String>()),
            5005);
  EXPECT_EQ(sdk_._quorin_enable_V2A(true), 0);
  EXPECT_EQ(sdk_._quorin_set_device_availability(-1), 0);
  auto state = std::make_shared<QZCA_PARAM_STATE_CS>();
  state->Setresource_name(u"Caf\u00E9");
  EXPECT_EQ(sdk_._quorin_report_state(state), 0);
  EXPECT_EQ(sdk_._quorin_report_state(nullptr), 5005);
}

}  // namespace
}  // namespace corvane::e2e
