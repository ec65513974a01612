// Every enumeration's members by name, the gaps between them by number.
#include "corvane/session/to_string.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ToString, NamesMembersAndNumbersTheRest) {
  struct Case {
    std::string got;
    const char* want;
  };
  const Case cases[] = {
      {to_string(QZCA_RUN_MODE_CS::run_mode_test_env), "run_mode_test_env"},
      {to_string(static_cast<QZCA_RUN_MODE_CS>(2)), "QZCA_RUN_MODE_CS(2)"},
      {to_string(QZCA_CHAT_TYPE_CS::qzca_chat_via_wakeup_check), "qzca_chat_via_wakeup_check"},
      {to_string(QZCA_EVENT_CS::qzca_event_on_idle), "qzca_event_on_idle"},
      {to_string(QZCA_EVENT_CS::qzca_event_on_iot_info), "qzca_event_on_iot_info"},
      {to_string(static_cast<QZCA_EVENT_CS>(20)), "QZCA_EVENT_CS(20)"},
      {to_string(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near), "qzca_wakeup_profile_near"},
      {to_string(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_free), "qzca_wakeup_type_free"},
      {to_string(QZCA_RESOURCE_FORMAT_CS::qzca_resource_local), "qzca_resource_local"},
      {to_string(static_cast<QZCA_RESOURCE_FORMAT_CS>(8)), "QZCA_RESOURCE_FORMAT_CS(8)"},
      {to_string(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_remove), "qzca_playlist_remove"},
      {to_string(static_cast<QZCA_PLAYLIST_ACTION_CS>(5)), "QZCA_PLAYLIST_ACTION_CS(5)"},
      {to_string(QZCA_AUDIO_DATA_FORMAT_CS::qzca_audio_data_opus), "qzca_audio_data_opus"},
      {to_string(QZCA_WORDS_TYPE_CS::qzca_words_user_json), "qzca_words_user_json"},
      {to_string(LogLevel::warning), "warning"},
      {to_string(static_cast<LogLevel>(0)), "LogLevel(0)"},
      {to_string(session_errc::text_unrepresentable), "text_unrepresentable"},
      {to_string(TextFit::kTooLong), "kTooLong"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace corvane
