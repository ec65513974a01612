#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/: a few tiny inputs per target, each a starting
# point the fuzzer would take long to find on its own (a case byte, then its data; see the
# input layout at the top of each target).
set -euo pipefail
cd "$(dirname "$0")/corpus"
rm -f text/* entry_points/* account/*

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
