/** \file
 * corvane's C interface: the whole of ClassDeviceSDK for any compiler and any language with a
 * C foreign-function interface (MSVC, .NET P/Invoke, Python ctypes, Rust, ...). It is a second
 * door into the same library: every function here calls ClassDeviceSDK or the host model
 * behind it, so results, texts, events and threads are exactly those of the C++ interface.
 * Plain C11; it compiles as C++ too and holds nothing of C++.
 *
 * RESULTS. Every function returns an int32_t result code unless its comment says otherwise.
 * The codes of an operation pass through unchanged (0 success, the vendor library's codes,
 * 5005 for an absent required argument, 1 and 0 from the decodes); the C interface adds its
 * own codes (CORVANE_NO_MEMORY and the ones beside it) for what C cannot hold: a failure
 * inside the library, an index or length out of range, a handle that is not what it should
 * be. No C++ exception ever leaves a corvane_ function. corvane_result_text() and
 * corvane_result_name() explain every code. When a function fails it writes nothing through
 * its out-parameter, unless its comment says so.
 *
 * HANDLES. Records, lists, strings, the library itself and subscriptions are opaque handles:
 * pointers to incomplete types that the host never dereferences. Opaque handles rather than
 * sized structs, because (1) records grow by new accessor functions without changing any
 * layout a host has compiled against; (2) records share one object the way the host model
 * does (a response's context, a group's resources), which a copied struct cannot; (3) the
 * library checks every handle it is given: null, not a handle of corvane's, of another kind,
 * or already released each give a code of their own instead of a crash (a released handle is
 * always recognised: a handle value is never reused within a process); and (4) reference
 * counting maps directly onto SafeHandle in .NET and finalizers in Python.
 *
 * OWNERSHIP. A handle written through an out-parameter (create, a getter, a list's item)
 * belongs to the caller, holding one reference: release it with the kind's _release function
 * when done. _retain adds a reference; each reference is released once. A handle handed to an
 * event callback is lent for that call: it is valid until the callback returns, and the host
 * that wants it longer retains it (and later releases it). Two handles may name the same
 * record (a getter called twice gives two handles): changing the record through one is seen
 * through the other, and the record lives while any handle on it does. Releasing the last
 * reference of a handle ends that handle; using it again gives CORVANE_RELEASED_HANDLE.
 *
 * STRINGS. The host model's strings are UTF-16 text that may be absent, and absent differs
 * from empty everywhere a record stores or returns one. In: a string is `const uint16_t*`
 * plus a length in code units; a null pointer is the absent string (its length must then be 0
 * or CORVANE_NUL_TERMINATED), a non-null pointer with length 0 the empty one, and the length
 * CORVANE_NUL_TERMINATED reads up to the first zero unit. Every unit crosses unchanged, lone
 * surrogates included. The function copies what it needs before it returns. Beside each
 * function that takes a string, a _utf8 twin takes UTF-8 (`const char*` and a length in bytes,
 * the same rules for null and CORVANE_NUL_TERMINATED), converted as corvane/host/utf8.h says:
 * each maximal subpart of an ill-formed sequence becomes one U+FFFD. Out: a getter gives a
 * corvane_string handle (null for the absent string) owned by the caller; its UTF-16 units
 * and its UTF-8 form (a lone surrogate becomes U+FFFD there) live as long as the handle. An
 * event callback gets its strings as `const uint16_t*` plus a length (null for the absent
 * string; a non-null pointer for an empty one), valid until the callback returns: copy them
 * to keep them (corvane_string_create makes a handle of its own, corvane_string_utf8 its UTF-8).
 *
 * BOOLEANS are int32_t: 0 is false, every other value true; corvane gives 0 and 1.
 * ENUMERATIONS are int32_t; any value crosses unchanged, named or not (CORVANE_CHAT_VIA_TEXT...).
 *
 * THREADS. As in the C++ interface. Every operation runs on the calling thread, takes no lock
 * of the device's and may be called from any thread. Event callbacks run on the vendor
 * library's threads, several at once, and also on the calling thread during an operation when
 * the vendor library calls back at once (the log lines of corvane_device_init do): never hold
 * a lock across a corvane_ call that one of your callbacks takes too. A callback may call any
 * corvane_ function (raising an event holds no lock) except corvane_device_uninit, which the
 * stand-in vendor library refuses on its callback threads (5008). Once corvane_device_uninit
 * has returned, no callback runs for that session. Handles may be used from any thread, and
 * retained and released from any; a record or list is not locked, so one thread at a time may
 * change one (reading it from several at once is safe). A callback must not let a C++
 * exception or a longjmp out; should a C++ host's callback throw anyway, the failure is
 * contained as in the C++ interface (the rest of that raise is skipped, the vendor library gets
 * the neutral answer, and the contained-failure observer hears of it).
 *
 * SUBSCRIPTIONS. corvane_subscribe_<event>(&subscription, fn, user_data) calls fn(user_data,
 * ...) for every raise of that event until corvane_unsubscribe(subscription); user_data comes
 * back unchanged on whichever thread raises. What holds:
 *   - corvane_unsubscribe called outside the callback: when it returns, the callback is not
 *     running on any thread and will never be called again, so user_data may be freed at once.
 *     It waits for calls of that callback in progress on other threads to finish.
 *   - called from inside that callback (or from a thread on which that callback is running
 *     further up the stack): it does not wait for that call, which goes on to its end; calls
 *     on other threads are waited for; no call starts after it returns. Free user_data after
 *     the callback has returned.
 *   - because it waits, never unsubscribe a callback while holding a lock that callback takes,
 *     and never let two callbacks unsubscribe each other on two threads at once.
 *   - subscribing from inside a callback is safe; the new callback is called from the next raise.
 *   - the same fn and user_data subscribed twice are two subscriptions, called twice a raise.
 *   - the subscription handle is written before the callback can first run, so a callback
 *     may find it through user_data (to unsubscribe itself, say).
 *   - a subscription ended while a raise is under way answers for that raise as an event
 *     without subscribers does (0, false) where an answer is asked and it was the last one.
 * Subscriptions outlive corvane_device_uninit and any corvane_sdk: they end only by
 * corvane_unsubscribe (or with the process).
 */
#ifndef CORVANE_C_CORVANE_H
#define CORVANE_C_CORVANE_H

#include <stddef.h>
#include <stdint.h>

/** Marks a function of the C interface: exported from corvane.dll while it is built and
 * imported by a host; default visibility in libcorvane.so. */
#if defined(_WIN32)
#if defined(CORVANE_BUILDING)
#define CORVANE_C_API __declspec(dllexport)
#else
#define CORVANE_C_API __declspec(dllimport)
#endif
#else
#define CORVANE_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------------------------
 * The C interface's own version, apart from the library's: the major number changes only
 * when a function or type of this header changes incompatibly (its ABI is recorded and checked
 * by the build), the minor number when functions are added. */
/** The C interface's major version. */
#define CORVANE_C_VERSION_MAJOR 1
/** The C interface's minor version. */
#define CORVANE_C_VERSION_MINOR 0
/** The C interface's patch version. */
#define CORVANE_C_VERSION_PATCH 0
/** The C interface's version as one number, for `#if`: 1.0.0 is 10000. */
#define CORVANE_C_VERSION \
  (CORVANE_C_VERSION_MAJOR * 10000 + CORVANE_C_VERSION_MINOR * 100 + CORVANE_C_VERSION_PATCH)

/** CORVANE_C_VERSION of the library loaded at run time (not a result code). A host built with
 * this header works with any library of the same major version and at least its minor. */
CORVANE_C_API int32_t corvane_c_version(void);
/** The library's own version as text, such as "0.1.0" (corvane/version.h's
 * CORVANE_VERSION_STRING): zero-terminated, static, never null. */
CORVANE_C_API const char* corvane_library_version(void);

/* ---- Result codes ----------------------------------------------------------------------- */
/** The result codes: those of ClassDeviceSDK's operations, and the C interface's own. */
enum corvane_result {
  CORVANE_OK = 0,
  /** The binder-list, pending-request and profile operations when the vendor call failed;
   * from the two decodes: success. */
  CORVANE_FAILED = 1,
  /** A required argument was absent (a null string, record, list, handle or out-pointer);
   * nothing was sent. */
  CORVANE_MISSING_ARGUMENT = 5005,
  /* The C interface's own codes, for what cannot cross into C: */
  /** The library could not allocate memory (C++ std::bad_alloc). */
  CORVANE_NO_MEMORY = 5501,
  /** An index beyond a list, or a length beyond its bytes (a request's char_data_len beyond
   * its raw data; C++ std::out_of_range). */
  CORVANE_OUT_OF_RANGE = 5502,
  /** A length no text or byte array can have: non-zero with a null pointer, or beyond what can
   * be allocated at all (C++ std::length_error). */
  CORVANE_BAD_LENGTH = 5503,
  /** Not a handle corvane made. */
  CORVANE_BAD_HANDLE = 5504,
  /** A handle of another kind than the function takes (a binder where a context belongs). */
  CORVANE_WRONG_HANDLE = 5505,
  /** A handle whose last reference was released, or a subscription already ended. */
  CORVANE_RELEASED_HANDLE = 5506,
  /** Any other failure inside corvane: a C++ exception of no kind above. */
  CORVANE_INTERNAL_FAILURE = 5507
};
/* The vendor library's codes that pass through (the stand-in's: a real vendor library may
 * give others): 5001 not initialised, 5002 already initialised, 5003 invalid argument, 5004
 * service not started, 5006 not found, 5007 array too small, 5008 called from a callback,
 * 5009 file error, 5010 login failed, 5011 not logged in, 5100 service failure, 5999 internal
 * error. */

/** A short English text for any code, such as "a required argument was absent; nothing was
 * sent (5005)": zero-terminated UTF-8, never null. The text of a code corvane knows lives as
 * long as the process; the text of any other code ("unknown result code N") lives until the
 * calling thread calls corvane_result_text again. Not a result code. */
CORVANE_C_API const char* corvane_result_text(int32_t code);
/** The code's name in snake case ("missing_argument", "no_memory"), or "unknown":
 * zero-terminated, static, never null. Not a result code. */
CORVANE_C_API const char* corvane_result_name(int32_t code);

/* ---- Handles ------------------------------------------------------------------------------ */
typedef struct corvane_sdk corvane_sdk;                       /**< ClassDeviceSDK */
typedef struct corvane_string corvane_string;                 /**< a present host string */
typedef struct corvane_subscription corvane_subscription;     /**< one callback on one event */
typedef struct corvane_voice_id corvane_voice_id;             /**< VOICE_ID_CS */
typedef struct corvane_skill corvane_skill;                   /**< QZCA_PARAM_SKILL_CS (a value) */
typedef struct corvane_context corvane_context;               /**< QZCA_PARAM_CONTEXT_CS */
typedef struct corvane_state corvane_state;                   /**< QZCA_PARAM_STATE_CS */
typedef struct corvane_resource corvane_resource;             /**< QZCA_PARAM_RESOURCE_CS */
typedef struct corvane_res_group corvane_res_group;           /**< QZCA_PARAM_RES_GROUP_CS */
typedef struct corvane_response corvane_response;             /**< QZCA_PARAM_RESPONSE_CS */
typedef struct corvane_binder corvane_binder;                 /**< QZ_BINDER_INFO_CS */
typedef struct corvane_profile corvane_profile;               /**< QZ_DEVICE_PROFILE_CS */
typedef struct corvane_binder_list corvane_binder_list;       /**< list of binders */
typedef struct corvane_string_list corvane_string_list;       /**< list of host strings */
typedef struct corvane_resource_list corvane_resource_list;   /**< list of resources */
typedef struct corvane_res_group_list corvane_res_group_list; /**< list of resource groups */

/** The string length that means "up to the first zero unit (or byte)". */
#define CORVANE_NUL_TERMINATED ((size_t)-1)

/* ---- Enumerations (int32_t values, the host model's and the vendor library's) ------------ */
/** A run mode: the `run_mode` of corvane_device_init (corvane::QZCA_RUN_MODE_CS). */
enum corvane_run_mode {
  CORVANE_RUN_MODE_DEFAULT = 0,
  CORVANE_RUN_MODE_DEBUG = 1,
  CORVANE_RUN_MODE_TEST_ENV = 9
};
/** The kind of a request (corvane::QZCA_CHAT_TYPE_CS). */
enum corvane_chat_type {
  CORVANE_CHAT_VIA_VOICE = 0,
  CORVANE_CHAT_VIA_TEXT = 1,
  CORVANE_CHAT_ONLY_TTS = 2,
  CORVANE_CHAT_VIA_INTENT = 3,
  CORVANE_CHAT_VIA_WAKEUP_CHECK = 4
};
/** The event of a request callback (corvane::QZCA_EVENT_CS). */
enum corvane_event {
  CORVANE_EVENT_ON_IDLE = 0,
  CORVANE_EVENT_ON_REQUEST_START = 1,
  CORVANE_EVENT_ON_SPEAK = 2,
  CORVANE_EVENT_ON_SILENT = 3,
  CORVANE_EVENT_ON_RECOGNIZE = 4,
  CORVANE_EVENT_ON_RESPONSE = 5,
  CORVANE_EVENT_ON_TTS = 6,
  CORVANE_EVENT_ON_RESPONSE_INTERMEDIATE = 7,
  CORVANE_EVENT_ON_IOT_INFO = 8
};
/** A context's `wakeup_profile` (corvane::QZCA_WAKEUP_PROFILE_CS). */
enum corvane_wakeup_profile { CORVANE_WAKEUP_PROFILE_FAR = 0, CORVANE_WAKEUP_PROFILE_NEAR = 1 };
/** A context's `wakeup_type` (corvane::QZCA_WAKEUP_TYPE_CS). */
enum corvane_wakeup_type {
  CORVANE_WAKEUP_TYPE_LOCAL = 0,
  CORVANE_WAKEUP_TYPE_CLOUD = 1,
  CORVANE_WAKEUP_TYPE_LOCAL_WITH_TEXT = 2,
  CORVANE_WAKEUP_TYPE_FREE = 3
};
/** A resource's `format` (corvane::QZCA_RESOURCE_FORMAT_CS). */
enum corvane_resource_format {
  CORVANE_RESOURCE_URL = 0,
  CORVANE_RESOURCE_TEXT = 1,
  CORVANE_RESOURCE_TTS_ID = 2,
  CORVANE_RESOURCE_TTS_URL = 3,
  CORVANE_RESOURCE_LOCATION = 4,
  CORVANE_RESOURCE_COMMAND = 5,
  CORVANE_RESOURCE_INTENT = 6,
  CORVANE_RESOURCE_REMIND = 7,
  CORVANE_RESOURCE_LOCAL = 89,
  CORVANE_RESOURCE_UNKNOWN = 99
};
/** A response's `play_behavior` (corvane::QZCA_PLAYLIST_ACTION_CS). */
enum corvane_playlist_action {
  CORVANE_PLAYLIST_REPLACE_ALL = 0,
  CORVANE_PLAYLIST_ENQUEUE_FRONT = 1,
  CORVANE_PLAYLIST_ENQUEUE_BACK = 2,
  CORVANE_PLAYLIST_REPLACE_ENQUEUE = 3,
  CORVANE_PLAYLIST_UPDATE_ENQUEUE = 4,
  CORVANE_PLAYLIST_REMOVE = 6
};
/** The kind of a word list (corvane::QZCA_WORDS_TYPE_CS). */
enum corvane_words_type {
  CORVANE_WORDS_CMD = 0,
  CORVANE_WORDS_CONTACT = 1,
  CORVANE_WORDS_USER_JSON = 2
};

/* ---- Strings ------------------------------------------------------------------------------
 * A corvane_string is one present host string, immutable. Absent strings have no handle: they
 * are the null pointer. */

/** A string of `length` UTF-16 units at `units` (null `units` writes null: the absent string). */
CORVANE_C_API int32_t corvane_string_create(corvane_string** out, const uint16_t* units,
                                            size_t length);
/** A string of the UTF-8 text `length` bytes at `text` (null writes null). */
CORVANE_C_API int32_t corvane_string_create_utf8(corvane_string** out, const char* text,
                                                 size_t length);
/** Adds a reference to `string`. */
CORVANE_C_API int32_t corvane_string_retain(corvane_string* string);
/** Releases one reference to `string`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_string_release(corvane_string* string);
/** The string's UTF-16 units and their number; zero-terminated beyond `*length` (the units may
 * hold zeros of their own). Valid as long as the handle; `length` may be null. */
CORVANE_C_API int32_t corvane_string_utf16(const uint16_t** units, size_t* length,
                                           const corvane_string* string);
/** The string's UTF-8 form and its length in bytes, zero-terminated; made on the first call
 * and valid as long as the handle. `length` may be null. */
CORVANE_C_API int32_t corvane_string_utf8(const char** text, size_t* length,
                                          const corvane_string* string);

/* ---- The library: ClassDeviceSDK -----------------------------------------------------------
 * A corvane_sdk is a ClassDeviceSDK. Like every instance of it, it is a handle on the same
 * process-wide state; any number may exist, and an operation may be called on any of them.
 * The first creation in the process starts Windows Sockets, once. */
/** A new corvane_sdk in `*out`. */
CORVANE_C_API int32_t corvane_sdk_create(corvane_sdk** out);
/** Releases one reference to `sdk`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_sdk_release(corvane_sdk* sdk);

/* ---- Device start-up and release, service start ------------------------------------------
 * Each is the ClassDeviceSDK operation of the same name (the leading underscore dropped), with
 * its results. Required strings (5005 when absent) are named in each comment. */

/** _device_init: registers the log callback, then initialises the device; its log lines may
 * arrive during the call, on the calling thread. Required: sn, license, appid. */
CORVANE_C_API int32_t corvane_device_init(corvane_sdk* sdk, const uint16_t* sn, size_t sn_length,
                                          const uint16_t* license, size_t license_length,
                                          const uint16_t* appid, size_t appid_length,
                                          const uint16_t* localfolder, size_t localfolder_length,
                                          int32_t product_id, int32_t key_version,
                                          int32_t hardware_version, int32_t run_mode);
/** As corvane_device_init, with UTF-8 text. */
CORVANE_C_API int32_t corvane_device_init_utf8(corvane_sdk* sdk, const char* sn, size_t sn_length,
                                               const char* license, size_t license_length,
                                               const char* appid, size_t appid_length,
                                               const char* localfolder, size_t localfolder_length,
                                               int32_t product_id, int32_t key_version,
                                               int32_t hardware_version, int32_t run_mode);
/** _device_uninit: once it has returned, no callback runs for that session. Not from a
 * callback. */
CORVANE_C_API int32_t corvane_device_uninit(corvane_sdk* sdk);
/** _quorin_start_service. */
CORVANE_C_API int32_t corvane_quorin_start_service(corvane_sdk* sdk);

/* ---- Identity and profile ---------------------------------------------------------------- */

/** _device_get_sdk_version: the vendor library's version as text, like "1.0.12.345". */
CORVANE_C_API int32_t corvane_device_get_sdk_version(corvane_string** out, corvane_sdk* sdk);
/** _device_get_uin: the device's account number. */
CORVANE_C_API int32_t corvane_device_get_uin(uint64_t* out, corvane_sdk* sdk);
/** _device_refresh_qr_code: the new code arrives with the qr_code_refresh event. */
CORVANE_C_API int32_t corvane_device_refresh_qr_code(corvane_sdk* sdk);
/** _device_update_device_nickname; required: nickname. */
CORVANE_C_API int32_t corvane_device_update_device_nickname(corvane_sdk* sdk,
                                                            const uint16_t* nickname,
                                                            size_t nickname_length);
/** As corvane_device_update_device_nickname, with UTF-8 text. */
CORVANE_C_API int32_t corvane_device_update_device_nickname_utf8(corvane_sdk* sdk,
                                                                 const char* nickname,
                                                                 size_t nickname_length);
/** _device_update_device_avatar; required: jpg_file_path. */
CORVANE_C_API int32_t corvane_device_update_device_avatar(corvane_sdk* sdk,
                                                          const uint16_t* jpg_file_path,
                                                          size_t jpg_file_path_length);
/** As corvane_device_update_device_avatar, with UTF-8 text. */
CORVANE_C_API int32_t corvane_device_update_device_avatar_utf8(corvane_sdk* sdk,
                                                               const char* jpg_file_path,
                                                               size_t jpg_file_path_length);
/** _device_get_device_profile: fills `profile` (required) on success; 0, or 1 on any vendor
 * failure. */
CORVANE_C_API int32_t corvane_device_get_device_profile(corvane_sdk* sdk, corvane_profile* profile);

/* ---- Binders ------------------------------------------------------------------------------ */

/** _device_get_binder_list: clears `binder_list` (required) and fills it; 0, or 1 on any
 * vendor failure. */
CORVANE_C_API int32_t corvane_device_get_binder_list(corvane_sdk* sdk,
                                                     corvane_binder_list* binder_list);
/** _device_get_all_unverify_bind_request: as corvane_device_get_binder_list. */
CORVANE_C_API int32_t
corvane_device_get_all_unverify_bind_request(corvane_sdk* sdk, corvane_binder_list* binder_list);
/** _device_erase_binder; required: binder_user_name. */
CORVANE_C_API int32_t corvane_device_erase_binder(corvane_sdk* sdk,
                                                  const uint16_t* binder_user_name,
                                                  size_t binder_user_name_length);
/** As corvane_device_erase_binder, with UTF-8 text. */
CORVANE_C_API int32_t corvane_device_erase_binder_utf8(corvane_sdk* sdk,
                                                       const char* binder_user_name,
                                                       size_t binder_user_name_length);
/** _device_erase_all_binders. */
CORVANE_C_API int32_t corvane_device_erase_all_binders(corvane_sdk* sdk);
/** _device_handle_binder_verify_request; required: user_name. */
CORVANE_C_API int32_t corvane_device_handle_binder_verify_request(corvane_sdk* sdk,
                                                                  const uint16_t* user_name,
                                                                  size_t user_name_length,
                                                                  int32_t is_accept);
/** As corvane_device_handle_binder_verify_request, with UTF-8 text. */
CORVANE_C_API int32_t corvane_device_handle_binder_verify_request_utf8(corvane_sdk* sdk,
                                                                       const char* user_name,
                                                                       size_t user_name_length,
                                                                       int32_t is_accept);
/** _device_update_binder_alias; required: user_name (an absent alias goes as the empty text). */
CORVANE_C_API int32_t corvane_device_update_binder_alias(corvane_sdk* sdk,
                                                         const uint16_t* user_name,
                                                         size_t user_name_length,
                                                         const uint16_t* alias,
                                                         size_t alias_length);
/** As corvane_device_update_binder_alias, with UTF-8 text. */
CORVANE_C_API int32_t corvane_device_update_binder_alias_utf8(corvane_sdk* sdk,
                                                              const char* user_name,
                                                              size_t user_name_length,
                                                              const char* alias,
                                                              size_t alias_length);

/* ---- Conversation ------------------------------------------------------------------------- */

/** _quorin_request: sends the first `char_data_len` bytes of the `raw_data_length` bytes at
 * `raw_data` (the host's byte array; copied before the call) with `context`, and stores the
 * request's id in `voice_id`. Required: voice_id, raw_data (null is the absent array; empty is
 * not absent), context. CORVANE_OUT_OF_RANGE when char_data_len is beyond raw_data_length,
 * and nothing is sent. `type` is a corvane_chat_type. */
CORVANE_C_API int32_t corvane_quorin_request(corvane_sdk* sdk, corvane_voice_id* voice_id,
                                             int32_t type, const uint8_t* raw_data,
                                             size_t raw_data_length, uint32_t char_data_len,
                                             const corvane_context* context);
/** _quorin_request_cancel. */
CORVANE_C_API int32_t corvane_quorin_request_cancel(corvane_sdk* sdk, const uint16_t* voice_id,
                                                    size_t voice_id_length);
/** As corvane_quorin_request_cancel, with UTF-8 text. */
CORVANE_C_API int32_t corvane_quorin_request_cancel_utf8(corvane_sdk* sdk, const char* voice_id,
                                                         size_t voice_id_length);
/** _quorin_request_cmd: its id comes back in `voice_id`. Required: voice_id, cmd. */
CORVANE_C_API int32_t corvane_quorin_request_cmd(corvane_sdk* sdk, corvane_voice_id* voice_id,
                                                 const uint16_t* cmd, size_t cmd_length,
                                                 const uint16_t* sub_cmd, size_t sub_cmd_length,
                                                 const uint16_t* param, size_t param_length);
/** As corvane_quorin_request_cmd, with UTF-8 text. */
CORVANE_C_API int32_t corvane_quorin_request_cmd_utf8(corvane_sdk* sdk, corvane_voice_id* voice_id,
                                                      const char* cmd, size_t cmd_length,
                                                      const char* sub_cmd, size_t sub_cmd_length,
                                                      const char* param, size_t param_length);
/** _quorin_report_state; required: state. */
CORVANE_C_API int32_t corvane_quorin_report_state(corvane_sdk* sdk, const corvane_state* state);
/** _quorin_set_words_list; required: words, not empty. `type` is a corvane_words_type. */
CORVANE_C_API int32_t corvane_quorin_set_words_list(corvane_sdk* sdk, int32_t type,
                                                    const corvane_string_list* words);
/** _quorin_set_app_list; required: words, not empty. Its outcome arrives with the
 * quorin_upload_data event. */
CORVANE_C_API int32_t corvane_quorin_set_app_list(corvane_sdk* sdk,
                                                  const corvane_string_list* words);
/** _quorin_set_device_availability. */
CORVANE_C_API int32_t corvane_quorin_set_device_availability(corvane_sdk* sdk,
                                                             int32_t availability);
/** _quorin_enable_V2A. */
CORVANE_C_API int32_t corvane_quorin_enable_v2a(corvane_sdk* sdk, int32_t enable);

/* ---- Protected media ----------------------------------------------------------------------
 * _quorin_decode and _quorin_decode_video: 1 when the whole file was decoded and written, 0 on
 * any failure; a C-interface code (5005, 5501 and beside) for bad input. */
/** _quorin_decode: decodes the protected audio file `org_file` into `dest_file` with `key`:
 * 1 when the whole file was decoded and written, 0 on any failure. */
CORVANE_C_API int32_t corvane_quorin_decode(corvane_sdk* sdk, const uint16_t* key,
                                            size_t key_length, const uint16_t* org_file,
                                            size_t org_file_length, const uint16_t* dest_file,
                                            size_t dest_file_length);
/** As corvane_quorin_decode, with UTF-8 text. */
CORVANE_C_API int32_t corvane_quorin_decode_utf8(corvane_sdk* sdk, const char* key,
                                                 size_t key_length, const char* org_file,
                                                 size_t org_file_length, const char* dest_file,
                                                 size_t dest_file_length);
/** _quorin_decode_video: as corvane_quorin_decode, for a video file. */
CORVANE_C_API int32_t corvane_quorin_decode_video(corvane_sdk* sdk, const uint16_t* key,
                                                  size_t key_length, const uint16_t* org_file,
                                                  size_t org_file_length, const uint16_t* dest_file,
                                                  size_t dest_file_length);
/** As corvane_quorin_decode_video, with UTF-8 text. */
CORVANE_C_API int32_t corvane_quorin_decode_video_utf8(corvane_sdk* sdk, const char* key,
                                                       size_t key_length, const char* org_file,
                                                       size_t org_file_length,
                                                       const char* dest_file,
                                                       size_t dest_file_length);

/* ---- Records -------------------------------------------------------------------------------
 * Each record kind has _create (a fresh record: absent strings and references, zeros, false,
 * a fresh skill), _retain, _release, and a get/set pair per field, named after the field of
 * the C++ record. Getters write through their first parameter; a string or record field that
 * is absent gives null. Setters store what they are given: a string is copied, a record or
 * list handle is shared (null stores the absent value), a skill is copied (skills are values).
 * Nothing is checked or converted. */

/** VOICE_ID_CS: one request id, the out argument of requests and commands. */
CORVANE_C_API int32_t corvane_voice_id_create(corvane_voice_id** out);
/** Adds a reference to `voice_id`. */
CORVANE_C_API int32_t corvane_voice_id_retain(corvane_voice_id* voice_id);
/** Releases one reference to `voice_id`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_voice_id_release(corvane_voice_id* voice_id);
/** The id (corvane::VOICE_ID_CS::Get). */
/**@{*/
CORVANE_C_API int32_t corvane_voice_id_get(corvane_string** out, const corvane_voice_id* voice_id);
CORVANE_C_API int32_t corvane_voice_id_set(corvane_voice_id* voice_id, const uint16_t* value,
                                           size_t length);
CORVANE_C_API int32_t corvane_voice_id_set_utf8(corvane_voice_id* voice_id, const char* value,
                                                size_t length);
/**@}*/

/** QZCA_PARAM_SKILL_CS: a value. A skill handle holds its own copy: a skill read from a record
 * is a copy, and changing it changes the record only when it is set back. */
CORVANE_C_API int32_t corvane_skill_create(corvane_skill** out);
/** Adds a reference to `skill`. */
CORVANE_C_API int32_t corvane_skill_retain(corvane_skill* skill);
/** Releases one reference to `skill`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_skill_release(corvane_skill* skill);
/** The `name` field (corvane::QZCA_PARAM_SKILL_CS::name). */
/**@{*/
CORVANE_C_API int32_t corvane_skill_get_name(corvane_string** out, const corvane_skill* skill);
CORVANE_C_API int32_t corvane_skill_set_name(corvane_skill* skill, const uint16_t* value,
                                             size_t length);
CORVANE_C_API int32_t corvane_skill_set_name_utf8(corvane_skill* skill, const char* value,
                                                  size_t length);
/**@}*/
/** The `id` field (corvane::QZCA_PARAM_SKILL_CS::id). */
/**@{*/
CORVANE_C_API int32_t corvane_skill_get_id(corvane_string** out, const corvane_skill* skill);
CORVANE_C_API int32_t corvane_skill_set_id(corvane_skill* skill, const uint16_t* value,
                                           size_t length);
CORVANE_C_API int32_t corvane_skill_set_id_utf8(corvane_skill* skill, const char* value,
                                                size_t length);
/**@}*/
/** The `type` field (corvane::QZCA_PARAM_SKILL_CS::type). */
/**@{*/
CORVANE_C_API int32_t corvane_skill_get_type(int32_t* out, const corvane_skill* skill);
CORVANE_C_API int32_t corvane_skill_set_type(corvane_skill* skill, int32_t value);
/**@}*/

/** QZCA_PARAM_CONTEXT_CS: the context of a request, and as rebuilt for each response. */
CORVANE_C_API int32_t corvane_context_create(corvane_context** out);
/** Adds a reference to `context`. */
CORVANE_C_API int32_t corvane_context_retain(corvane_context* context);
/** Releases one reference to `context`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_context_release(corvane_context* context);
/** The `id` field (corvane::QZCA_PARAM_CONTEXT_CS::Getid). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_id(corvane_string** out, const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_id(corvane_context* context, const uint16_t* value,
                                             size_t length);
CORVANE_C_API int32_t corvane_context_set_id_utf8(corvane_context* context, const char* value,
                                                  size_t length);
/**@}*/
/** The `speak_timeout` field (corvane::QZCA_PARAM_CONTEXT_CS::Getspeak_timeout). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_speak_timeout(uint32_t* out,
                                                        const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_speak_timeout(corvane_context* context, uint32_t value);
/**@}*/
/** The `silent_timeout` field (corvane::QZCA_PARAM_CONTEXT_CS::Getsilent_timeout). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_silent_timeout(uint32_t* out,
                                                         const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_silent_timeout(corvane_context* context, uint32_t value);
/**@}*/
/** The `voice_request_begin` field (corvane::QZCA_PARAM_CONTEXT_CS::Getvoice_request_begin). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_voice_request_begin(int32_t* out,
                                                              const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_voice_request_begin(corvane_context* context,
                                                              int32_t value);
/**@}*/
/** The `voice_request_end` field (corvane::QZCA_PARAM_CONTEXT_CS::Getvoice_request_end). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_voice_request_end(int32_t* out,
                                                            const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_voice_request_end(corvane_context* context,
                                                            int32_t value);
/**@}*/
/** The `wakeup_profile` field (corvane::QZCA_PARAM_CONTEXT_CS::Getwakeup_profile): a
 * corvane_wakeup_profile. */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_wakeup_profile(int32_t* out,
                                                         const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_wakeup_profile(corvane_context* context, int32_t value);
/**@}*/
/** The `wakeup_type` field (corvane::QZCA_PARAM_CONTEXT_CS::Getwakeup_type): a
 * corvane_wakeup_type. */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_wakeup_type(int32_t* out, const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_wakeup_type(corvane_context* context, int32_t value);
/**@}*/
/** The `wakeup_word` field (corvane::QZCA_PARAM_CONTEXT_CS::Getwakeup_word). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_wakeup_word(corvane_string** out,
                                                      const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_wakeup_word(corvane_context* context,
                                                      const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_context_set_wakeup_word_utf8(corvane_context* context,
                                                           const char* value, size_t length);
/**@}*/
/** The `request_param` field (corvane::QZCA_PARAM_CONTEXT_CS::Getrequest_param). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_request_param(uint64_t* out,
                                                        const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_request_param(corvane_context* context, uint64_t value);
/**@}*/
/** The `local_tts_version` field (corvane::QZCA_PARAM_CONTEXT_CS::Getlocal_tts_version). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_local_tts_version(int32_t* out,
                                                            const corvane_context* context);
CORVANE_C_API int32_t corvane_context_set_local_tts_version(corvane_context* context,
                                                            int32_t value);
/**@}*/
/** The `skill_info` field (corvane::QZCA_PARAM_CONTEXT_CS::Getskill_info). */
/**@{*/
CORVANE_C_API int32_t corvane_context_get_skill_info(corvane_skill** out,
                                                     const corvane_context* context);
/** Required: skill (a skill is a value and has no absent form). */
CORVANE_C_API int32_t corvane_context_set_skill_info(corvane_context* context,
                                                     const corvane_skill* skill);
/**@}*/

/** QZCA_PARAM_STATE_CS: a playback state report. */
CORVANE_C_API int32_t corvane_state_create(corvane_state** out);
/** Adds a reference to `state`. */
CORVANE_C_API int32_t corvane_state_retain(corvane_state* state);
/** Releases one reference to `state`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_state_release(corvane_state* state);
/** The `skill_info` field (corvane::QZCA_PARAM_STATE_CS::Getskill_info). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_skill_info(corvane_skill** out, const corvane_state* state);
/** Required: skill. */
CORVANE_C_API int32_t corvane_state_set_skill_info(corvane_state* state,
                                                   const corvane_skill* skill);
/**@}*/
/** The `play_state` field (corvane::QZCA_PARAM_STATE_CS::Getplay_state). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_play_state(uint32_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_play_state(corvane_state* state, uint32_t value);
/**@}*/
/** The `availability` field (corvane::QZCA_PARAM_STATE_CS::Getavailability). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_availability(uint32_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_availability(corvane_state* state, uint32_t value);
/**@}*/
/** The `play_id` field (corvane::QZCA_PARAM_STATE_CS::Getplay_id). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_play_id(corvane_string** out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_play_id(corvane_state* state, const uint16_t* value,
                                                size_t length);
CORVANE_C_API int32_t corvane_state_set_play_id_utf8(corvane_state* state, const char* value,
                                                     size_t length);
/**@}*/
/** The `play_content` field (corvane::QZCA_PARAM_STATE_CS::Getplay_content). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_play_content(corvane_string** out,
                                                     const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_play_content(corvane_state* state, const uint16_t* value,
                                                     size_t length);
CORVANE_C_API int32_t corvane_state_set_play_content_utf8(corvane_state* state, const char* value,
                                                          size_t length);
/**@}*/
/** The `play_offset` field (corvane::QZCA_PARAM_STATE_CS::Getplay_offset). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_play_offset(uint64_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_play_offset(corvane_state* state, uint64_t value);
/**@}*/
/** The `play_mode` field (corvane::QZCA_PARAM_STATE_CS::Getplay_mode). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_play_mode(uint32_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_play_mode(corvane_state* state, uint32_t value);
/**@}*/
/** The `resource_type` field (corvane::QZCA_PARAM_STATE_CS::Getresource_type). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_resource_type(uint32_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_resource_type(corvane_state* state, uint32_t value);
/**@}*/
/** The `resource_name` field (corvane::QZCA_PARAM_STATE_CS::Getresource_name). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_resource_name(corvane_string** out,
                                                      const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_resource_name(corvane_state* state, const uint16_t* value,
                                                      size_t length);
CORVANE_C_API int32_t corvane_state_set_resource_name_utf8(corvane_state* state, const char* value,
                                                           size_t length);
/**@}*/
/** The `performer` field (corvane::QZCA_PARAM_STATE_CS::Getperformer). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_performer(corvane_string** out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_performer(corvane_state* state, const uint16_t* value,
                                                  size_t length);
CORVANE_C_API int32_t corvane_state_set_performer_utf8(corvane_state* state, const char* value,
                                                       size_t length);
/**@}*/
/** The `collection` field (corvane::QZCA_PARAM_STATE_CS::Getcollection). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_collection(corvane_string** out,
                                                   const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_collection(corvane_state* state, const uint16_t* value,
                                                   size_t length);
CORVANE_C_API int32_t corvane_state_set_collection_utf8(corvane_state* state, const char* value,
                                                        size_t length);
/**@}*/
/** The `cover_url` field (corvane::QZCA_PARAM_STATE_CS::Getcover_url). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_cover_url(corvane_string** out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_cover_url(corvane_state* state, const uint16_t* value,
                                                  size_t length);
CORVANE_C_API int32_t corvane_state_set_cover_url_utf8(corvane_state* state, const char* value,
                                                       size_t length);
/**@}*/
/** The `volume` field (corvane::QZCA_PARAM_STATE_CS::Getvolume). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_volume(int32_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_volume(corvane_state* state, int32_t value);
/**@}*/
/** The `brightness` field (corvane::QZCA_PARAM_STATE_CS::Getbrightness). */
/**@{*/
CORVANE_C_API int32_t corvane_state_get_brightness(int32_t* out, const corvane_state* state);
CORVANE_C_API int32_t corvane_state_set_brightness(corvane_state* state, int32_t value);
/**@}*/

/** QZCA_PARAM_RESOURCE_CS: one resource of a response group. */
CORVANE_C_API int32_t corvane_resource_create(corvane_resource** out);
/** Adds a reference to `resource`. */
CORVANE_C_API int32_t corvane_resource_retain(corvane_resource* resource);
/** Releases one reference to `resource`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_resource_release(corvane_resource* resource);
/** The `format` field (corvane::QZCA_PARAM_RESOURCE_CS::Getformat): a corvane_resource_format. */
/**@{*/
CORVANE_C_API int32_t corvane_resource_get_format(int32_t* out, const corvane_resource* resource);
CORVANE_C_API int32_t corvane_resource_set_format(corvane_resource* resource, int32_t value);
/**@}*/
/** The `id` field (corvane::QZCA_PARAM_RESOURCE_CS::Getid). */
/**@{*/
CORVANE_C_API int32_t corvane_resource_get_id(corvane_string** out,
                                              const corvane_resource* resource);
CORVANE_C_API int32_t corvane_resource_set_id(corvane_resource* resource, const uint16_t* value,
                                              size_t length);
CORVANE_C_API int32_t corvane_resource_set_id_utf8(corvane_resource* resource, const char* value,
                                                   size_t length);
/**@}*/
/** The `content` field (corvane::QZCA_PARAM_RESOURCE_CS::Getcontent). */
/**@{*/
CORVANE_C_API int32_t corvane_resource_get_content(corvane_string** out,
                                                   const corvane_resource* resource);
CORVANE_C_API int32_t corvane_resource_set_content(corvane_resource* resource,
                                                   const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_resource_set_content_utf8(corvane_resource* resource,
                                                        const char* value, size_t length);
/**@}*/
/** The `play_count` field (corvane::QZCA_PARAM_RESOURCE_CS::Getplay_count). */
/**@{*/
CORVANE_C_API int32_t corvane_resource_get_play_count(int32_t* out,
                                                      const corvane_resource* resource);
CORVANE_C_API int32_t corvane_resource_set_play_count(corvane_resource* resource, int32_t value);
/**@}*/
/** The `offset` field (corvane::QZCA_PARAM_RESOURCE_CS::Getoffset). */
/**@{*/
CORVANE_C_API int32_t corvane_resource_get_offset(uint32_t* out, const corvane_resource* resource);
CORVANE_C_API int32_t corvane_resource_set_offset(corvane_resource* resource, uint32_t value);
/**@}*/
/** The `extend_buffer` field (corvane::QZCA_PARAM_RESOURCE_CS::Getextend_buffer). */
/**@{*/
CORVANE_C_API int32_t corvane_resource_get_extend_buffer(corvane_string** out,
                                                         const corvane_resource* resource);
CORVANE_C_API int32_t corvane_resource_set_extend_buffer(corvane_resource* resource,
                                                         const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_resource_set_extend_buffer_utf8(corvane_resource* resource,
                                                              const char* value, size_t length);
/**@}*/

/** QZCA_PARAM_RES_GROUP_CS: one resource group of a response. A fresh group has an empty
 * resource list; the resources size is a plain field (the vendor's count) that the list does
 * not update. */
CORVANE_C_API int32_t corvane_res_group_create(corvane_res_group** out);
/** Adds a reference to `group`. */
CORVANE_C_API int32_t corvane_res_group_retain(corvane_res_group* group);
/** Releases one reference to `group`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_res_group_release(corvane_res_group* group);
/** The `resources` field (corvane::QZCA_PARAM_RES_GROUP_CS::GetResource, SetResource): the
 * group's list itself, shared, not a copy. */
/**@{*/
CORVANE_C_API int32_t corvane_res_group_get_resources(corvane_resource_list** out,
                                                      const corvane_res_group* group);
CORVANE_C_API int32_t corvane_res_group_set_resources(corvane_res_group* group,
                                                      corvane_resource_list* resources);
/**@}*/
/** The `resources_size` field (corvane::QZCA_PARAM_RES_GROUP_CS::GetResourceSize,
 * SetResourceSize). */
/**@{*/
CORVANE_C_API int32_t corvane_res_group_get_resources_size(uint32_t* out,
                                                           const corvane_res_group* group);
CORVANE_C_API int32_t corvane_res_group_set_resources_size(corvane_res_group* group,
                                                           uint32_t value);
/**@}*/

/** QZCA_PARAM_RESPONSE_CS: a response, as the request event delivers it. A fresh response has
 * an empty list of resource groups and an absent context; the groups size is a plain field. */
CORVANE_C_API int32_t corvane_response_create(corvane_response** out);
/** Adds a reference to `response`. */
CORVANE_C_API int32_t corvane_response_retain(corvane_response* response);
/** Releases one reference to `response`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_response_release(corvane_response* response);
/** The `skill_info` field (corvane::QZCA_PARAM_RESPONSE_CS::GetSkillInfo). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_skill_info(corvane_skill** out,
                                                      const corvane_response* response);
/** Required: skill. */
CORVANE_C_API int32_t corvane_response_set_skill_info(corvane_response* response,
                                                      const corvane_skill* skill);
/**@}*/
/** The `last_skill_info` field (corvane::QZCA_PARAM_RESPONSE_CS::GetLastSkillInfo). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_last_skill_info(corvane_skill** out,
                                                           const corvane_response* response);
/** Required: skill. */
CORVANE_C_API int32_t corvane_response_set_last_skill_info(corvane_response* response,
                                                           const corvane_skill* skill);
/**@}*/
/** The `error_code` field (corvane::QZCA_PARAM_RESPONSE_CS::GetErrorCode). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_error_code(int32_t* out,
                                                      const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_error_code(corvane_response* response, int32_t value);
/**@}*/
/** The `voice_id` field (corvane::QZCA_PARAM_RESPONSE_CS::GetVoiceId). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_voice_id(corvane_string** out,
                                                    const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_voice_id(corvane_response* response,
                                                    const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_response_set_voice_id_utf8(corvane_response* response,
                                                         const char* value, size_t length);
/**@}*/
/** The `context` field (corvane::QZCA_PARAM_RESPONSE_CS::Getcontext). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_context(corvane_context** out,
                                                   const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_context(corvane_response* response,
                                                   corvane_context* context);
/**@}*/
/** The `request_text` field (corvane::QZCA_PARAM_RESPONSE_CS::Getrequest_text). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_request_text(corvane_string** out,
                                                        const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_request_text(corvane_response* response,
                                                        const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_response_set_request_text_utf8(corvane_response* response,
                                                             const char* value, size_t length);
/**@}*/
/** The `response_type` field (corvane::QZCA_PARAM_RESPONSE_CS::Getresponse_type). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_response_type(uint32_t* out,
                                                         const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_response_type(corvane_response* response,
                                                         uint32_t value);
/**@}*/
/** The `response_data` field (corvane::QZCA_PARAM_RESPONSE_CS::Getresponse_data). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_response_data(corvane_string** out,
                                                         const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_response_data(corvane_response* response,
                                                         const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_response_set_response_data_utf8(corvane_response* response,
                                                              const char* value, size_t length);
/**@}*/
/** The `intent_info` field (corvane::QZCA_PARAM_RESPONSE_CS::Getintent_info). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_intent_info(corvane_string** out,
                                                       const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_intent_info(corvane_response* response,
                                                       const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_response_set_intent_info_utf8(corvane_response* response,
                                                            const char* value, size_t length);
/**@}*/
/** The `resource_groups_size` field (corvane::QZCA_PARAM_RESPONSE_CS::Getresource_groups_size). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_resource_groups_size(uint32_t* out,
                                                                const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_resource_groups_size(corvane_response* response,
                                                                uint32_t value);
/**@}*/
/** The `resource_groups` field (corvane::QZCA_PARAM_RESPONSE_CS::Getresource_groups): the
 * response's list itself, shared, not a copy. */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_resource_groups(corvane_res_group_list** out,
                                                           const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_resource_groups(corvane_response* response,
                                                           corvane_res_group_list* groups);
/**@}*/
/** The `has_more_playlist` field (corvane::QZCA_PARAM_RESPONSE_CS::Gethas_more_playlist). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_has_more_playlist(int32_t* out,
                                                             const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_has_more_playlist(corvane_response* response,
                                                             int32_t value);
/**@}*/
/** The `has_history_playlist` field (corvane::QZCA_PARAM_RESPONSE_CS::Gethas_history_playlist). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_has_history_playlist(int32_t* out,
                                                                const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_has_history_playlist(corvane_response* response,
                                                                int32_t value);
/**@}*/
/** The `is_recovery` field (corvane::QZCA_PARAM_RESPONSE_CS::Getis_recovery). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_is_recovery(int32_t* out,
                                                       const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_is_recovery(corvane_response* response, int32_t value);
/**@}*/
/** The `is_notify` field (corvane::QZCA_PARAM_RESPONSE_CS::Getis_notify). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_is_notify(int32_t* out,
                                                     const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_is_notify(corvane_response* response, int32_t value);
/**@}*/
/** The `wakeup_flag` field (corvane::QZCA_PARAM_RESPONSE_CS::Getwakeup_flag). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_wakeup_flag(uint32_t* out,
                                                       const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_wakeup_flag(corvane_response* response, uint32_t value);
/**@}*/
/** The `play_behavior` field (corvane::QZCA_PARAM_RESPONSE_CS::Getplay_behavior): a
 * corvane_playlist_action. */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_play_behavior(int32_t* out,
                                                         const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_play_behavior(corvane_response* response, int32_t value);
/**@}*/
/** The `resource_list_type` field (corvane::QZCA_PARAM_RESPONSE_CS::Getresource_list_type). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_resource_list_type(int32_t* out,
                                                              const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_resource_list_type(corvane_response* response,
                                                              int32_t value);
/**@}*/
/** The `rsp_text` field (corvane::QZCA_PARAM_RESPONSE_CS::Getrsp_text). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_rsp_text(corvane_string** out,
                                                    const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_rsp_text(corvane_response* response,
                                                    const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_response_set_rsp_text_utf8(corvane_response* response,
                                                         const char* value, size_t length);
/**@}*/
/** The `control_id` field (corvane::QZCA_PARAM_RESPONSE_CS::Getcontrol_id). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_control_id(uint32_t* out,
                                                      const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_control_id(corvane_response* response, uint32_t value);
/**@}*/
/** The `control_value` field (corvane::QZCA_PARAM_RESPONSE_CS::Getcontrol_value). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_control_value(corvane_string** out,
                                                         const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_control_value(corvane_response* response,
                                                         const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_response_set_control_value_utf8(corvane_response* response,
                                                              const char* value, size_t length);
/**@}*/
/** The `has_more_playlist_up` field (corvane::QZCA_PARAM_RESPONSE_CS::Gethas_more_playlist_up). */
/**@{*/
CORVANE_C_API int32_t corvane_response_get_has_more_playlist_up(int32_t* out,
                                                                const corvane_response* response);
CORVANE_C_API int32_t corvane_response_set_has_more_playlist_up(corvane_response* response,
                                                                int32_t value);
/**@}*/

/** QZ_BINDER_INFO_CS: one user bound to the device, or asking to be. */
CORVANE_C_API int32_t corvane_binder_create(corvane_binder** out);
/** Adds a reference to `binder`. */
CORVANE_C_API int32_t corvane_binder_retain(corvane_binder* binder);
/** Releases one reference to `binder`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_binder_release(corvane_binder* binder);
/** The `user_name` field (corvane::QZ_BINDER_INFO_CS::Getuser_name). */
/**@{*/
CORVANE_C_API int32_t corvane_binder_get_user_name(corvane_string** out,
                                                   const corvane_binder* binder);
CORVANE_C_API int32_t corvane_binder_set_user_name(corvane_binder* binder, const uint16_t* value,
                                                   size_t length);
CORVANE_C_API int32_t corvane_binder_set_user_name_utf8(corvane_binder* binder, const char* value,
                                                        size_t length);
/**@}*/
/** The `nick_name` field (corvane::QZ_BINDER_INFO_CS::Getnick_name). */
/**@{*/
CORVANE_C_API int32_t corvane_binder_get_nick_name(corvane_string** out,
                                                   const corvane_binder* binder);
CORVANE_C_API int32_t corvane_binder_set_nick_name(corvane_binder* binder, const uint16_t* value,
                                                   size_t length);
CORVANE_C_API int32_t corvane_binder_set_nick_name_utf8(corvane_binder* binder, const char* value,
                                                        size_t length);
/**@}*/
/** The `gender` field (corvane::QZ_BINDER_INFO_CS::Getgender). */
/**@{*/
CORVANE_C_API int32_t corvane_binder_get_gender(int32_t* out, const corvane_binder* binder);
CORVANE_C_API int32_t corvane_binder_set_gender(corvane_binder* binder, int32_t value);
/**@}*/
/** The `head_url` field (corvane::QZ_BINDER_INFO_CS::Gethead_url). */
/**@{*/
CORVANE_C_API int32_t corvane_binder_get_head_url(corvane_string** out,
                                                  const corvane_binder* binder);
CORVANE_C_API int32_t corvane_binder_set_head_url(corvane_binder* binder, const uint16_t* value,
                                                  size_t length);
CORVANE_C_API int32_t corvane_binder_set_head_url_utf8(corvane_binder* binder, const char* value,
                                                       size_t length);
/**@}*/
/** The `type` field (corvane::QZ_BINDER_INFO_CS::Gettype). */
/**@{*/
CORVANE_C_API int32_t corvane_binder_get_type(int32_t* out, const corvane_binder* binder);
CORVANE_C_API int32_t corvane_binder_set_type(corvane_binder* binder, int32_t value);
/**@}*/
/** The `remark` field (corvane::QZ_BINDER_INFO_CS::Getremark). */
/**@{*/
CORVANE_C_API int32_t corvane_binder_get_remark(corvane_string** out, const corvane_binder* binder);
CORVANE_C_API int32_t corvane_binder_set_remark(corvane_binder* binder, const uint16_t* value,
                                                size_t length);
CORVANE_C_API int32_t corvane_binder_set_remark_utf8(corvane_binder* binder, const char* value,
                                                     size_t length);
/**@}*/

/** QZ_DEVICE_PROFILE_CS: the device's profile. */
CORVANE_C_API int32_t corvane_profile_create(corvane_profile** out);
/** Adds a reference to `profile`. */
CORVANE_C_API int32_t corvane_profile_retain(corvane_profile* profile);
/** Releases one reference to `profile`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_profile_release(corvane_profile* profile);
/** The `default_device_name` field (corvane::QZ_DEVICE_PROFILE_CS::Getdefault_device_name). */
/**@{*/
CORVANE_C_API int32_t corvane_profile_get_default_device_name(corvane_string** out,
                                                              const corvane_profile* profile);
CORVANE_C_API int32_t corvane_profile_set_default_device_name(corvane_profile* profile,
                                                              const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_profile_set_default_device_name_utf8(corvane_profile* profile,
                                                                   const char* value,
                                                                   size_t length);
/**@}*/
/** The `default_head_url` field (corvane::QZ_DEVICE_PROFILE_CS::Getdefault_head_url). */
/**@{*/
CORVANE_C_API int32_t corvane_profile_get_default_head_url(corvane_string** out,
                                                           const corvane_profile* profile);
CORVANE_C_API int32_t corvane_profile_set_default_head_url(corvane_profile* profile,
                                                           const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_profile_set_default_head_url_utf8(corvane_profile* profile,
                                                                const char* value, size_t length);
/**@}*/
/** The `device_name` field (corvane::QZ_DEVICE_PROFILE_CS::Getdevice_name). */
/**@{*/
CORVANE_C_API int32_t corvane_profile_get_device_name(corvane_string** out,
                                                      const corvane_profile* profile);
CORVANE_C_API int32_t corvane_profile_set_device_name(corvane_profile* profile,
                                                      const uint16_t* value, size_t length);
CORVANE_C_API int32_t corvane_profile_set_device_name_utf8(corvane_profile* profile,
                                                           const char* value, size_t length);
/**@}*/
/** The `head_url` field (corvane::QZ_DEVICE_PROFILE_CS::Gethead_url). */
/**@{*/
CORVANE_C_API int32_t corvane_profile_get_head_url(corvane_string** out,
                                                   const corvane_profile* profile);
CORVANE_C_API int32_t corvane_profile_set_head_url(corvane_profile* profile, const uint16_t* value,
                                                   size_t length);
CORVANE_C_API int32_t corvane_profile_set_head_url_utf8(corvane_profile* profile, const char* value,
                                                        size_t length);
/**@}*/

/* ---- Lists ---------------------------------------------------------------------------------
 * Host lists: count, item by index (an index below 0 or from count on gives
 * CORVANE_OUT_OF_RANGE), clear, and add at the end. A record list holds shared records: item
 * gives a new handle on the record the list holds (null for an absent entry), add stores the
 * record itself (null adds an absent entry). A string list copies the text it is given. */
/** A new handle on an empty list of binders in `*out`. */
CORVANE_C_API int32_t corvane_binder_list_create(corvane_binder_list** out);
/** Adds a reference to `list`. */
CORVANE_C_API int32_t corvane_binder_list_retain(corvane_binder_list* list);
/** Releases one reference to `list`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_binder_list_release(corvane_binder_list* list);
/** The number of entries of `list` in `*out`. */
CORVANE_C_API int32_t corvane_binder_list_count(int32_t* out, const corvane_binder_list* list);
/** The entry at `index` in `*out`: a new handle, null for an absent entry. */
CORVANE_C_API int32_t corvane_binder_list_item(corvane_binder** out,
                                               const corvane_binder_list* list, int32_t index);
/** Adds `item` at the end of `list` (null adds an absent entry). */
CORVANE_C_API int32_t corvane_binder_list_add(corvane_binder_list* list, corvane_binder* item);
/** Removes every entry of `list`. */
CORVANE_C_API int32_t corvane_binder_list_clear(corvane_binder_list* list);

/** A new handle on an empty list of host strings in `*out`. */
CORVANE_C_API int32_t corvane_string_list_create(corvane_string_list** out);
/** Adds a reference to `list`. */
CORVANE_C_API int32_t corvane_string_list_retain(corvane_string_list* list);
/** Releases one reference to `list`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_string_list_release(corvane_string_list* list);
/** The number of entries of `list` in `*out`. */
CORVANE_C_API int32_t corvane_string_list_count(int32_t* out, const corvane_string_list* list);
/** Null for an absent entry. */
CORVANE_C_API int32_t corvane_string_list_item(corvane_string** out,
                                               const corvane_string_list* list, int32_t index);
/** Null `value` adds an absent entry. */
CORVANE_C_API int32_t corvane_string_list_add(corvane_string_list* list, const uint16_t* value,
                                              size_t length);
/** As corvane_string_list_add, with UTF-8 text. */
CORVANE_C_API int32_t corvane_string_list_add_utf8(corvane_string_list* list, const char* value,
                                                   size_t length);
/** Removes every entry of `list`. */
CORVANE_C_API int32_t corvane_string_list_clear(corvane_string_list* list);

/** A new handle on an empty list of resources in `*out`. */
CORVANE_C_API int32_t corvane_resource_list_create(corvane_resource_list** out);
/** Adds a reference to `list`. */
CORVANE_C_API int32_t corvane_resource_list_retain(corvane_resource_list* list);
/** Releases one reference to `list`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_resource_list_release(corvane_resource_list* list);
/** The number of entries of `list` in `*out`. */
CORVANE_C_API int32_t corvane_resource_list_count(int32_t* out, const corvane_resource_list* list);
/** The entry at `index` in `*out`: a new handle, null for an absent entry. */
CORVANE_C_API int32_t corvane_resource_list_item(corvane_resource** out,
                                                 const corvane_resource_list* list, int32_t index);
/** Adds `item` at the end of `list` (null adds an absent entry). */
CORVANE_C_API int32_t corvane_resource_list_add(corvane_resource_list* list,
                                                corvane_resource* item);
/** Removes every entry of `list`. */
CORVANE_C_API int32_t corvane_resource_list_clear(corvane_resource_list* list);

/** A new handle on an empty list of resource groups in `*out`. */
CORVANE_C_API int32_t corvane_res_group_list_create(corvane_res_group_list** out);
/** Adds a reference to `list`. */
CORVANE_C_API int32_t corvane_res_group_list_retain(corvane_res_group_list* list);
/** Releases one reference to `list`; releasing the last ends the handle. */
CORVANE_C_API int32_t corvane_res_group_list_release(corvane_res_group_list* list);
/** The number of entries of `list` in `*out`. */
CORVANE_C_API int32_t corvane_res_group_list_count(int32_t* out,
                                                   const corvane_res_group_list* list);
/** The entry at `index` in `*out`: a new handle, null for an absent entry. */
CORVANE_C_API int32_t corvane_res_group_list_item(corvane_res_group** out,
                                                  const corvane_res_group_list* list,
                                                  int32_t index);
/** Adds `item` at the end of `list` (null adds an absent entry). */
CORVANE_C_API int32_t corvane_res_group_list_add(corvane_res_group_list* list,
                                                 corvane_res_group* item);
/** Removes every entry of `list`. */
CORVANE_C_API int32_t corvane_res_group_list_clear(corvane_res_group_list* list);

/* ---- Events --------------------------------------------------------------------------------
 * One callback type and one subscribe function per event of ClassDeviceSDK (callBackOnX);
 * the rules are under SUBSCRIPTIONS at the top. user_data comes first in every callback.
 * Strings are lent for the call (null: absent); handles are lent for the call (retain to
 * keep). A callback that answers (request, net_delay) returns nonzero for true. */

/** callBackOnNetStatusChange */
typedef void (*corvane_net_status_change_fn)(void* user_data, int32_t status);
/** callBackOnLoginComplete */
typedef void (*corvane_login_complete_fn)(void* user_data, int32_t error_code);
/** callBackOnQuorinUploadData: an app-list upload has finished. */
typedef void (*corvane_quorin_upload_data_fn)(void* user_data, const uint16_t* voice_id,
                                              size_t voice_id_length, int32_t result);
/** callBackOnLogOutComplete */
typedef void (*corvane_logout_complete_fn)(void* user_data, int32_t error_code);
/** callBackOnNicknameUpdate */
typedef void (*corvane_nickname_update_fn)(void* user_data, int32_t error_code,
                                           const uint16_t* nickname, size_t nickname_length);
/** callBackOnAvatarUpdate */
typedef void (*corvane_avatar_update_fn)(void* user_data, int32_t error_code,
                                         const uint16_t* avatar_url, size_t avatar_url_length);
/** callBackOnBinderListChange: `binder_list` is the whole new list (lent; never null). */
typedef void (*corvane_binder_list_change_fn)(void* user_data, int32_t error_code,
                                              corvane_binder_list* binder_list);
/** callBackOnBinderVerify: a user asks to bind (lent; never null); answer with
 * corvane_device_handle_binder_verify_request. */
typedef void (*corvane_binder_verify_fn)(void* user_data, corvane_binder* binder_info);
/** callBackOnQrCodeRefresh */
typedef void (*corvane_qr_code_refresh_fn)(void* user_data, int32_t error_code,
                                           const uint16_t* qr_code_path, size_t qr_code_path_length,
                                           uint32_t expire_time, uint32_t expire_in);
/** callBackOnLog: the vendor library writes a log line. */
typedef void (*corvane_log_fn)(void* user_data, int32_t level, const uint16_t* tag,
                               size_t tag_length, const uint16_t* filename, size_t filename_length,
                               int32_t line, const uint16_t* funcname, size_t funcname_length,
                               const uint16_t* data, size_t data_length);
/** callBackOnRequest: a request progresses or is answered; `event` is a corvane_event,
 * `state_info` the response (lent; never null: an event that carries no response record, such
 * as idle, brings a fresh empty one). Return 0 to stop the request, nonzero to let it go on.
 * The vendor library gets the last subscriber's answer (0 when there is none). */
typedef int32_t (*corvane_request_fn)(void* user_data, const uint16_t* voice_id,
                                      size_t voice_id_length, int32_t event,
                                      corvane_response* state_info, const uint16_t* extend_info,
                                      size_t extend_info_length, uint32_t extend_info_len);
/** callBackOnNetDelay: return value as corvane_request_fn's. */
typedef int32_t (*corvane_net_delay_fn)(void* user_data, const uint16_t* voice_id,
                                        size_t voice_id_length, uint64_t time);
/** callBackOnRequestCMD: declared for command results; the vendor library is given no callback
 * for it, so it is not raised. */
typedef void (*corvane_request_cmd_fn)(void* user_data, const uint16_t* voice_id,
                                       size_t voice_id_length, int32_t error_code,
                                       const uint16_t* json_data, size_t json_data_length);

/** Each writes a new subscription to `out` (required), then adds `fn` (required) with
 * `user_data` (anything, null included) to the event. */
/**@{*/
CORVANE_C_API int32_t corvane_subscribe_net_status_change(corvane_subscription** out,
                                                          corvane_net_status_change_fn fn,
                                                          void* user_data);
CORVANE_C_API int32_t corvane_subscribe_login_complete(corvane_subscription** out,
                                                       corvane_login_complete_fn fn,
                                                       void* user_data);
CORVANE_C_API int32_t corvane_subscribe_quorin_upload_data(corvane_subscription** out,
                                                           corvane_quorin_upload_data_fn fn,
                                                           void* user_data);
CORVANE_C_API int32_t corvane_subscribe_logout_complete(corvane_subscription** out,
                                                        corvane_logout_complete_fn fn,
                                                        void* user_data);
CORVANE_C_API int32_t corvane_subscribe_nickname_update(corvane_subscription** out,
                                                        corvane_nickname_update_fn fn,
                                                        void* user_data);
CORVANE_C_API int32_t corvane_subscribe_avatar_update(corvane_subscription** out,
                                                      corvane_avatar_update_fn fn, void* user_data);
CORVANE_C_API int32_t corvane_subscribe_binder_list_change(corvane_subscription** out,
                                                           corvane_binder_list_change_fn fn,
                                                           void* user_data);
CORVANE_C_API int32_t corvane_subscribe_binder_verify(corvane_subscription** out,
                                                      corvane_binder_verify_fn fn, void* user_data);
CORVANE_C_API int32_t corvane_subscribe_qr_code_refresh(corvane_subscription** out,
                                                        corvane_qr_code_refresh_fn fn,
                                                        void* user_data);
CORVANE_C_API int32_t corvane_subscribe_log(corvane_subscription** out, corvane_log_fn fn,
                                            void* user_data);
CORVANE_C_API int32_t corvane_subscribe_request(corvane_subscription** out, corvane_request_fn fn,
                                                void* user_data);
CORVANE_C_API int32_t corvane_subscribe_net_delay(corvane_subscription** out,
                                                  corvane_net_delay_fn fn, void* user_data);
CORVANE_C_API int32_t corvane_subscribe_request_cmd(corvane_subscription** out,
                                                    corvane_request_cmd_fn fn, void* user_data);
/**@}*/

/** Ends the subscription and releases its handle, as SUBSCRIPTIONS at the top says. A second
 * call gives CORVANE_RELEASED_HANDLE. */
CORVANE_C_API int32_t corvane_unsubscribe(corvane_subscription* subscription);

/* ---- Contained failures --------------------------------------------------------------------
 * A failure inside corvane while it raises an event for the vendor library (out of memory
 * while converting a response, or a C++ host's callback that throws) cannot reach the vendor
 * library: the rest of that raise is skipped and the vendor library gets the neutral answer
 * (false; 1 from the log callback). Each such failure is written to the debug output and
 * reported to the observer, on the thread it happened on: `event` is the event's C++ name
 * ("callBackOnRequest"), `message` the failure's text or null; both live for the call. */
/** An observer of contained failures: `event` is the event's C++ name, `message` the
 * failure's text or null; both live for the call. */
typedef void (*corvane_contained_failure_fn)(void* user_data, const char* event,
                                             const char* message);
/** Installs `fn` (null for none) with `user_data`, replacing the observer before it. When it
 * returns, the observer before it is not running on another thread and is not called again
 * (from inside that observer it does not wait for itself). Any thread, any time. There is one
 * observer in the process: this one replaces, and null removes, one that a C++ host installed
 * with corvane::set_contained_failure_observer too. */
CORVANE_C_API int32_t corvane_set_contained_failure_observer(corvane_contained_failure_fn fn,
                                                             void* user_data);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CORVANE_C_CORVANE_H */
