// The stand-in vendor library as one process-wide object behind the 25 C functions: a device
// session (identity, binders, profile, QR codes) and a conversation service that answers on
// worker threads of its own. It is for development and tests; it is not the vendor's library.
//
// Threads: every member may be called from any thread, also concurrently. Callbacks come from
// the session's worker threads, several at once for different requests; the stand-in holds
// none of its locks while it calls the host, so a callback may call any function again
// (device_uninit excepted: from a callback it returns kCalledFromCallback). Nothing calls the
// host once device_uninit has returned: it drops every pending answer, waits for callbacks in
// progress, joins the workers and reports the logout as the last callback of the session.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"
#include "sim/answer.h"
#include "sim/device.h"
#include "sim/log.h"
#include "sim/scheduler.h"

namespace corvane::sim {

class StandIn {
 public:
  static StandIn& instance();

  // Device.
  std::int32_t set_log_func(corvane::sdk::device_log_func func, std::int32_t level, bool flag1,
                            bool flag2);
  std::int32_t init(const corvane::sdk::_device_info* info,
                    const corvane::sdk::_device_notify* notify,
                    const corvane::sdk::_device_init_path* path);
  std::int32_t uninit();
  std::int32_t sdk_version(std::uint32_t* major, std::uint32_t* minor, std::uint32_t* patch,
                           std::uint32_t* build);
  std::uint64_t uin();
  std::int32_t refresh_qr_code();
  std::int32_t profile(corvane::sdk::_device_profile* out);
  std::int32_t update_nickname(const char* nickname);

  // Binders.
  std::int32_t binder_list(corvane::sdk::_device_binder_info* out, std::int32_t* count);
  std::int32_t erase_binder(const char* user_name);
  std::int32_t erase_all_binders();
  std::int32_t answer_bind_request(const char* user_name, bool accept);
  std::int32_t update_alias(const char* user_name, const char* alias);

  // Conversation.
  std::int32_t service_start(const corvane::sdk::_quorin_callback* callback,
                             const corvane::sdk::_quorin_notify* notify);
  std::int32_t request(char* voice_id, std::int32_t type, const char* data, std::uint32_t len,
                       const corvane::sdk::_quorin_param_context* context);
  std::int32_t cancel(const char* voice_id);
  std::int32_t report_state(const corvane::sdk::_quorin_param_state* state);
  std::int32_t request_cmd(char* voice_id, const char* cmd, const char* sub_cmd, const char* param,
                           corvane::sdk::quorin_cmd_result_func callback);
  std::int32_t set_wordslist(std::int32_t type, const char* const* words, std::int32_t count);
  std::int32_t upload_data(char* voice_id, std::int32_t type, const char* const* data,
                           std::int32_t count, corvane::sdk::quorin_upload_result_func callback);
  std::int32_t set_availability(std::uint32_t availability);
  std::int32_t enable_v2a(bool enable);

  // Decoder (decoder.h), with the stand-in's log lines.
  corvane::sdk::quorin_decoder_handle decoder_create(const char* key, std::int32_t key_len);
  void decoder_destroy(corvane::sdk::quorin_decoder_handle handle);

 private:
  struct Run;
  struct Session;

  StandIn() = default;

  // Each needs mutex_ held.
  std::int32_t check_session() const;
  std::int32_t check_service() const;
  std::string next_id(const char* prefix);
  void post_device(int steps, std::function<void(const corvane::sdk::_device_notify&)> call);
  void post_binder_list();
  std::string qr_path(int number) const;

  enum class VoiceChunk { kWhole, kFirst, kNext, kLast };
  VoiceChunk voice_chunk(std::int32_t type,
                         const corvane::sdk::_quorin_param_context* context) const;
  std::int32_t stream_voice(VoiceChunk chunk, std::string_view bytes,
                            const corvane::sdk::_quorin_param_context* context, char* voice_id,
                            std::shared_ptr<Run>& started);
  std::shared_ptr<Run> start_run(std::int32_t type, std::string_view bytes, Context context,
                                 bool open);
  void post_step(const std::shared_ptr<Run>& run, std::size_t index);

  bool live(std::uint32_t session);
  void run_step(const std::shared_ptr<Run>& run, std::size_t index, Scheduler* scheduler);
  void finish(const Run& run);
  void deliver_qr(std::uint32_t session, int number, Scheduler* scheduler);

  mutable std::mutex mutex_;
  std::unique_ptr<Session> session_;
  std::shared_ptr<Scheduler> scheduler_;
  bool closing_ = false;              // a device_uninit is releasing the session
  std::condition_variable released_;  // notified when closing_ turns false
  std::uint32_t sessions_ = 0;
  std::uint64_t next_serial_ = 0;
  Log log_;
};

}  // namespace corvane::sim
