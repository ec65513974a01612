/* A whole device session through the C interface on the stand-in vendor library, written as a
 * C host writes one: start-up and login, identity and profile, a nickname, binders with a bind
 * request that a user makes after a QR code and the host accepts, a text and a voice request
 * with their responses, resource groups and resources, a command, a state report, word and app
 * lists, the switches, a decode, and release, after which no callback comes. Callbacks run on
 * the stand-in's threads; they only count and keep handles, and the test thread checks. */
#define _POSIX_C_SOURCE 200809L

#include "corvane/c/c_test.h"

/* What the callbacks saw; each counter is bumped last, after what it announces is stored. */
static atomic_int logins, login_error = -1, logouts, net_status, avatars, log_lines;
/* The counters ending in _ok grow only when the content was right as well, so waiting on one of
   them checks the content and the arrival together. */
static atomic_int nicknames, nickname_ok, qr_codes, qr_ok, verifies, binder_changes;
/* Two of these must stay at 0 to the end: delay_calls_after_unsubscribe and cmd_results. */
static atomic_int uploads, upload_ok, delays, delay_calls_after_unsubscribe, cmd_results;
/* request_events is indexed by the event number, 0 to 8, and is cleared for each request. idles
   and bad_ids run on over the whole session. */
static atomic_int request_events[9], idles, bad_ids, calls_after_release;
/* 0 while the session runs, 1 while corvane_device_uninit is under way, 2 once it has returned. */
static atomic_int releasing;
/* Holds one retained reference, put there by on_request. conversation() takes it over and releases
   it. */
static _Atomic(corvane_response*) first_response;
/* Holds the reference that on_verify retained, until binders() releases it at its end. */
static _Atomic(corvane_binder*) visitor;
/* Written by the test thread and read by on_delay on another thread, hence atomic. */
static _Atomic(corvane_subscription*) delay_subscription;

/* Calls that come while releasing is 1 are allowed, since the release may still be delivering;
   from 2 on each one counts as an error. on_logout and on_cmd_result do not report here, as
   release() checks their own counters for exact values. */
static void any_call(void) {
  if (atomic_load(&releasing) == 2) atomic_fetch_add(&calls_after_release, 1);
}

static void on_login(void* user_data, int32_t error_code) {
  /* The address given at subscription must come back unchanged; on_delay makes the same check with
     another address. */
  CHECK(user_data == &logins);
  /* The code is stored before the counter moves. start() waits for the counter and then reads the
     code, so the reverse order could let it read the initial -1. */
  atomic_store(&login_error, error_code);
  atomic_fetch_add(&logins, 1);
  any_call();
}
static void on_logout(void* user_data, int32_t error_code) {
  (void)user_data;
  CHECK_EQ(error_code, 0);
  atomic_fetch_add(&logouts, 1);
}
static void on_net_status(void* user_data, int32_t status) {
  (void)user_data;
  (void)status;
  atomic_fetch_add(&net_status, 1);
  any_call();
}
static void on_avatar(void* user_data, int32_t error_code, const uint16_t* url, size_t length) {
  (void)user_data;
  CHECK_EQ(error_code, 0);
  CHECK(url != NULL && length > 0);
  atomic_fetch_add(&avatars, 1);
  any_call();
}
static void on_log(void* user_data, int32_t level, const uint16_t* tag, size_t tag_length,
                   const uint16_t* filename, size_t filename_length, int32_t line,
                   const uint16_t* funcname, size_t funcname_length, const uint16_t* data,
                   size_t data_length) {
  (void)user_data, (void)level, (void)tag_length, (void)filename_length, (void)line;
  (void)funcname_length;
  /* Strings of a callback are never absent here: null C strings arrive as empty ones. */
  CHECK(tag != NULL && filename != NULL && funcname != NULL && data != NULL);
  /* A log line must have text, while tag, filename and funcname may be empty. */
  CHECK(data_length > 0);
  atomic_fetch_add(&log_lines, 1);
  any_call();
}
static void on_nickname(void* user_data, int32_t error_code, const uint16_t* nickname,
                        size_t length) {
  (void)user_data;
  /* The text is compared as well as the code, so a report of some other nickname does not satisfy
     the wait in identity(). */
  if (error_code == 0 && units_equal_ascii(nickname, length, "Kitchen speaker")) {
    atomic_fetch_add(&nickname_ok, 1);
  }
  atomic_fetch_add(&nicknames, 1);
  any_call();
}
static void on_qr_code(void* user_data, int32_t error_code, const uint16_t* path, size_t length,
                       uint32_t expire_time, uint32_t expire_in) {
  (void)user_data, (void)expire_time;
  /* A failed refresh, an empty path or a code that has already expired leaves qr_ok alone, and the
     wait in binders() then finds nothing. */
  if (error_code == 0 && path != NULL && length > 0 && expire_in > 0) atomic_fetch_add(&qr_ok, 1);
  atomic_fetch_add(&qr_codes, 1);
  any_call();
}
/* Keeps the first binder that asks: the lent handle, retained, outlives the call. */
static void on_verify(void* user_data, corvane_binder* binder) {
  (void)user_data;
  /* The value the exchange expects. It has to be a variable, because a failed exchange writes the
     pointer it found into it. */
  corvane_binder* none = NULL;
  CHECK_EQ(corvane_binder_retain(binder), CORVANE_OK);
  /* The retain comes before the exchange because the test thread may use and release the binder as
     soon as visitor is set. When another binder is already kept, the exchange fails and the
     reference just taken is given back. */
  if (!atomic_compare_exchange_strong(&visitor, &none, binder)) corvane_binder_release(binder);
  atomic_fetch_add(&verifies, 1);
  any_call();
}
static void on_binder_list(void* user_data, int32_t error_code, corvane_binder_list* list) {
  (void)user_data;
  /* Starting at -1 makes a count that was never written fail the check below, while 0, an empty
     list, passes. The list is only read during the call, so it is not retained. */
  int32_t count = -1;
  CHECK_EQ(error_code, 0);
  CHECK_EQ(corvane_binder_list_count(&count, list), CORVANE_OK);
  CHECK(count >= 0);
  atomic_fetch_add(&binder_changes, 1);
  any_call();
}
static void on_upload(void* user_data, const uint16_t* voice_id, size_t length, int32_t result) {
  (void)user_data;
  /* The length is tested first, so units 0 and 3 exist when they are read. An accepted id has 'u',
     two units that are not compared, '-', and at least one unit more. */
  if (result == 0 && length > 4 && voice_id[0] == 'u' && voice_id[3] == '-') {
    atomic_fetch_add(&upload_ok, 1);
  }
  atomic_fetch_add(&uploads, 1);
  any_call();
}
/* Ends its own subscription on its first call: it is not called again. */
static int32_t on_delay(void* user_data, const uint16_t* voice_id, size_t length, uint64_t time) {
  (void)voice_id, (void)length, (void)time;
  CHECK(user_data == &delay_subscription);
  /* atomic_fetch_add returns the old value: the first call gets 0 and unsubscribes, and a second
     would get 1 and be counted as a call that should not have come. */
  if (atomic_fetch_add(&delays, 1) == 0) {
    /* The unsubscribe happens inside the very callback it ends, so it must return without waiting
       for that callback to finish. */
    CHECK_EQ(corvane_unsubscribe(atomic_load(&delay_subscription)), CORVANE_OK);
  } else {
    atomic_fetch_add(&delay_calls_after_unsubscribe, 1);
  }
  any_call();
  return 1;
}
static void on_cmd_result(void* user_data, const uint16_t* voice_id, size_t voice_id_length,
                          int32_t error_code, const uint16_t* json, size_t json_length) {
  (void)user_data, (void)voice_id, (void)voice_id_length, (void)error_code, (void)json;
  (void)json_length;
  atomic_fetch_add(&cmd_results, 1);
}
/* Counts each event and keeps the first response of the request under way. */
static int32_t on_request(void* user_data, const uint16_t* voice_id, size_t voice_id_length,
                          int32_t event, corvane_response* response, const uint16_t* extend_info,
                          size_t extend_info_length, uint32_t extend_info_len) {
  (void)user_data, (void)extend_info, (void)extend_info_length, (void)extend_info_len;
  /* The length test guards the two reads. A wrong id is only counted here; conversation() checks
     the count once, after both of its requests. */
  if (voice_id_length < 4 || voice_id[0] != 'r' || voice_id[3] != '-')
    atomic_fetch_add(&bad_ids, 1);
  CHECK(response != NULL);
  if (event == CORVANE_EVENT_ON_RESPONSE) {
    corvane_response* none = NULL;
    CHECK_EQ(corvane_response_retain(response), CORVANE_OK);
    /* The response is lent for the call, so it is retained before it is published. The voice
       request brings two responses: the first fills the empty slot, the second finds it taken and
       is released at once. */
    if (!atomic_compare_exchange_strong(&first_response, &none, response)) {
      corvane_response_release(response);
    }
  }
  /* The range test keeps an unexpected event number from writing outside the nine counters. */
  if (event >= 0 && event < 9) atomic_fetch_add(&request_events[event], 1);
  /* This must stay after the response is stored and the event counted: request() wakes on idles,
     and conversation() then reads both without waiting again. */
  if (event == CORVANE_EVENT_ON_IDLE) atomic_fetch_add(&idles, 1);
  any_call();
  return 1;
}

/* KEEP does not test the index. subscribe_all keeps twelve, so the array has to grow before a
   seventeenth is added. */
static corvane_subscription* subscriptions[16];
static int subscription_count;
/* Keeps the subscription a call wrote to `s` (read after the call: C leaves the order in
 * which a call's arguments are evaluated open). */
#define KEEP(call)                           \
  do {                                       \
    CHECK_EQ(call, CORVANE_OK);              \
    CHECK(s != NULL);                        \
    subscriptions[subscription_count++] = s; \
  } while (0)

/* Runs before start(), because log lines come during corvane_device_init and the login soon after;
   later subscriptions could miss them. */
static void subscribe_all(void) {
  /* KEEP uses this variable by its name, so it must be called s and be what the call writes to. */
  corvane_subscription* s = NULL;
  KEEP(corvane_subscribe_login_complete(&s, on_login, &logins));
  KEEP(corvane_subscribe_logout_complete(&s, on_logout, NULL));
  KEEP(corvane_subscribe_net_status_change(&s, on_net_status, NULL));
  KEEP(corvane_subscribe_avatar_update(&s, on_avatar, NULL));
  KEEP(corvane_subscribe_log(&s, on_log, NULL));
  KEEP(corvane_subscribe_nickname_update(&s, on_nickname, NULL));
  KEEP(corvane_subscribe_qr_code_refresh(&s, on_qr_code, NULL));
  KEEP(corvane_subscribe_binder_verify(&s, on_verify, NULL));
  KEEP(corvane_subscribe_binder_list_change(&s, on_binder_list, NULL));
  KEEP(corvane_subscribe_quorin_upload_data(&s, on_upload, NULL));
  KEEP(corvane_subscribe_request_cmd(&s, on_cmd_result, NULL));
  KEEP(corvane_subscribe_request(&s, on_request, NULL));
  /* Ended by its own callback: not kept. */
  CHECK_EQ(corvane_subscribe_net_delay(&s, on_delay, &delay_subscription), CORVANE_OK);
  /* on_delay loads this to end itself, so it has to be set before the session starts and delays
     can be reported. */
  atomic_store(&delay_subscription, s);
}

static void start(corvane_sdk* sdk) {
  char folder[1024];
  make_folder(folder, sizeof folder, "c_session_device");
  /* Comparing with a count taken here leaves out lines logged before the init call. */
  const int lines_before = atomic_load(&log_lines);
  /* U8 supplies a literal together with its length, two arguments at once. folder is filled at run
     time, so its length is given as CORVANE_NUL_TERMINATED. */
  CHECK_EQ(corvane_device_init_utf8(sdk, U8("SN-C-0001"), U8("license-c"), U8("corvane.c"), folder,
                                    CORVANE_NUL_TERMINATED, 7, 1, 1, CORVANE_RUN_MODE_DEFAULT),
           CORVANE_OK);
  /* CORVANE_OK from the init call does not yet mean logged in. The outcome comes through on_login,
     so login_error is read only after this wait. */
  CHECK(wait_for(&logins, 1));
  CHECK_EQ(atomic_load(&login_error), 0);
  CHECK(wait_for(&net_status, 1));
  CHECK(wait_for(&avatars, 1));
  /* corvane_device_init's log lines come during the call. */
  CHECK(atomic_load(&log_lines) > lines_before);
  CHECK_EQ(corvane_quorin_start_service(sdk), CORVANE_OK);
}

static void identity(corvane_sdk* sdk) {
  corvane_string* version = NULL;
  uint64_t uin = 0;
  CHECK_EQ(corvane_device_get_sdk_version(&version, sdk), CORVANE_OK);
  const char* text = NULL;
  CHECK_EQ(corvane_string_utf8(&text, NULL, version), CORVANE_OK);
  /* text belongs to the version string, so it is examined before that string is released. The
     check asks for a dot and no particular version. */
  CHECK(text != NULL && strchr(text, '.') != NULL);
  corvane_string_release(version);
  CHECK_EQ(corvane_device_get_uin(&uin, sdk), CORVANE_OK);
  CHECK(uin != 0);

  corvane_profile* profile = NULL;
  corvane_string* name = NULL;
  /* The profile must exist before the call below, which fills it and does not create one. */
  CHECK_EQ(corvane_profile_create(&profile), CORVANE_OK);
  CHECK_EQ(corvane_device_get_device_profile(sdk, profile), CORVANE_OK);
  CHECK_EQ(corvane_profile_get_default_device_name(&name, profile), CORVANE_OK);
  CHECK(name != NULL);
  corvane_string_release(name);
  corvane_profile_release(profile);

  CHECK_EQ(corvane_device_update_device_nickname_utf8(sdk, U8("Kitchen speaker")), CORVANE_OK);
  /* Waits for nickname_ok, so the callback must have brought back the very name that was sent. */
  CHECK(wait_for(&nickname_ok, 1));
}

/* The binder of `list` whose user name is `user_name`, or null; the caller releases it. */
static corvane_binder* find_binder(corvane_binder_list* list, const char* user_name) {
  /* If the count cannot be read, 0 stays and the loop does not run, which gives null. */
  int32_t count = 0;
  CHECK_EQ(corvane_binder_list_count(&count, list), CORVANE_OK);
  for (int32_t i = 0; i < count; ++i) {
    corvane_binder* binder = NULL;
    corvane_string* name = NULL;
    CHECK_EQ(corvane_binder_list_item(&binder, list, i), CORVANE_OK);
    CHECK_EQ(corvane_binder_get_user_name(&name, binder), CORVANE_OK);
    const char* text = NULL;
    CHECK_EQ(corvane_string_utf8(&text, NULL, name), CORVANE_OK);
    /* The answer is saved in found because text points into name, which is released on the next
       line. */
    const int found = text != NULL && strcmp(text, user_name) == 0;
    corvane_string_release(name);
    /* The match leaves with its reference, which the caller now owns; a binder that does not match
       is released before the next one is fetched. */
    if (found) return binder;
    corvane_binder_release(binder);
  }
  return NULL;
}

static void binders(corvane_sdk* sdk) {
  corvane_binder_list* list = NULL;
  CHECK_EQ(corvane_binder_list_create(&list), CORVANE_OK);
  CHECK_EQ(corvane_device_get_binder_list(sdk, list), CORVANE_OK);
  corvane_binder* libo = find_binder(list, "u_10002_libo");
  CHECK(libo != NULL);
  /* The getters run only on a real handle; a missing binder has already been reported by the
     CHECK. */
  if (libo != NULL) {
    corvane_string* nick = NULL;
    int32_t type = 0;
    CHECK_EQ(corvane_binder_get_nick_name(&nick, libo), CORVANE_OK);
    /* The name is two characters of three UTF-8 bytes each, which shows that text outside ASCII
       survives the conversions. No release follows take_utf8_equal, here or below. */
    CHECK(take_utf8_equal(nick, "\xE6\x9D\x8E\xE6\xB3\xA2")); /* 李波 */
    CHECK_EQ(corvane_binder_get_type(&type, libo), CORVANE_OK);
    CHECK_EQ(type, 1);
    corvane_binder_release(libo);
  }
  CHECK_EQ(corvane_device_get_all_unverify_bind_request(sdk, list), CORVANE_OK);
  corvane_binder* dan = find_binder(list, "u_20001_dan");
  CHECK(dan != NULL);
  corvane_binder_release(dan);

  /* A QR code, then a user who scans it and asks to bind; the host accepts. */
  const int changes = atomic_load(&binder_changes);
  /* changes was read before this call, so list changes from earlier do not count: if it was 2, the
     wait after the acceptance needs a third. */
  CHECK_EQ(corvane_device_refresh_qr_code(sdk), CORVANE_OK);
  CHECK(wait_for(&qr_ok, 1));
  CHECK(wait_for(&verifies, 1));
  corvane_binder* asking = atomic_load(&visitor);
  corvane_string* name = NULL;
  const uint16_t* units = NULL;
  size_t length = 0;
  CHECK_EQ(corvane_binder_get_user_name(&name, asking), CORVANE_OK);
  /* units points into name, and so does user_name further down; name is therefore released only
     after the last lookup. */
  CHECK_EQ(corvane_string_utf16(&units, &length, name), CORVANE_OK);
  CHECK_EQ(corvane_device_handle_binder_verify_request(sdk, units, length, 1), CORVANE_OK);
  /* The acceptance takes effect on another thread. Reading the list before the change is reported
     could still show it without the new binder. */
  CHECK(wait_for(&binder_changes, changes + 1));
  CHECK_EQ(corvane_device_get_binder_list(sdk, list), CORVANE_OK);
  const char* user_name = NULL;
  CHECK_EQ(corvane_string_utf8(&user_name, NULL, name), CORVANE_OK);
  /* Looks for the same name in UTF-8 that was accepted in UTF-16, so the two forms of one string
     have to agree. */
  corvane_binder* accepted = find_binder(list, user_name);
  int32_t type = 0;
  CHECK(accepted != NULL);
  CHECK_EQ(corvane_binder_get_type(&type, accepted), CORVANE_OK);
  /* The new binder has the same type as the one that was in the list from the start. */
  CHECK_EQ(type, 1);
  corvane_binder_release(accepted);
  corvane_string_release(name);
  /* Gives back the reference that on_verify retained. */
  corvane_binder_release(asking);
  corvane_binder_list_release(list);
}

/* Sends `text` as a request of `type` and waits for its idle event; the request's id. */
static corvane_string* request(corvane_sdk* sdk, int32_t type, const char* text,
                               const char* context_id) {
  corvane_voice_id* id = NULL;
  corvane_context* context = NULL;
  corvane_string* sent = NULL;
  /* Taken before sending, because the idle event may come before corvane_quorin_request has
     returned. */
  const int idles_before = atomic_load(&idles);
  /* Clears the slot so that the next response can enter it. Nothing is released here: the caller
     must have released the previous response. No callback interferes, since the request before
     this one has already gone idle. */
  atomic_store(&first_response, NULL);
  for (int e = 0; e < 9; ++e) atomic_store(&request_events[e], 0);
  CHECK_EQ(corvane_voice_id_create(&id), CORVANE_OK);
  CHECK_EQ(corvane_context_create(&context), CORVANE_OK);
  CHECK_EQ(corvane_context_set_id_utf8(context, context_id, CORVANE_NUL_TERMINATED), CORVANE_OK);
  /* The text goes as bytes without its terminating zero: "play some music" is sent as 15. */
  CHECK_EQ(corvane_quorin_request(sdk, id, type, (const uint8_t*)text, strlen(text),
                                  (uint32_t)strlen(text), context),
           CORVANE_OK);
  /* The id can be read as soon as the request call has returned, without waiting for an event. */
  CHECK_EQ(corvane_voice_id_get(&sent, id), CORVANE_OK);
  /* After this the request's counters and first response are complete, which lets the caller check
     exact numbers. */
  CHECK(wait_for(&idles, idles_before + 1));
  corvane_context_release(context);
  corvane_voice_id_release(id);
  /* The string is a separate handle, so it outlives the voice id released above; the caller
     releases it. */
  return sent;
}

/* The first resource group of `response` and its resource `index`; the caller releases it. */
static corvane_resource* resource_of(corvane_response* response, int32_t group_index,
                                     int32_t index) {
  corvane_res_group_list* groups = NULL;
  corvane_res_group* group = NULL;
  corvane_resource_list* resources = NULL;
  corvane_resource* resource = NULL;
  /* Goes down from groups to group to resources to resource, with both indexes counted from 0.
     Every step yields a handle of its own. */
  CHECK_EQ(corvane_response_get_resource_groups(&groups, response), CORVANE_OK);
  CHECK_EQ(corvane_res_group_list_item(&group, groups, group_index), CORVANE_OK);
  CHECK_EQ(corvane_res_group_get_resources(&resources, group), CORVANE_OK);
  CHECK_EQ(corvane_resource_list_item(&resource, resources, index), CORVANE_OK);
  /* The containers are released while the resource is still held, so the resource must stay valid
     without them. */
  corvane_resource_list_release(resources);
  corvane_res_group_release(group);
  corvane_res_group_list_release(groups);
  return resource;
}

static void conversation(corvane_sdk* sdk) {
  /* A text request: one response with the weather. */
  corvane_string* id = request(sdk, CORVANE_CHAT_VIA_TEXT, "what's the weather", "ctx-text");
  /* Equality is meant: a start event that came twice would be as wrong as one that never came. */
  CHECK_EQ(atomic_load(&request_events[CORVANE_EVENT_ON_REQUEST_START]), 1);
  CHECK_EQ(atomic_load(&request_events[CORVANE_EVENT_ON_RECOGNIZE]), 1);
  CHECK_EQ(atomic_load(&request_events[CORVANE_EVENT_ON_RESPONSE]), 1);
  /* The reference kept by on_request passes to this variable and is released before the next
     request clears the slot. */
  corvane_response* response = atomic_load(&first_response);
  CHECK(response != NULL);
  corvane_string* text = NULL;
  const char* id_text = NULL;
  /* id_text points into id, so id is kept until the end of this part. */
  CHECK_EQ(corvane_string_utf8(&id_text, NULL, id), CORVANE_OK);
  CHECK_EQ(corvane_response_get_voice_id(&text, response), CORVANE_OK);
  CHECK(take_utf8_equal(text, id_text));
  CHECK_EQ(corvane_response_get_request_text(&text, response), CORVANE_OK);
  CHECK(take_utf8_equal(text, "what's the weather"));
  corvane_context* context = NULL;
  /* The context comes back with the response although request() has already released the handle it
     was sent with. */
  CHECK_EQ(corvane_response_get_context(&context, response), CORVANE_OK);
  CHECK_EQ(corvane_context_get_id(&text, context), CORVANE_OK);
  CHECK(take_utf8_equal(text, "ctx-text"));
  corvane_context_release(context);
  corvane_skill* skill = NULL;
  CHECK_EQ(corvane_response_get_skill_info(&skill, response), CORVANE_OK);
  CHECK_EQ(corvane_skill_get_id(&text, skill), CORVANE_OK);
  CHECK(take_utf8_equal(text, "skill.weather"));
  corvane_skill_release(skill);
  uint32_t groups_size = 0;
  CHECK_EQ(corvane_response_get_resource_groups_size(&groups_size, response), CORVANE_OK);
  /* With one group present, group 0 is both the first and the last, which makes the lookup below
     valid. */
  CHECK_EQ(groups_size, 1);
  corvane_resource* said = resource_of(response, 0, 0);
  int32_t format = -1;
  CHECK_EQ(corvane_resource_get_format(&format, said), CORVANE_OK);
  CHECK_EQ(format, CORVANE_RESOURCE_TEXT);
  CHECK_EQ(corvane_resource_get_content(&text, said), CORVANE_OK);
  /* The literal is split after \xB0 because C is a hexadecimal digit: written together, \xB0C
     would be read as one escape and not as a byte followed by a letter. */
  CHECK(take_utf8_equal(text,
                        "Today will be sunny, 23 \xC2\xB0"
                        "C, with a light breeze."));
  corvane_resource_release(said);
  corvane_response_release(response);
  corvane_string_release(id);

  /* A voice request (audio that is UTF-8 text is heard as that text): a playlist. */
  id = request(sdk, CORVANE_CHAT_VIA_VOICE, "play some music", "ctx-voice");
  /* Speech adds events for its beginning and its end. The counters were cleared by request(), so
     the text request does not add to these numbers. */
  CHECK_EQ(atomic_load(&request_events[CORVANE_EVENT_ON_SPEAK]), 1);
  CHECK_EQ(atomic_load(&request_events[CORVANE_EVENT_ON_SILENT]), 1);
  /* first_response holds the earlier of the two; on_request released the other. */
  CHECK_EQ(atomic_load(&request_events[CORVANE_EVENT_ON_RESPONSE]), 2);
  response = atomic_load(&first_response);
  int32_t more = 0, count = 0;
  corvane_res_group_list* groups = NULL;
  CHECK_EQ(corvane_response_get_has_more_playlist(&more, response), CORVANE_OK);
  CHECK_EQ(more, 1);
  CHECK_EQ(corvane_response_get_resource_groups(&groups, response), CORVANE_OK);
  CHECK_EQ(corvane_res_group_list_count(&count, groups), CORVANE_OK);
  CHECK_EQ(count, 3);
  corvane_res_group_list_release(groups);
  /* Index 2 is the last of the three groups, and its first resource is a URL where the weather
     answer was text. */
  corvane_resource* song = resource_of(response, 2, 0);
  CHECK_EQ(corvane_resource_get_format(&format, song), CORVANE_OK);
  CHECK_EQ(format, CORVANE_RESOURCE_URL);
  corvane_resource_release(song);
  corvane_response_release(response);
  corvane_string_release(id);
  CHECK_EQ(atomic_load(&bad_ids), 0);
  /* The delay callback ended itself at its first call. */
  CHECK_EQ(atomic_load(&delays), 1);
  CHECK_EQ(atomic_load(&delay_calls_after_unsubscribe), 0);
}

static void commands_and_settings(corvane_sdk* sdk) {
  corvane_voice_id* id = NULL;
  corvane_string* text = NULL;
  CHECK_EQ(corvane_voice_id_create(&id), CORVANE_OK);
  CHECK_EQ(corvane_quorin_request_cmd_utf8(sdk, id, U8("volume"), U8("up"), U8("{\"step\":1}")),
           CORVANE_OK);
  CHECK_EQ(corvane_voice_id_get(&text, id), CORVANE_OK);
  const char* cmd_id = NULL;
  CHECK_EQ(corvane_string_utf8(&cmd_id, NULL, text), CORVANE_OK);
  /* Only the prefix is compared, because the rest of the id differs from command to command. It
     also tells a command's id from a request's, which begins with 'r'. */
  CHECK(strncmp(cmd_id, "cmd-", 4) == 0);
  corvane_string_release(text);
  corvane_voice_id_release(id);

  corvane_state* state = NULL;
  corvane_skill* skill = NULL;
  CHECK_EQ(corvane_state_create(&state), CORVANE_OK);
  CHECK_EQ(corvane_skill_create(&skill), CORVANE_OK);
  CHECK_EQ(corvane_skill_set_id_utf8(skill, U8("skill.music")), CORVANE_OK);
  /* The skill is attached by handle, and the test's own handle is kept until the state has been
     reported. */
  CHECK_EQ(corvane_state_set_skill_info(state, skill), CORVANE_OK);
  CHECK_EQ(corvane_state_set_play_state(state, 1), CORVANE_OK);
  CHECK_EQ(corvane_state_set_play_id_utf8(state, U8("song-101")), CORVANE_OK);
  CHECK_EQ(corvane_state_set_play_offset(state, 12345), CORVANE_OK);
  CHECK_EQ(corvane_quorin_report_state(sdk, state), CORVANE_OK);
  corvane_skill_release(skill);
  corvane_state_release(state);

  corvane_string_list* words = NULL;
  CHECK_EQ(corvane_string_list_create(&words), CORVANE_OK);
  /* An empty list is refused. The same list is filled and sent again below, so the refusal must
     leave both the list and the sdk usable. */
  CHECK_EQ(corvane_quorin_set_words_list(sdk, CORVANE_WORDS_CMD, words), CORVANE_MISSING_ARGUMENT);
  /* One list takes words in both encodings; this one is UTF-16 and the next UTF-8 with two
     characters of two bytes each. */
  CHECK_EQ(corvane_string_list_add(words, U16(u"lights on")), CORVANE_OK);
  CHECK_EQ(corvane_string_list_add_utf8(words, U8("gr\xC3\xBC\xC3\x9F dich")), CORVANE_OK);
  CHECK_EQ(corvane_quorin_set_words_list(sdk, CORVANE_WORDS_CMD, words), CORVANE_OK);
  CHECK_EQ(corvane_quorin_set_app_list(sdk, words), CORVANE_OK);
  /* The upload is reported from another thread after the calls above have returned. */
  CHECK(wait_for(&upload_ok, 1));
  corvane_string_list_release(words);

  CHECK_EQ(corvane_quorin_set_device_availability(sdk, 1), CORVANE_OK);
  CHECK_EQ(corvane_quorin_enable_v2a(sdk, 1), CORVANE_OK);
  /* Switching off has to succeed as well as switching on. */
  CHECK_EQ(corvane_quorin_enable_v2a(sdk, 0), CORVANE_OK);
}

static void write_file(const char* path, const unsigned char* bytes, size_t length) {
  /* Binary mode matters: text mode on Windows would change bytes that look like line ends. */
  FILE* file = fopen(path, "wb");
  CHECK(file != NULL);
  if (file == NULL) return;
  CHECK_EQ(fwrite(bytes, 1, length, file), length);
  fclose(file);
}

static size_t read_file(const char* path, unsigned char* bytes, size_t capacity) {
  FILE* file = fopen(path, "rb");
  CHECK(file != NULL);
  if (file == NULL) return 0;
  /* Reads at most capacity bytes. A file that cannot be opened gives 0, so the caller's comparison
     of lengths fails too. */
  const size_t length = fread(bytes, 1, capacity, file);
  fclose(file);
  return length;
}

/* The stand-in's protection is its own inverse: decoding a plain file protects it, and
 * decoding that gives the plain file back. */
static void decode(corvane_sdk* sdk) {
  /* Static because the three arrays take 600,000 bytes, a great deal for a stack. */
  static unsigned char plain[200000], protected_bytes[200000], decoded[200000];
  /* i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern as it goes. Byte 0 is 0,
     but byte 256 is 1792 + 1, which is 1 modulo 256. Swapped or repeated blocks therefore show in
     the comparison. */
  for (size_t i = 0; i < sizeof plain; ++i) plain[i] = (unsigned char)(i * 7 + i / 251);
  write_file("c_session_plain.bin", plain, sizeof plain);
  CHECK_EQ(corvane_quorin_decode_utf8(sdk, U8("c-key"), U8("c_session_plain.bin"),
                                      U8("c_session_protected.bin")),
           1);
  CHECK_EQ(read_file("c_session_protected.bin", protected_bytes, sizeof protected_bytes),
           sizeof plain);
  /* Without this check, a decode that merely copied the file would pass the round trip. */
  CHECK(memcmp(plain, protected_bytes, sizeof plain) != 0);
  /* The way back uses the UTF-16 form with the same key, so both forms must hand the same key to
     the operation. */
  CHECK_EQ(corvane_quorin_decode(sdk, U16(u"c-key"), U16(u"c_session_protected.bin"),
                                 U16(u"c_session_decoded.bin")),
           1);
  CHECK_EQ(read_file("c_session_decoded.bin", decoded, sizeof decoded), sizeof plain);
  CHECK(memcmp(plain, decoded, sizeof plain) == 0);
  /* The test never writes this source file, so the call must answer 0. */
  CHECK_EQ(corvane_quorin_decode_utf8(sdk, U8("c-key"), U8("c_session_missing.bin"),
                                      U8("c_session_out.bin")),
           0);
}

/* Once corvane_device_uninit has returned, nothing more comes: the logout came before. */
static void release(corvane_sdk* sdk) {
  atomic_store(&releasing, 1);
  CHECK_EQ(corvane_device_uninit(sdk), CORVANE_OK);
  atomic_store(&releasing, 2);
  /* Checked without waiting: the one logout has to be counted by the time the uninit call returns. */
  CHECK_EQ(atomic_load(&logouts), 1);
  /* Gives a late callback time to show itself before the counter is read. */
  sleep_ms(100);
  CHECK_EQ(atomic_load(&calls_after_release), 0);
  CHECK_EQ(atomic_load(&cmd_results), 0); /* never raised: no command callback is handed over */
  /* The subscriptions outlast the session, so they are still valid here and each one ends
     normally. */
  for (int i = 0; i < subscription_count; ++i) {
    CHECK_EQ(corvane_unsubscribe(subscriptions[i]), CORVANE_OK);
  }
  /* A handle can be ended once; the second attempt is answered with a result code. */
  CHECK_EQ(corvane_unsubscribe(subscriptions[0]), CORVANE_RELEASED_HANDLE);
  /* on_delay ended this one during the session, which is why it is not among the kept ones. */
  CHECK_EQ(corvane_unsubscribe(atomic_load(&delay_subscription)), CORVANE_RELEASED_HANDLE);
  CHECK_EQ(corvane_sdk_release(sdk), CORVANE_OK);
}

int main(void) {
  set_env("QUORIN_SIM_STEP_MS", "1");
  /* The major version is the number divided by 10000 with the rest dropped; 10203, for example,
     would give 1. */
  CHECK_EQ(corvane_c_version() / 10000, CORVANE_C_VERSION_MAJOR);
  corvane_sdk* sdk = NULL;
  CHECK_EQ(corvane_sdk_create(&sdk), CORVANE_OK);
  /* The order of these steps matters: subscriptions come before the login, the steps after start()
     need a logged-in device, and release() ends everything. */
  subscribe_all();
  start(sdk);
  identity(sdk);
  binders(sdk);
  conversation(sdk);
  commands_and_settings(sdk);
  decode(sdk);
  release(sdk);
  return test_result("c_session_test");
}
