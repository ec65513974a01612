// The 25 C functions of the vendor interface, as the stand-in library exports them: each
// forwards to the process-wide stand-in, or, when a recorded session is being replayed
// (replay.h), to the replay first, with its arguments as the tracing library records them, and
// to the stand-in for a call the trace does not have. No C++ exception leaves a function: an
// allocation failure inside becomes kInternalError (or a null handle), never an unwind into C.
#include "corvane/sdk/quorin_sdk.h"

#include "sim/decoder.h"
#include "sim/replay.h"
#include "sim/result_codes.h"
#include "sim/stand_in.h"
#include "trace/records.h"

namespace sdk = corvane::sdk;
using corvane::sim::CallArgs;
using corvane::sim::Replay;
using corvane::sim::StandIn;

namespace {

// Runs the body at once, before returning, so the lambdas below can capture their arguments by
// reference. It suits only functions that return a code; the uin and decoder functions need their
// own handler because a code would be the wrong kind of answer there.
template <class F>
std::int32_t guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    // A record already taken from the trace is not put back on this path, so a host that tries
    // again is matched with the next recorded call of that function.
    return corvane::sim::kInternalError;
  }
}

StandIn& stand_in() { return StandIn::instance(); }

}  // namespace

extern "C" {

QUORIN_API std::int32_t device_set_log_func(sdk::device_log_func func, std::int32_t level,
                                            bool flag1, bool flag2) {
  return guarded([&] {
    // The environment is read once, on the first call into the library, and the choice holds for
    // the life of the process. A trace that cannot be accepted ends the process here with exit
    // status 2.
    if (Replay* r = Replay::get()) {
      CallArgs args;
      // Only the presence of a function pointer is compared, as its address differs from run to
      // run. The keys must be spelled as in the trace: a renamed one shows up as two differences,
      // one value recorded but not made and one made but not recorded.
      args.boolean("func", func != nullptr).integer("level", level);
      args.boolean("flag1", flag1).boolean("flag2", flag2);
      if (auto code = r->set_log_func(func, args)) return *code;
    }
    return stand_in().set_log_func(func, level, flag1, flag2);
  });
}

QUORIN_API std::int32_t device_init(sdk::_device_info* info, sdk::_device_notify* notify,
                                    sdk::_device_init_path* path) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      corvane::trace::append_device_info(args.key("info"), info);
      corvane::trace::append_notify(args.key("notify"), notify);
      corvane::trace::append_init_path(args.key("path"), path);
      // The replay copies the notify table before it looks for the record, because callbacks
      // recorded inside this call on the same thread are played before init returns. A null table
      // clears the one held before.
      if (auto code = r->init(notify, args)) return *code;
    }
    return stand_in().init(info, notify, path);
  });
}

QUORIN_API std::int32_t device_uninit() {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      // Off a worker thread, a matched call waits until the posted callbacks have played, then
      // closes the scheduler. One due 3 s from now is waited for; one due 8 s from now passes the
      // 5 s limit, is dropped and counts as a divergence. On a worker there is no wait, since the
      // callback making this call would be waiting for itself.
      if (auto code = r->uninit()) return *code;
    }
    return stand_in().uninit();
  });
}

QUORIN_API std::int32_t device_get_sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                               std::uint32_t* patch, std::uint32_t* build) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      // Null out-pointers are skipped, and the others are filled whatever the recorded code is.
      if (auto code = r->sdk_version(major, minor, patch, build)) return *code;
    }
    return stand_in().sdk_version(major, minor, patch, build);
  });
}

QUORIN_API std::uint64_t device_get_uin() {
  // guarded would turn a failure into an error code that the host could not tell from a real uin,
  // so this function catches for itself and gives 0.
  try {
    if (Replay* r = Replay::get()) {
      if (auto uin = r->uin()) return *uin;
    }
    return stand_in().uin();
  } catch (...) {
    return 0;
  }
}

QUORIN_API std::int32_t device_refresh_dynamic_qr_code() {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      // The name selects the queue of recorded calls, so it must equal the exported name exactly;
      // with any other spelling each call would be a divergence.
      if (auto code = r->plain("device_refresh_dynamic_qr_code")) return *code;
    }
    return stand_in().refresh_qr_code();
  });
}

QUORIN_API std::int32_t device_get_device_profile(sdk::_device_profile* profile) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      // The structure is output only, so its contents are not compared, just whether the host
      // passed one.
      if (auto code = r->profile(profile, CallArgs().boolean("profile", profile != nullptr))) {
        return *code;
      }
    }
    return stand_in().profile(profile);
  });
}

QUORIN_API std::int32_t device_update_device_nickname(const char* nickname) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      if (auto code =
              r->plain("device_update_device_nickname", CallArgs().text("nickname", nickname))) {
        return *code;
      }
    }
    return stand_in().update_nickname(nickname);
  });
}

QUORIN_API std::int32_t device_get_binder_list(sdk::_device_binder_info* binders,
                                               std::int32_t* count) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.boolean("binders", binders != nullptr);
      // The count is read as well as written: on entry it holds the room in the host's array. It
      // has to be noted before binder_list overwrites it.
      if (count == nullptr) {
        args.key("count") += "null";
      } else {
        args.integer("count", *count);
      }
      // With room for 2 and a recorded answer of 5 binders, the host's count becomes 5 but only
      // two entries are written.
      if (auto code = r->binder_list(binders, count, args)) return *code;
    }
    return stand_in().binder_list(binders, count);
  });
}

QUORIN_API std::int32_t device_erase_binders(const char* user_name) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      if (auto code = r->plain("device_erase_binders", CallArgs().text("user_name", user_name))) {
        return *code;
      }
    }
    return stand_in().erase_binder(user_name);
  });
}

QUORIN_API std::int32_t device_erase_all_binders() {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      if (auto code = r->plain("device_erase_all_binders")) return *code;
    }
    return stand_in().erase_all_binders();
  });
}

QUORIN_API std::int32_t device_handle_binder_verify_request(const char* user_name, bool is_accept) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.text("user_name", user_name).boolean("is_accept", is_accept);
      // Host callbacks can run inside this call. For a call recorded at 100 ns lasting 50 ns, a
      // callback at 120 on the same thread plays before the return; one at 150 is posted, due 50
      // ns after the start.
      if (auto code = r->plain("device_handle_binder_verify_request", args)) return *code;
    }
    return stand_in().answer_bind_request(user_name, is_accept);
  });
}

QUORIN_API std::int32_t device_update_binder_alias(const char* user_name, const char* alias) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.text("user_name", user_name).text("alias", alias);
      if (auto code = r->plain("device_update_binder_alias", args)) return *code;
    }
    return stand_in().update_alias(user_name, alias);
  });
}

QUORIN_API std::int32_t quorin_service_start(sdk::_quorin_callback* callback,
                                             sdk::_quorin_notify* notify) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      corvane::trace::append_service(args.key("callback"), callback);
      corvane::trace::append_service_notify(args.key("notify"), notify);
      // Only the callback table is kept for playing; notify is just compared. Unlike device_init,
      // a null table here leaves the earlier one in place.
      if (auto code = r->service_start(callback, args)) return *code;
    }
    return stand_in().service_start(callback, notify);
  });
}

QUORIN_API std::int32_t quorin_request(char* voice_id, sdk::_quorin_chat_type type,
                                       const char* data, std::uint32_t len,
                                       const sdk::_quorin_param_context* context) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.boolean("voice_id", voice_id != nullptr).integer("type", type);
      args.bytes("data", data, len).unsigned_integer("len", len);
      corvane::trace::append_context(args.key("context"), context);
      // The recorded id is copied into voice_id before any callback of this request is played, so
      // the host can recognise the id those callbacks carry.
      if (auto code = r->request("quorin_request", voice_id, args)) return *code;
    }
    return stand_in().request(voice_id, type, data, len, context);
  });
}

QUORIN_API std::int32_t quorin_request_cancel(const char* voice_id) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      // Cancelling does not withdraw callbacks already posted for the request; they still play
      // when due, as in the recorded session.
      if (auto code = r->plain("quorin_request_cancel", CallArgs().text("voice_id", voice_id))) {
        return *code;
      }
    }
    return stand_in().cancel(voice_id);
  });
}

QUORIN_API std::int32_t quorin_report_state(sdk::_quorin_param_state* state) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      corvane::trace::append_state(args.key("state"), state);
      if (auto code = r->plain("quorin_report_state", args)) return *code;
    }
    return stand_in().report_state(state);
  });
}

QUORIN_API std::int32_t quorin_request_cmd(char* voice_id, const char* cmd, const char* sub_cmd,
                                           const char* param,
                                           sdk::quorin_cmd_result_func callback) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.boolean("voice_id", voice_id != nullptr).text("cmd", cmd).text("sub_cmd", sub_cmd);
      args.text("param", param).boolean("callback", callback != nullptr);
      // The replay has one slot for command callbacks and reads it when a result comes due, so a
      // late result of an earlier command finds the function given last.
      if (auto code = r->request_cmd(voice_id, callback, args)) return *code;
    }
    return stand_in().request_cmd(voice_id, cmd, sub_cmd, param, callback);
  });
}

QUORIN_API std::int32_t quorin_set_wordslist(sdk::enum_quorin_words_type type,
                                             const char* const* words, std::int32_t count) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.integer("type", type);
      // A list of the recorded length is compared entry by entry, so a change in the second word
      // is reported as args.words[1]; a list of another length is reported whole.
      corvane::trace::append_text_list(args.key("words"), words, count);
      args.integer("count", count);
      if (auto code = r->plain("quorin_set_wordslist", args)) return *code;
    }
    return stand_in().set_wordslist(type, words, count);
  });
}

QUORIN_API std::int32_t quorin_upload_data(char* voice_id, sdk::enum_quorin_upload_data_type type,
                                           const char* const* data, std::int32_t count,
                                           sdk::quorin_upload_result_func callback) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      CallArgs args;
      args.boolean("voice_id", voice_id != nullptr).integer("type", type);
      corvane::trace::append_text_list(args.key("data"), data, count);
      args.integer("count", count).boolean("callback", callback != nullptr);
      // The upload slot is separate from the command one, and is set even when the trace lacks
      // this call.
      if (auto code = r->upload_data(voice_id, callback, args)) return *code;
    }
    return stand_in().upload_data(voice_id, type, data, count, callback);
  });
}

QUORIN_API std::int32_t quorin_set_device_availability(std::uint32_t availability) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      if (auto code = r->plain("quorin_set_device_availability",
                               CallArgs().unsigned_integer("availability", availability))) {
        return *code;
      }
    }
    return stand_in().set_availability(availability);
  });
}

QUORIN_API std::int32_t quorin_enable_v2a(bool enable) {
  return guarded([&] {
    if (Replay* r = Replay::get()) {
      if (auto code = r->plain("quorin_enable_v2a", CallArgs().boolean("enable", enable))) {
        return *code;
      }
    }
    return stand_in().enable_v2a(enable);
  });
}

QUORIN_API sdk::quorin_decoder_handle quorin_decoder_create(const char* key, std::int32_t key_len) {
  try {
    if (Replay* r = Replay::get()) {
      // The key itself stays out of the compared arguments; only its length goes in. The recorded
      // result is ignored, because the host needs a working decoder in a replay too.
      r->decoder("quorin_decoder_create", CallArgs().integer("key_len", key_len));
      const sdk::quorin_decoder_handle handle = corvane::sim::create_decoder(key, key_len, nullptr);
      // Handles are numbered 1, 2, 3 in order of creation, and the number stands in for an address
      // that changes between runs.
      r->add_handle(handle);
      return handle;
    }
    return stand_in().decoder_create(key, key_len);
  } catch (...) {
    return nullptr;
  }
}

QUORIN_API void quorin_decoder_decode(sdk::quorin_decoder_handle handle, char* buffer,
                                      std::uint64_t len, std::uint64_t offset) {
  if (Replay* r = Replay::get()) {
    // Matching has its own handler so that a failure in it cannot stop the decoding below, which
    // runs with or without a replay.
    try {
      CallArgs args;
      args.unsigned_integer("handle", r->handle(handle)).boolean("buffer", buffer != nullptr);
      args.unsigned_integer("len", len).unsigned_integer("offset", offset);
      r->decoder("quorin_decoder_decode", args);
    } catch (...) {
    }
  }
  corvane::sim::decode(handle, buffer, len, offset);
}

QUORIN_API void quorin_decoder_destroy(sdk::quorin_decoder_handle handle) {
  try {
    if (Replay* r = Replay::get()) {
      // The number must be looked up before the handle is removed, or it would be noted as 0, the
      // number of an unknown or null handle.
      r->decoder("quorin_decoder_destroy",
                 CallArgs().unsigned_integer("handle", r->handle(handle)));
      corvane::sim::destroy_decoder(handle, nullptr);
      // Numbers are not used again: with 1 and 2 created and 1 destroyed, the next decoder is 3.
      if (handle != nullptr) r->remove_handle(handle);
      return;
    }
    if (handle == nullptr) return;
    stand_in().decoder_destroy(handle);
  } catch (...) {
  }
}

}  // extern "C"
