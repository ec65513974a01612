/* Bad input through the C interface, in one table: every row is a call that must give its
 * code instead of a crash or a C++ exception (null handles and out-pointers, numbers corvane
 * never gave out, handles of the wrong kind, released handles, indexes and lengths out of
 * range, allocations that cannot succeed), then the strings' rules: absent against empty,
 * units that cross unchanged, UTF-8 as corvane/host/utf8.h converts it. */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>

#include "corvane/c/c_test.h"

struct Case {
  const char* name;
  int32_t got;
  int32_t want;
};

static void check_cases(const struct Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (cases[i].got != cases[i].want) {
      char text[256];
      snprintf(text, sizeof text, "%s: %d (%s), expected %d (%s)", cases[i].name, cases[i].got,
               corvane_result_name(cases[i].got), cases[i].want,
               corvane_result_name(cases[i].want));
      test_failed(__FILE__, __LINE__, text);
    }
  }
}

static void on_login(void* user_data, int32_t error_code) { (void)user_data, (void)error_code; }

/* Rows that need handles made before the table: the table's initialisers run in no fixed
 * order, so none of them may change what another one sees. */
static void bad_handles(void) {
  corvane_sdk* sdk = NULL;
  corvane_binder* binder = NULL;
  corvane_binder* released = NULL;
  corvane_binder_list* list = NULL;
  corvane_string_list* words = NULL;
  corvane_voice_id* id = NULL;
  corvane_context* context = NULL;
  corvane_subscription* ended = NULL;
  CHECK_EQ(corvane_sdk_create(&sdk), CORVANE_OK);
  CHECK_EQ(corvane_binder_create(&binder), CORVANE_OK);
  CHECK_EQ(corvane_binder_create(&released), CORVANE_OK);
  CHECK_EQ(corvane_binder_release(released), CORVANE_OK);
  CHECK_EQ(corvane_binder_list_create(&list), CORVANE_OK);
  CHECK_EQ(corvane_binder_list_add(list, binder), CORVANE_OK);
  CHECK_EQ(corvane_string_list_create(&words), CORVANE_OK);
  CHECK_EQ(corvane_voice_id_create(&id), CORVANE_OK);
  CHECK_EQ(corvane_context_create(&context), CORVANE_OK);
  CHECK_EQ(corvane_subscribe_login_complete(&ended, on_login, NULL), CORVANE_OK);
  CHECK_EQ(corvane_unsubscribe(ended), CORVANE_OK);

  corvane_binder* item = NULL;
  corvane_string* string = NULL;
  corvane_subscription* subscription = NULL;
  int32_t number = 0;
  const uint8_t bytes[4] = {'a', 'b', 'c', 'd'};
  const uint16_t units[2] = {'h', 'i'};
  /* A length that fits size_t but no allocation (2^62 bytes of units), and one beyond what
   * a string can hold at all. */
  const size_t unallocatable = (size_t)1 << 61;
  const size_t beyond_any = SIZE_MAX - 1;
  corvane_sdk* never_made = (corvane_sdk*)(uintptr_t)0x1234;
  corvane_sdk* far_away = (corvane_sdk*)(uintptr_t)0x7ffdeadbeef0;

  const struct Case cases[] = {
      {"null sdk", corvane_device_uninit(NULL), CORVANE_MISSING_ARGUMENT},
      {"null out of create", corvane_sdk_create(NULL), CORVANE_MISSING_ARGUMENT},
      {"null out of a getter", corvane_binder_get_gender(NULL, binder), CORVANE_MISSING_ARGUMENT},
      {"null record of a getter", corvane_binder_get_gender(&number, NULL),
       CORVANE_MISSING_ARGUMENT},
      {"null function", corvane_subscribe_log(&subscription, NULL, NULL), CORVANE_MISSING_ARGUMENT},
      {"null out of subscribe", corvane_subscribe_login_complete(NULL, on_login, NULL),
       CORVANE_MISSING_ARGUMENT},
      {"null skill to set", corvane_context_set_skill_info(context, NULL),
       CORVANE_MISSING_ARGUMENT},
      {"absent binder list (the operation's own 5005)", corvane_device_get_binder_list(sdk, NULL),
       CORVANE_MISSING_ARGUMENT},
      {"absent user name (the operation's own 5005)", corvane_device_erase_binder(sdk, NULL, 0),
       CORVANE_MISSING_ARGUMENT},
      {"absent raw data",
       corvane_quorin_request(sdk, id, CORVANE_CHAT_VIA_TEXT, NULL, 0, 0, context),
       CORVANE_MISSING_ARGUMENT},
      {"empty word list", corvane_quorin_set_words_list(sdk, CORVANE_WORDS_CMD, words),
       CORVANE_MISSING_ARGUMENT},
      {"a number never given out", corvane_device_uninit(never_made), CORVANE_BAD_HANDLE},
      {"a pointer-like number", corvane_device_uninit(far_away), CORVANE_BAD_HANDLE},
      {"decode with a bad sdk", corvane_quorin_decode_utf8(never_made, U8("k"), U8("a"), U8("b")),
       CORVANE_BAD_HANDLE},
      {"a binder as a context",
       corvane_context_get_speak_timeout((uint32_t*)&number, (corvane_context*)binder),
       CORVANE_WRONG_HANDLE},
      {"a binder as the sdk", corvane_device_uninit((corvane_sdk*)binder), CORVANE_WRONG_HANDLE},
      {"a list as a binder", corvane_binder_release((corvane_binder*)list), CORVANE_WRONG_HANDLE},
      {"a context where the profile goes",
       corvane_device_get_device_profile(sdk, (corvane_profile*)context), CORVANE_WRONG_HANDLE},
      {"a released binder read", corvane_binder_get_type(&number, released),
       CORVANE_RELEASED_HANDLE},
      {"a released binder released", corvane_binder_release(released), CORVANE_RELEASED_HANDLE},
      {"a released binder added", corvane_binder_list_add(list, released), CORVANE_RELEASED_HANDLE},
      {"an ended subscription ended", corvane_unsubscribe(ended), CORVANE_RELEASED_HANDLE},
      {"index -1", corvane_binder_list_item(&item, list, -1), CORVANE_OUT_OF_RANGE},
      {"index == count", corvane_binder_list_item(&item, list, 1), CORVANE_OUT_OF_RANGE},
      {"string list index 0 of none", corvane_string_list_item(&string, words, 0),
       CORVANE_OUT_OF_RANGE},
      {"request length beyond its bytes",
       corvane_quorin_request(sdk, id, CORVANE_CHAT_VIA_TEXT, bytes, 4, 5, context),
       CORVANE_OUT_OF_RANGE},
      {"a length with a null string", corvane_binder_set_remark(binder, NULL, 3),
       CORVANE_BAD_LENGTH},
      {"a length with null UTF-8", corvane_binder_set_remark_utf8(binder, NULL, 1),
       CORVANE_BAD_LENGTH},
      {"a length with null bytes",
       corvane_quorin_request(sdk, id, CORVANE_CHAT_VIA_TEXT, NULL, 2, 0, context),
       CORVANE_BAD_LENGTH},
      {"a string longer than any", corvane_string_create(&string, units, beyond_any),
       CORVANE_BAD_LENGTH},
  };
  check_cases(cases, sizeof cases / sizeof cases[0]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  /* The sanitizers' allocators end the program on an allocation no memory holds, where the
   * C++ runtime throws std::bad_alloc; so these rows run in the other builds only. */
  const struct Case no_memory[] = {
      {"a string no memory holds", corvane_string_create(&string, units, unallocatable),
       CORVANE_NO_MEMORY},
      {"a request no memory holds",
       corvane_quorin_request(sdk, id, CORVANE_CHAT_VIA_TEXT, bytes, unallocatable * 2, 0, context),
       CORVANE_NO_MEMORY},
  };
  check_cases(no_memory, sizeof no_memory / sizeof no_memory[0]);
#else
  (void)unallocatable;
#endif
  /* Nothing was written through the out-pointers of the failed calls. */
  CHECK(item == NULL && string == NULL && subscription == NULL);

  corvane_context_release(context);
  corvane_voice_id_release(id);
  corvane_string_list_release(words);
  corvane_binder_list_release(list);
  corvane_binder_release(binder);
  corvane_sdk_release(sdk);
}

/* Absent and empty stay apart; every unit crosses unchanged; UTF-8 follows utf8.h. */
static void strings(void) {
  corvane_binder* binder = NULL;
  corvane_string* string = NULL;
  const uint16_t* units = NULL;
  size_t length = 99;
  const char* text = NULL;
  CHECK_EQ(corvane_binder_create(&binder), CORVANE_OK);

  CHECK_EQ(corvane_binder_get_remark(&string, binder), CORVANE_OK);
  CHECK(string == NULL); /* a fresh record's strings are absent */
  CHECK_EQ(corvane_binder_set_remark(binder, (const uint16_t*)u"", 0), CORVANE_OK);
  CHECK_EQ(corvane_binder_get_remark(&string, binder), CORVANE_OK);
  CHECK(string != NULL);
  CHECK_EQ(corvane_string_utf16(&units, &length, string), CORVANE_OK);
  CHECK(units != NULL && length == 0 && units[0] == 0);
  corvane_string_release(string);
  CHECK_EQ(corvane_binder_set_remark(binder, NULL, CORVANE_NUL_TERMINATED), CORVANE_OK);
  CHECK_EQ(corvane_binder_get_remark(&string, binder), CORVANE_OK);
  CHECK(string == NULL);

  /* Lone surrogates and a zero unit cross both ways unchanged; UTF-8 shows U+FFFD for each
   * lone surrogate. */
  const uint16_t odd[] = {0xD800, 'A', 0, 0xDFFF, 0xD83C, 0xDFA7};
  CHECK_EQ(corvane_binder_set_nick_name(binder, odd, 6), CORVANE_OK);
  CHECK_EQ(corvane_binder_get_nick_name(&string, binder), CORVANE_OK);
  CHECK_EQ(corvane_string_utf16(&units, &length, string), CORVANE_OK);
  CHECK(length == 6 && memcmp(units, odd, sizeof odd) == 0 && units[6] == 0);
  CHECK_EQ(corvane_string_utf8(&text, &length, string), CORVANE_OK);
  CHECK(length == 12 && memcmp(text,
                               "\xEF\xBF\xBD"
                               "A\0"
                               "\xEF\xBF\xBD"
                               "\xF0\x9F\x8E\xA7",
                               12) == 0);
  corvane_string_release(string);

  /* Malformed UTF-8: one U+FFFD per maximal subpart. */
  struct {
    const char* name;
    const char* utf8;
    size_t length;
    uint16_t want[4];
    size_t want_length;
  } rows[] = {
      {"overlong", "\xC0\xAF", 2, {0xFFFD, 0xFFFD}, 2},
      {"truncated then A",
       "\xF0\x9F\x8E"
       "A",
       4,
       {0xFFFD, 'A'},
       2},
      {"encoded surrogate", "\xED\xA0\x80", 3, {0xFFFD, 0xFFFD, 0xFFFD}, 3},
      {"up to the zero byte", "ok\0no", CORVANE_NUL_TERMINATED, {'o', 'k'}, 2},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    CHECK_EQ(corvane_string_create_utf8(&string, rows[i].utf8, rows[i].length), CORVANE_OK);
    CHECK_EQ(corvane_string_utf16(&units, &length, string), CORVANE_OK);
    if (length != rows[i].want_length ||
        memcmp(units, rows[i].want, length * sizeof(uint16_t)) != 0) {
      test_failed(__FILE__, __LINE__, rows[i].name);
    }
    corvane_string_release(string);
  }

  /* A string created from nothing is absent: no handle. */
  string = (corvane_string*)binder;
  CHECK_EQ(corvane_string_create(&string, NULL, 0), CORVANE_OK);
  CHECK(string == NULL);
  corvane_binder_release(binder);
}

/* Handles share their record; a skill is a copy; a retained handle outlives one release. */
static void sharing(void) {
  corvane_response* response = NULL;
  corvane_context* context = NULL;
  corvane_context* again = NULL;
  corvane_skill* skill = NULL;
  corvane_string* text = NULL;
  uint32_t timeout = 0;
  CHECK_EQ(corvane_response_create(&response), CORVANE_OK);
  CHECK_EQ(corvane_response_get_context(&context, response), CORVANE_OK);
  CHECK(context == NULL);
  CHECK_EQ(corvane_context_create(&context), CORVANE_OK);
  CHECK_EQ(corvane_response_set_context(response, context), CORVANE_OK);
  CHECK_EQ(corvane_context_set_speak_timeout(context, 4000), CORVANE_OK);
  CHECK_EQ(corvane_response_get_context(&again, response), CORVANE_OK);
  CHECK_EQ(corvane_context_get_speak_timeout(&timeout, again), CORVANE_OK);
  CHECK_EQ(timeout, 4000);
  CHECK(again != context); /* two handles, one record */
  CHECK_EQ(corvane_context_retain(again), CORVANE_OK);
  CHECK_EQ(corvane_context_release(again), CORVANE_OK);
  CHECK_EQ(corvane_context_get_speak_timeout(&timeout, again), CORVANE_OK);
  CHECK_EQ(corvane_context_release(again), CORVANE_OK);
  CHECK_EQ(corvane_context_release(again), CORVANE_RELEASED_HANDLE);

  CHECK_EQ(corvane_context_get_skill_info(&skill, context), CORVANE_OK);
  CHECK_EQ(corvane_skill_set_name_utf8(skill, U8("changed")), CORVANE_OK);
  CHECK_EQ(corvane_skill_release(skill), CORVANE_OK);
  CHECK_EQ(corvane_context_get_skill_info(&skill, context), CORVANE_OK);
  CHECK_EQ(corvane_skill_get_name(&text, skill), CORVANE_OK);
  CHECK(text == NULL); /* the record's skill is unchanged until it is set back */
  CHECK_EQ(corvane_skill_set_name_utf8(skill, U8("changed")), CORVANE_OK);
  CHECK_EQ(corvane_context_set_skill_info(context, skill), CORVANE_OK);
  CHECK_EQ(corvane_skill_release(skill), CORVANE_OK);
  CHECK_EQ(corvane_context_get_skill_info(&skill, context), CORVANE_OK);
  CHECK_EQ(corvane_skill_get_name(&text, skill), CORVANE_OK);
  CHECK(take_utf8_equal(text, "changed"));
  corvane_skill_release(skill);

  /* Flags come back as 0 and 1 whatever nonzero value went in. */
  int32_t flag = 7;
  CHECK_EQ(corvane_context_set_voice_request_end(context, -5), CORVANE_OK);
  CHECK_EQ(corvane_context_get_voice_request_end(&flag, context), CORVANE_OK);
  CHECK_EQ(flag, 1);
  corvane_context_release(context);
  corvane_response_release(response);
}

static void result_texts(void) {
  const int32_t codes[] = {CORVANE_OK,
                           CORVANE_FAILED,
                           CORVANE_MISSING_ARGUMENT,
                           CORVANE_NO_MEMORY,
                           CORVANE_OUT_OF_RANGE,
                           CORVANE_BAD_LENGTH,
                           CORVANE_BAD_HANDLE,
                           CORVANE_WRONG_HANDLE,
                           CORVANE_RELEASED_HANDLE,
                           CORVANE_INTERNAL_FAILURE};
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
    const char* text = corvane_result_text(codes[i]);
    char number[32];
    snprintf(number, sizeof number, "(%d)", codes[i]);
    CHECK(strstr(text, number) != NULL);
    CHECK(strcmp(corvane_result_name(codes[i]), "unknown") != 0);
    /* A known code's text stays where it is. */
    CHECK(corvane_result_text(codes[i]) == text);
  }
  CHECK(strcmp(corvane_result_name(CORVANE_NO_MEMORY), "no_memory") == 0);
  CHECK(strcmp(corvane_result_text(42), "unknown result code 42") == 0);
  CHECK(strcmp(corvane_result_name(42), "unknown") == 0);
  CHECK(strcmp(corvane_library_version(), "") != 0);
  CHECK_EQ(corvane_c_version(), CORVANE_C_VERSION);
}

int main(void) {
  bad_handles();
  strings();
  sharing();
  result_texts();
  return test_result("c_bad_input_test");
}
