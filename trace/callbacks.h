// The tracing library's own entry points, handed to the vendor library in place of the host's:
// each records the callback with its arguments and the host's answer, and calls the host's
// function. The host's functions are kept in process-wide slots, replaced by each call that
// hands them over (a later device_init, quorin_service_start, upload or command replaces the
// earlier ones, as the vendor interface has no per-call context to tell them apart). A slot the
// host leaves null stays null. Safe from any thread.
#pragma once

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::trace {

corvane::sdk::device_log_func wrap_log(corvane::sdk::device_log_func host);
// The table to hand on: the host's non-null entries replaced by the tracing ones.
corvane::sdk::_device_notify wrap_notify(const corvane::sdk::_device_notify& host);
corvane::sdk::_quorin_callback wrap_service(const corvane::sdk::_quorin_callback& host);
corvane::sdk::quorin_upload_result_func wrap_upload(corvane::sdk::quorin_upload_result_func host);
corvane::sdk::quorin_cmd_result_func wrap_cmd(corvane::sdk::quorin_cmd_result_func host);

}  // namespace corvane::trace
