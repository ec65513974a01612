// Plays one recorded callback of a trace: calls the host's function for its slot (by the
// record's name) with the recorded values. A slot the host left null is skipped; the host's
// answer is not used, since what follows in the trace already shows what the recorded host
// answered. Safe from any thread.
#pragma once

#include "corvane/sdk/quorin_sdk.h"
#include "trace/trace_file.h"

namespace corvane::sim {

// The host's functions, as the host handed them over during the replay.
struct HostFunctions {
  sdk::device_log_func log = nullptr;
  sdk::_device_notify notify{};
  sdk::_quorin_callback service{};
  sdk::quorin_upload_result_func upload = nullptr;
  sdk::quorin_cmd_result_func cmd = nullptr;
};

void play_callback(const corvane::trace::Record& record, const HostFunctions& hosts);

}  // namespace corvane::sim
