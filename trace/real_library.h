// The vendor library behind the tracing one: its 25 functions, looked up once, on first use,
// in the library named by QUORIN_TRACE_LIBRARY (dlopen on Linux, LoadLibrary on Windows). On
// Linux, with the variable unset, the next definitions in the process are used, so the
// tracing library also works as an LD_PRELOAD in front of the real one. A library that cannot
// be loaded, or lacks a function, ends the process with a message: a host cannot run on a
// vendor library that is not there.
#pragma once

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::trace {

struct RealLibrary {
  decltype(&::device_set_log_func) device_set_log_func;
  decltype(&::device_init) device_init;
  decltype(&::device_uninit) device_uninit;
  decltype(&::device_get_sdk_version) device_get_sdk_version;
  decltype(&::device_get_uin) device_get_uin;
  decltype(&::device_refresh_dynamic_qr_code) device_refresh_dynamic_qr_code;
  decltype(&::device_get_device_profile) device_get_device_profile;
  decltype(&::device_update_device_nickname) device_update_device_nickname;
  decltype(&::device_get_binder_list) device_get_binder_list;
  decltype(&::device_erase_binders) device_erase_binders;
  decltype(&::device_erase_all_binders) device_erase_all_binders;
  decltype(&::device_handle_binder_verify_request) device_handle_binder_verify_request;
  decltype(&::device_update_binder_alias) device_update_binder_alias;
  decltype(&::quorin_service_start) quorin_service_start;
  decltype(&::quorin_request) quorin_request;
  decltype(&::quorin_request_cancel) quorin_request_cancel;
  decltype(&::quorin_report_state) quorin_report_state;
  decltype(&::quorin_request_cmd) quorin_request_cmd;
  decltype(&::quorin_set_wordslist) quorin_set_wordslist;
  decltype(&::quorin_upload_data) quorin_upload_data;
  decltype(&::quorin_set_device_availability) quorin_set_device_availability;
  decltype(&::quorin_enable_v2a) quorin_enable_v2a;
  decltype(&::quorin_decoder_create) quorin_decoder_create;
  decltype(&::quorin_decoder_decode) quorin_decoder_decode;
  decltype(&::quorin_decoder_destroy) quorin_decoder_destroy;
};

const RealLibrary& real();

}  // namespace corvane::trace
