/* A host program in C: one device session through corvane's C interface on the stand-in
 * vendor library. It logs in, sends a text request and checks that the conversation service
 * heard the text it sent, then releases the device. Callbacks run on the vendor library's
 * threads: they only store what they saw into atomics, and the main thread waits for those.
 *
 *   c_host [LOCAL_FOLDER]      (default: the current folder) */
#define _POSIX_C_SOURCE 200809L

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvane/c/corvane.h"

#if defined(_WIN32)
#include <windows.h>
static void pause_ms(unsigned ms) { Sleep(ms); }
#else
#include <time.h>
static void pause_ms(unsigned ms) {
  struct timespec pause = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}
#endif

struct Session {
  atomic_int logged_in;           /* 0 waiting, 1 done */
  atomic_int login_error;
  _Atomic(corvane_string*) heard; /* the request's text as the service understood it */
};

static void on_login(void* user_data, int32_t error_code) {
  struct Session* session = user_data;
  atomic_store(&session->login_error, error_code);
  atomic_store(&session->logged_in, 1);
}

/* The response handle is lent for this call only; its request text is copied into a string
 * handle of our own, which the main thread releases. */
static int32_t on_request(void* user_data, const uint16_t* voice_id, size_t voice_id_length,
                          int32_t event, corvane_response* response, const uint16_t* extend_info,
                          size_t extend_info_length, uint32_t extend_info_len) {
  struct Session* session = user_data;
  (void)voice_id, (void)voice_id_length, (void)extend_info, (void)extend_info_length;
  (void)extend_info_len;
  if (event == CORVANE_EVENT_ON_RECOGNIZE) {
    corvane_string* text = NULL;
    if (corvane_response_get_request_text(&text, response) == CORVANE_OK) {
      corvane_string* before = atomic_exchange(&session->heard, text);
      corvane_string_release(before); /* null is refused harmlessly: nothing to release */
    }
  }
  return 1; /* nonzero: the request goes on */
}

/* Waits at most 10 s for *flag to become nonzero. */
static int wait_for(atomic_int* flag) {
  for (int waited = 0; waited < 10000 && !atomic_load(flag); ++waited) pause_ms(1);
  return atomic_load(flag);
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : ".";
  struct Session session = {0, -1, NULL};
  corvane_sdk* sdk = NULL;
  corvane_subscription* on_login_sub = NULL;
  corvane_subscription* on_request_sub = NULL;
  printf("corvane %s, C interface %d\n", corvane_library_version(), (int)corvane_c_version());
  if (corvane_c_version() / 10000 != CORVANE_C_VERSION_MAJOR) return 1;

  if (corvane_sdk_create(&sdk) != CORVANE_OK ||
      corvane_subscribe_login_complete(&on_login_sub, on_login, &session) != CORVANE_OK ||
      corvane_subscribe_request(&on_request_sub, on_request, &session) != CORVANE_OK) {
    return 1;
  }

  /* Strings are UTF-8 here (the _utf8 forms); CORVANE_NUL_TERMINATED reads to the zero byte. */
  const int32_t init = corvane_device_init_utf8(
      sdk, "SN-0001", CORVANE_NUL_TERMINATED, "my-license", CORVANE_NUL_TERMINATED, "my.app",
      CORVANE_NUL_TERMINATED, folder, CORVANE_NUL_TERMINATED, 1, 1, 1, CORVANE_RUN_MODE_DEFAULT);
  const int logged_in = init == CORVANE_OK && wait_for(&session.logged_in);
  printf("corvane_device_init: %s; login: %s\n", corvane_result_text(init),
         logged_in ? corvane_result_text(atomic_load(&session.login_error)) : "none");

  /* Results explain themselves: an absent binder list gives the library's own 5005. */
  printf("corvane_device_get_binder_list(NULL): %s\n",
         corvane_result_text(corvane_device_get_binder_list(sdk, NULL)));

  const char* text = "Gr\xC3\xBC\xC3\x9F dich! \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x8E\xA7";
  int came_back = 0;
  if (logged_in && atomic_load(&session.login_error) == 0 &&
      corvane_quorin_start_service(sdk) == CORVANE_OK) {
    corvane_voice_id* id = NULL;
    corvane_context* context = NULL;
    corvane_voice_id_create(&id);
    corvane_context_create(&context);
    const int32_t sent = corvane_quorin_request(sdk, id, CORVANE_CHAT_VIA_TEXT,
                                                (const uint8_t*)text, strlen(text),
                                                (uint32_t)strlen(text), context);
    printf("corvane_quorin_request: %s\n", corvane_result_text(sent));
    for (int waited = 0; sent == CORVANE_OK && waited < 10000 && !atomic_load(&session.heard);
         ++waited) {
      pause_ms(1);
    }
    const char* heard = "";
    corvane_string* understood = atomic_load(&session.heard);
    if (understood != NULL) corvane_string_utf8(&heard, NULL, understood);
    came_back = strcmp(heard, text) == 0;
    printf("sent \"%s\", heard \"%s\"\n", text, heard);
    corvane_context_release(context);
    corvane_voice_id_release(id);
  }

  /* Once corvane_device_uninit has returned no callback runs; the subscriptions end after. */
  printf("corvane_device_uninit: %s\n", corvane_result_text(corvane_device_uninit(sdk)));
  corvane_unsubscribe(on_request_sub);
  corvane_unsubscribe(on_login_sub);
  if (atomic_load(&session.heard) != NULL) corvane_string_release(atomic_load(&session.heard));
  corvane_sdk_release(sdk);
  return came_back ? 0 : 1;
}
