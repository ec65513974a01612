// The stand-in's replay of a recorded session (QUORIN_SIM_REPLAY=TRACE.jsonl, a trace written
// by the tracing vendor library). Each call of the host is matched with the next recorded call
// of the same function, its arguments are compared with the recorded ones, and it is answered
// with its recorded result and out-values; the callbacks the trace holds after that call are
// played with their recorded values, in their recorded order and relative timing: those that
// came on the calling thread during the call are played inside it, the others on worker
// threads, one per recorded thread. Decoding is not replayed byte for byte: the replay decodes
// with the stand-in's own decoder.
//
// A divergence is reported on stderr, one line each, and counted; the count is printed when
// the process ends. A call the trace does not have is one, answered by the stand-in as it
// would normally be; so is a call whose arguments differ from the recorded ones (the line
// names each field that differs; the call is still answered from the trace), and a callback
// still not due a few seconds after device_uninit was called (it is not played: the release
// does not wait for it).
//
// The trace is read and checked whole at the first call. A trace that is not one the tracing
// library can have written (unreadable, empty, of another version, a refused line, a count
// that disagrees with its array, a time that overflows, a result out of its type's range) is
// refused: the lines at fault are named on stderr and the process ends with status 2, so the
// host's run fails.
//
// Every member may be called from any thread; nothing calls the host once device_uninit has
// returned (it plays what was recorded before its end, then stops the workers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/records.h"

namespace corvane::sim {

// The host's arguments of one call, named and written as the tracing library records them,
// for the replay to compare with the recorded ones.
class CallArgs {
 public:
  CallArgs& integer(std::string_view name, std::int64_t value) {
    object_.integer(name, value);
    return *this;
  }
  CallArgs& unsigned_integer(std::string_view name, std::uint64_t value) {
    object_.unsigned_integer(name, value);
    return *this;
  }
  CallArgs& boolean(std::string_view name, bool value) {
    object_.boolean(name, value);
    return *this;
  }
  CallArgs& text(std::string_view name, const char* value) {
    object_.text(name, value);
    return *this;
  }
  // `size` bytes at `data`, which may be null.
  CallArgs& bytes(std::string_view name, const char* data, std::size_t size) {
    object_.bytes(name, data, size);
    return *this;
  }
  // Starts a member whose value the caller appends (a record, with trace/records.h). `name`
  // is kept by its address, as the tracing library keeps its member names: a literal.
  corvane::trace::Values& key(std::string_view name) { return object_.key(name); }
  // The arguments as one JSON object.
  std::string json() const;

 private:
  corvane::trace::Values members_;
  // Opened on members_ now, closed by json() (the object's own close comes only at its end).
  corvane::trace::JsonObject object_{members_};
};

class Replay {
 public:
  // The replay, or null when QUORIN_SIM_REPLAY is not set.
  static Replay* get();

  // Each answers from the trace, or gives nullopt for a call the trace does not have (the
  // caller answers as the stand-in).
  std::optional<std::int32_t> set_log_func(corvane::sdk::device_log_func func,
                                           const CallArgs& args);
  std::optional<std::int32_t> init(const corvane::sdk::_device_notify* notify,
                                   const CallArgs& args);
  std::optional<std::int32_t> uninit();
  std::optional<std::int32_t> sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                          std::uint32_t* patch, std::uint32_t* build);
  std::optional<std::uint64_t> uin();
  std::optional<std::int32_t> profile(corvane::sdk::_device_profile* out, const CallArgs& args);
  std::optional<std::int32_t> binder_list(corvane::sdk::_device_binder_info* out,
                                          std::int32_t* count, const CallArgs& args);
  std::optional<std::int32_t> service_start(const corvane::sdk::_quorin_callback* callback,
                                            const CallArgs& args);
  // The calls that write a request id into the host's buffer.
  std::optional<std::int32_t> request(const char* name, char* voice_id, const CallArgs& args);
  std::optional<std::int32_t> request_cmd(char* voice_id,
                                          corvane::sdk::quorin_cmd_result_func callback,
                                          const CallArgs& args);
  std::optional<std::int32_t> upload_data(char* voice_id,
                                          corvane::sdk::quorin_upload_result_func callback,
                                          const CallArgs& args);
  // The calls answered by their result code alone.
  std::optional<std::int32_t> plain(const char* name, const CallArgs& args = {});
  // The decoder calls: matched, then done by the stand-in's decoder. Handles are numbered as
  // the tracing library numbers them (1, 2, ... in the order they were made; 0 for none).
  void decoder(const char* name, const CallArgs& args);
  std::uint32_t add_handle(const void* handle);
  std::uint32_t handle(const void* handle);
  void remove_handle(const void* handle);

  struct Session;

 private:
  explicit Replay(Session* session) : session_(session) {}
  Session* session_;
};

}  // namespace corvane::sim
