#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/: a few tiny inputs per target, each a starting
# point the fuzzer would take long to find on its own (a case byte, then its data; see the
# input layout at the top of each target).
set -euo pipefail
cd "$(dirname "$0")/corpus"
rm -f text/* entry_points/* account/* c_interface/* trace_reader/seed_*

# text: the first byte is case + 12 * page (0: 1252, 1: 936, 2: UTF-8) + 36 * locale
# (0: "C", 1: "C.UTF-8").
seed() { printf "$2" > "$1"; }
mixed_utf8='A\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80'
malformed='\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80\xc3(\xe4A\x80\xff'
utf16='A\x00\xe9\x00\x2d\x4e\x3d\xd8\x00\xde\x00\xdc\x00\x00Z\x00'
seed text/utf8_decode "\x00${mixed_utf8}${malformed}"
seed text/utf8_encode "\x01${utf16}"
seed text/ansi_1252_every_high_byte "\x02$(printf '\\x%02x' $(seq 128 255))"
seed text/ansi_936_decode "\x0e\xd6\xd0\xce\xc4\x81\x40\xff\x81"
seed text/ansi_1252_encode "\x03\xac\x20\x81\x00\x78\x01\x9d\x00${utf16}"
seed text/widening "\x04A\xe4\x00tail"
seed text/utf8_to_host "\x05${mixed_utf8}\x00after"
seed text/locale_c "\x06${utf16}"
seed text/locale_utf8 "\x2a${utf16}"
seed text/unit_utf8 "\x07${utf16}"
seed text/narrow_1252 "\x08caf\xe9 \x80\x81\x8d\x8f\x90\x9d"
seed text/unit_utf8_as_ansi "\x1f\x2d\x4e\x87\x65\x57\x5b\x3d\xd8\x00\xde"
seed text/narrow_utf8_as_ansi "\x20${mixed_utf8}${malformed}"
seed text/inline_36 "\x09$(printf 'x%.0s' $(seq 40))"

# entry_points: the first byte picks the ANSI code page (even: 1252, odd: 936); then
# operations: 00 adds (then pair flag, event, handler, handler), 01 removes, anything else
# raises (then event + 12 through the entry point, or the event alone for the static handler,
# then the event's data).
for e in $(seq 0 11); do
  add="\x00\x00$(printf '\\x%02x' "$e")\x00\x00\x00\x00$(printf '\\x%02x' "$e")\x01\x01"
  data='\x05\x00\x00\x80\x07A\xe4B\xc3\xa9\x00\x03\x01\x02\x03\x04\x05\x06\x07\x08'
  seed "entry_points/event_$e" "\x00${add}\x02$(printf '\\x%02x' $((e + 12)))${data}${data}${data}"
done
seed entry_points/nested_and_throwing "\x01\x00\x00\x09\x00\x01\x02\x15\x04\x00\x00\x00\x00\x00\x00\x01\x05\x00\x00"

# account: operations, each a byte (0 binder list, 1 pending requests, 2 profile, 3 version
# and uin, 4 a name sent out, 5 absent arguments) and its answers.
seed account/binder_list_enlarged "\x00\x00\x02\x63\x00\x03user\x01\x03nic\x00\x00\x02\x02\x00\x00"
seed account/binder_list_none_then_failing "\x00\x00\x00\x02\x02\x01\x03\x00\x00\x00\x00\x00"
seed account/pending "\x01\x02\x03\x41\x02ab\x00\x00\x41\x00\x03"
seed account/profile "\x02\x01\x41\x02\xe4\xb8\x00\x03abc\x41\x00\x00\x00\x00\x00"
seed account/version_uin "\x03\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0c\x00\x00\x00\x59\x01\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff"
seed account/senders "\x04\x01\x04A\x00\xe9\x00\x01\x02b\x00\x01\x07\x00\x00\x00\x02"
seed account/absent "\x05\x05"

# c_interface: steps, each a byte (step % 20: 0 create, then the kind: 7 binder, 9 binder list,
# 10 string list, 13 sdk; 2 retain, 3 release, 5 string create, 7 text field, 11 record list,
# 12 string list, 13 device_init, 14 service start, 17 request, 18 subscribe (then the event:
# 0 nickname, 1 binder list, 2 binder verify, 3 request, 4 net delay), 19 raise (the event, a
# C string, a code, the event's data, then what each callback does)); a handle is picked by a
# byte (0 null or a number never given, 1 a released number, 4 and up one held, then which).
sdk='\x00\x0d\x01'
init='\x0d\x04\x00\x01\x05\x02sn\x05\x03lic\x05\x02ap\x00\x00'
subscribe_all='\x12\x00\x02\x12\x01\x02\x12\x02\x02\x12\x03\x02\x12\x04\x02'
binder='\x00\x00\x03bob\x00\x02nk\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00'
raise_all="\x13\x00\x01\x02A\xe4\x05\x00\x00\x00\x02\x00\x00\x00\x00\x00"
raise_all+="\x13\x01\x01\x00\x00\x00\x00\x00\x01${binder}\x00\x00"
raise_all+="\x13\x02\x01\x00\x00\x00\x00\x00${binder}\x01\x02\x07\x04\x00\x00"
raise_all+="\x13\x03\x01\x02v1\x05\x00\x00\x00\x00\x01\x01"
raise_all+="\x13\x04\x01\x02v1\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x01\x01"
seed c_interface/session "${sdk}${init}\x0e\x04\x00${subscribe_all}${raise_all}\x03\x0f\x04\x00\x13\x00\x01\x01B\x00\x00\x00\x00\x01\x00\x00\x00"
seed c_interface/unsubscribe_inside "${sdk}${init}\x12\x00\x02\x12\x00\x02\x13\x00\x01\x01x\x00\x00\x00\x00\x01\x00\x00\x00\x01\x03\x0f\x04\x01\x00"
# Two subscribers share the list a raise lends; the first clears it.
seed c_interface/shared_lent_list "${sdk}${init}\x12\x01\x02\x12\x01\x02\x13\x01\x01\x00\x00\x00\x00\x00\x01${binder}\x01\x0b\x00\x04\x00\x01\x00\x00\x00"
# A nickname the vendor refuses with 5005, sent on a null library handle (5005 of our own).
seed c_interface/vendor_code_like_ours "\x0f\x00\x00\x00\x05\x02A\x00\x8d\x13"
seed c_interface/released_and_wrong "\x00\x07\x01\x02\x07\x04\x00\x03\x07\x04\x00\x03\x07\x04\x00\x03\x07\x04\x00\x07\x00\x04\x00\x05\x01A\x07\x01\x01\x00\x07\x0a\x04\x00"
seed c_interface/strings "\x05\x00\x05\x08A\x00\x00\xd8\x3d\xd8\x00\xde\x05\x01\x05\x0aA\xe0\x80\xed\xa0\x80\xc3(\xff\x05\x00\x03\x06A\x00\x00\x00B\x00\x05\x01\x04\x02ab\x00\x05\x01\x02\x07"
seed c_interface/lists "\x00\x0a\x01\x0c\x04\x00\x01\x00\x05\x04\x00\xdc\x41\x00\x0c\x04\x00\x00\x05\x00\x00\x09\x01\x0b\x00\x04\x00\x00\x04\x00\x0b\x00\x04\x00\x02\x05\x0b\x00\x04\x00\x02\x00"
seed c_interface/request "${sdk}\x00\x00\x01\x00\x02\x01\x11\x04\x00\x04\x00\x04\x00\x04ping\x00\x07\x02v9\x11\x04\x00\x04\x00\x04\x00\x02ab\x00\x01\x09\x00\x00\x00\x00"

# trace_reader: the whole input is a trace, one JSON record a line. (The demo_* seeds beside
# these are a demo session recorded with --trace, trimmed; this script leaves them alone.)
header='{"v":1,"type":"header","format":"corvane-trace","library":null}\n'
crossing() { printf '{"v":1,"type":"%s","name":"%s","seq":%s,"thread":1,"ts_ns":5,"dur_ns":1,"args":%s,"out":%s}\n' "$@"; }
{
  printf "$header"
  crossing callback on_request_callback 1 '{"voice_id":"r","event":5,"state_info":{"voice_id":{"bytes":"41e4"},"context":{"id":"c","speak_timeout":4294967295,"skill_info":{"name":"n","id":null,"type":-1}},"resource_groups_size":2,"resource_groups":[{"resources_size":7,"resources":null},{"resources_size":1,"resources":[{"format":99,"id":"i","content":{"bytes":"00ff","cut":70000},"offset":18446744073709551615}]}],"has_more_playlist":255},"extend_info":"{}","extend_info_len":4000000000}' '{}'
  crossing callback on_request_callback 2 '{"state_info":{"resource_groups_size":3,"resource_groups":null,"is_notify":256}}' '{}'
} > trace_reader/seed_response
{
  printf "$header"
  crossing call device_get_binder_list 1 '{"binders":true,"count":2}' '{"count":2,"binders":[{"user_name":"u","nick_name":"\u4f60\ud83c\udfa7","head_url":{"bytes":"ff"},"gender":1,"type":2},{"user_name":"x","gender":-2147483648}]}'
  crossing call device_get_device_profile 2 '{"profile":true}' '{"profile":{"default_device_name":"d","device_name":{"bytes":"e4b8"},"head_url":"h"}}'
  crossing callback on_binder_verify 3 '{"info":{"user_name":"u","gender":2147483648}}' '{}'
} > trace_reader/seed_binders
{
  printf "$header"
  crossing call quorin_request 1 '{"context":{"id":"c","wakeup_profile":1,"skill_info":{"name":"s","type":3}},"data":"x"}' '{"voice_id":"v"}'
  crossing call quorin_request 1 '{}' '{}'
  printf '{"v":1,"type":"dropped","count":3}\n'
  printf '{"v":1.5,"type":"call"}\n{"v":"1","type":"call"}\n{"v":1,"v":1}\n'
  printf '{"v":1,"type":"call","name":"x","seq":0,"thread":1,"ts_ns":0,"dur_ns":0}\n'
  printf '{"v":1,"type":"call","name":"x","seq":9,"thread":4294967296,"ts_ns":0,"dur_ns":0}\n'
  printf '{"v":1,"type":"call","name":"x","seq":9,"thread":1,"ts_ns":9223372036854775807,"dur_ns":1}\n'
  printf '{"v":1,"type":"header","format":"corvane-trace"}\n\n  \r\n[1,2\n\xff\xfe\n'
  printf '{"v":1,"type":"call","name":"\\u001b[2J\\u202e","seq":10,"thread":1,"ts_ns":0,"dur_ns":0,"args":[]}'
} > trace_reader/seed_refused
printf '{"v":1,"type":"call","seq":1}\n' > trace_reader/seed_no_header
printf '%s\n' "$(printf '[%.0s' $(seq 70))" > trace_reader/seed_deep
