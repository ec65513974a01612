// Plays one recorded callback of a trace: calls the host's function for its slot (by the
// record's name) with the recorded values. A slot the host left null is skipped; the host's
// answer is not used, since what follows in the trace already shows what the recorded host
// answered. Safe from any thread.
#pragma once

#include <string>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/json.h"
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

// Rebuilds the callback's arguments from `args` (the record's) and, when `hosts` is given,
// calls the host's function for its slot. What is wrong with the record, "" when nothing is:
// an unknown slot, or arguments the tracing library cannot have written (a count beside an
// array of another length, a number out of its type's range, a text that is none). A record
// with a problem is never played, so called with no hosts it checks a record. A length beyond
// its recorded text (a vendor may pass one) is handed over cut to the text and its zero.
std::string play_callback(const corvane::trace::Record& record, const corvane::trace::Value& args,
                          const HostFunctions* hosts);

}  // namespace corvane::sim
