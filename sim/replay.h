// The stand-in's replay of a recorded session (QUORIN_SIM_REPLAY=TRACE.jsonl, a trace written
// by the tracing vendor library). Each call of the host is matched with the next recorded call
// of the same function and answered with its recorded result and out-values; the callbacks the
// trace holds after that call are played with their recorded values, in their recorded order
// and relative timing: those that came on the calling thread during the call are played inside
// it, the others on worker threads, one per recorded thread. Decoding is not replayed byte for
// byte: the replay decodes with the stand-in's own decoder. A call the trace does not have is
// a divergence: it is reported on stderr, one line each, answered by the stand-in as it would
// normally be, and counted; the count is printed when the process ends.
//
// Every member may be called from any thread; nothing calls the host once device_uninit has
// returned (it plays what was recorded before its end, then stops the workers).
#pragma once

#include <cstdint>
#include <optional>

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::sim {

class Replay {
 public:
  // The replay, or null when QUORIN_SIM_REPLAY is not set.
  static Replay* get();

  // Each answers from the trace, or gives nullopt for a divergence (the caller answers as the
  // stand-in).
  std::optional<std::int32_t> set_log_func(corvane::sdk::device_log_func func);
  std::optional<std::int32_t> init(const corvane::sdk::_device_notify* notify);
  std::optional<std::int32_t> uninit();
  std::optional<std::int32_t> sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                          std::uint32_t* patch, std::uint32_t* build);
  std::optional<std::uint64_t> uin();
  std::optional<std::int32_t> profile(corvane::sdk::_device_profile* out);
  std::optional<std::int32_t> binder_list(corvane::sdk::_device_binder_info* out,
                                          std::int32_t* count);
  std::optional<std::int32_t> service_start(const corvane::sdk::_quorin_callback* callback);
  // The calls that write a request id into the host's buffer.
  std::optional<std::int32_t> request(const char* name, char* voice_id);
  std::optional<std::int32_t> request_cmd(char* voice_id,
                                          corvane::sdk::quorin_cmd_result_func callback);
  std::optional<std::int32_t> upload_data(char* voice_id,
                                          corvane::sdk::quorin_upload_result_func callback);
  // The calls answered by their result code alone.
  std::optional<std::int32_t> plain(const char* name);
  // The decoder calls: matched, then done by the stand-in's decoder.
  void decoder(const char* name);

  struct Session;

 private:
  explicit Replay(Session* session) : session_(session) {}
  Session* session_;
};

}  // namespace corvane::sim
