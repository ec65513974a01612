/*
 * Pins the host enumerations to the integers the vendor library uses, so that a changed value or a
 * changed underlying type is caught here and not at the library boundary. The type check runs at
 * compile time and stops the build; the value check runs as one test over a table of members. Both
 * lists are kept by hand, so a new enumeration or member goes unchecked until it is added to them.
 */
#include "corvane/model/enums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace corvane {
namespace {

// True only for an exact match with int32_t: an enumeration over uint32_t has the same size but
// still gives false. E must be an enumeration, since underlying_type_t has no valid result for
// other types.
template <class E>
constexpr bool over_int32 = std::is_same_v<std::underlying_type_t<E>, int32_t>;
// One false term fails the whole assertion, and the message need not say which enumeration caused
// it.
static_assert(over_int32<QZCA_RUN_MODE_CS> && over_int32<QZCA_CHAT_TYPE_CS> &&
              over_int32<QZCA_EVENT_CS> && over_int32<QZCA_WAKEUP_PROFILE_CS> &&
              over_int32<QZCA_WAKEUP_TYPE_CS> && over_int32<QZCA_RESOURCE_FORMAT_CS> &&
              over_int32<QZCA_PLAYLIST_ACTION_CS> && over_int32<QZCA_AUDIO_DATA_FORMAT_CS> &&
              over_int32<QZCA_WORDS_TYPE_CS>);

// Scoped enumerations do not convert to integers implicitly, so the table needs this explicit step
// to hold members of different enumerations in one column.
template <class E>
constexpr int32_t v(E e) {
  // The cast keeps the value unchanged because the assertion above has fixed the underlying type;
  // for example, qzca_playlist_remove gives 6. From a wider type it could drop high bits and hide
  // a mismatch.
  return static_cast<int32_t>(e);
}

// Every member against the vendor library's value. The gaps matter most: remove is 6, the
// test environment 9, local and unknown resources 89 and 99.
TEST(HostEnumerations, MembersCarryTheVendorValues) {
  struct Case {
    // Points to a string literal and is used only to label a failure.
    const char* name;
    int32_t actual;
    // Written as a literal, never derived from the enumeration, or the comparison would prove
    // nothing.
    int32_t expected;
  };
  // Rows fill the fields by position: name, actual, expected. The array takes its size from the
  // rows, so adding one needs no other change.
  const Case cases[] = {
      {"run_mode_default", v(QZCA_RUN_MODE_CS::run_mode_default), 0},
      {"run_mode_debug", v(QZCA_RUN_MODE_CS::run_mode_debug), 1},
      {"run_mode_test_env", v(QZCA_RUN_MODE_CS::run_mode_test_env), 9},

      {"qzca_chat_via_voice", v(QZCA_CHAT_TYPE_CS::qzca_chat_via_voice), 0},
      {"qzca_chat_via_text", v(QZCA_CHAT_TYPE_CS::qzca_chat_via_text), 1},
      {"qzca_chat_only_tts", v(QZCA_CHAT_TYPE_CS::qzca_chat_only_tts), 2},
      {"qzca_chat_via_intent", v(QZCA_CHAT_TYPE_CS::qzca_chat_via_intent), 3},
      {"qzca_chat_via_wakeup_check", v(QZCA_CHAT_TYPE_CS::qzca_chat_via_wakeup_check), 4},

      {"qzca_event_on_idle", v(QZCA_EVENT_CS::qzca_event_on_idle), 0},
      {"qzca_event_on_request_start", v(QZCA_EVENT_CS::qzca_event_on_request_start), 1},
      {"qzca_event_on_speak", v(QZCA_EVENT_CS::qzca_event_on_speak), 2},
      {"qzca_event_on_silent", v(QZCA_EVENT_CS::qzca_event_on_silent), 3},
      {"qzca_event_on_recognize", v(QZCA_EVENT_CS::qzca_event_on_recognize), 4},
      {"qzca_event_on_response", v(QZCA_EVENT_CS::qzca_event_on_response), 5},
      {"qzca_event_on_tts", v(QZCA_EVENT_CS::qzca_event_on_tts), 6},
      {"qzca_event_on_response_intermediate", v(QZCA_EVENT_CS::qzca_event_on_response_intermediate),
       7},
      {"qzca_event_on_iot_info", v(QZCA_EVENT_CS::qzca_event_on_iot_info), 8},

      {"qzca_wakeup_profile_far", v(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_far), 0},
      {"qzca_wakeup_profile_near", v(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near), 1},

      {"qzca_wakeup_type_local", v(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_local), 0},
      {"qzca_wakeup_type_cloud", v(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_cloud), 1},
      {"qzca_wakeup_type_local_with_text", v(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_local_with_text),
       2},
      {"qzca_wakeup_type_free", v(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_free), 3},

      {"qzca_resource_url", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_url), 0},
      {"qzca_resource_text", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_text), 1},
      {"qzca_resource_tts_id", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_tts_id), 2},
      {"qzca_resource_tts_url", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_tts_url), 3},
      {"qzca_resource_location", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_location), 4},
      {"qzca_resource_command", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_command), 5},
      {"qzca_resource_intent", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_intent), 6},
      {"qzca_resource_remind", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_remind), 7},
      {"qzca_resource_local", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_local), 89},
      {"qzca_resource_unknown", v(QZCA_RESOURCE_FORMAT_CS::qzca_resource_unknown), 99},

      {"qzca_playlist_replace_all", v(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_replace_all), 0},
      {"qzca_playlist_enqueue_front", v(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_enqueue_front), 1},
      {"qzca_playlist_enqueue_back", v(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_enqueue_back), 2},
      {"qzca_playlist_replace_enqueue", v(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_replace_enqueue),
       3},
      {"qzca_playlist_update_enqueue", v(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_update_enqueue), 4},
      {"qzca_playlist_remove", v(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_remove), 6},

      {"qzca_audio_data_pcm", v(QZCA_AUDIO_DATA_FORMAT_CS::qzca_audio_data_pcm), 0},
      {"qzca_audio_data_silk", v(QZCA_AUDIO_DATA_FORMAT_CS::qzca_audio_data_silk), 1},
      {"qzca_audio_data_opus", v(QZCA_AUDIO_DATA_FORMAT_CS::qzca_audio_data_opus), 2},

      {"qzca_words_cmd", v(QZCA_WORDS_TYPE_CS::qzca_words_cmd), 0},
      {"qzca_words_contact", v(QZCA_WORDS_TYPE_CS::qzca_words_contact), 1},
      {"qzca_words_user_json", v(QZCA_WORDS_TYPE_CS::qzca_words_user_json), 2},
  };
  // EXPECT_EQ does not end the test on a mismatch, so one run reports all wrong members. They all
  // fail at this same line, and the streamed name tells them apart.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
}  // namespace corvane
