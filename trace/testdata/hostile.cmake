# The table of hostile traces, run against corvane-trace and against the stand-in's replay
# (through quorin_replay_probe, a small host). Each row is base.jsonl with one change, or a
# file of its own; a trace that cannot have been written by the tracing library must make
# every command of the tool exit non-zero naming what is wrong, and the replay end the host
# with status 2 naming it; a trace that is well-formed but for what the replay checks must
# pass the tool and be refused, or diverge, in the replay (or, for what a vendor may do, be
# replayed safely). Nothing printed may carry an escape
# or bell byte. Usage (ctest runs it):
#   cmake -DTOOL=corvane-trace -DPROBE=quorin_replay_probe -DWORK=<scratch folder>
#         [-DEMULATOR=<runner>] [-DPATH_PREFIX=Z:] -P hostile.cmake
cmake_minimum_required(VERSION 3.25)

set(here ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${here}/base.jsonl base)
string(ASCII 27 escape)
string(ASCII 7 bell)
set(failures 0)

function(fail row message)
  message(STATUS "FAIL ${row}: ${message}")
  math(EXPR n "${failures} + 1")
  set(failures ${n} PARENT_SCOPE)
endfunction()

# Runs a program of the build (under the emulator when there is one): status, stdout, stderr.
function(run status_var out_var err_var)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 60)
  string(REPLACE "\r" "" out "${out}")
  string(REPLACE "\r" "" err "${err}")
  set(${status_var} "${status}" PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(no_control row what text)
  string(FIND "${text}" "${escape}" at_escape)
  string(FIND "${text}" "${bell}" at_bell)
  if(NOT at_escape EQUAL -1 OR NOT at_bell EQUAL -1)
    fail(${row} "${what} prints a control byte")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# row(NAME FILE path | FROM text TO text, TOOL regex|ok, REPLAY regex, STATUS replay status)
function(row name)
  cmake_parse_arguments(R "" "FILE;FROM;TO;TOOL;REPLAY;STATUS" "" ${ARGN})
  if(DEFINED R_FILE)
    set(trace ${R_FILE})
  else()
    string(FIND "${base}" "${R_FROM}" at)
    if(at EQUAL -1)
      fail(${name} "base.jsonl has no ${R_FROM}")
      set(failures ${failures} PARENT_SCOPE)
      return()
    endif()
    string(REPLACE "${R_FROM}" "${R_TO}" text "${base}")
    set(trace ${WORK}/${name}.jsonl)
    file(WRITE ${trace} "${text}")
  endif()
  set(seen ${PATH_PREFIX}${trace})
  set(timeline ${PATH_PREFIX}${WORK}/base.timeline.json)
  foreach(command summary timeline svg check compare)
    set(args ${command} ${seen})
    if(command STREQUAL check)
      list(APPEND args ${timeline})
    elseif(command STREQUAL compare)
      set(args compare ${PATH_PREFIX}${here}/base.jsonl ${seen})
    endif()
    run(status out err ${TOOL} ${args})
    no_control(${name} "corvane-trace ${command}" "${out}${err}")
    if(R_TOOL STREQUAL ok)
      if(NOT status EQUAL 0 AND NOT command MATCHES "check|compare")
        fail(${name} "corvane-trace ${command} exits ${status}: ${err}")
      endif()
    elseif(status EQUAL 0 OR NOT err MATCHES "${R_TOOL}")
      fail(${name} "corvane-trace ${command} exits ${status}, expected non-zero and '${R_TOOL}'; "
                   "it said: ${err}")
    endif()
  endforeach()
  set(ENV{QUORIN_SIM_REPLAY} ${seen})
  run(status out err ${PROBE})
  unset(ENV{QUORIN_SIM_REPLAY})
  no_control(${name} "the replay" "${out}${err}")
  if(NOT status STREQUAL "${R_STATUS}" OR NOT err MATCHES "${R_REPLAY}")
    fail(${name} "the replay exits ${status}, expected ${R_STATUS} and '${R_REPLAY}'; it said: "
                 "${out}${err}")
  endif()
  message(STATUS "row ${name}: checked")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The base itself: a good trace, a timeline to check the others against, a faithful replay.
run(status out err ${TOOL} timeline ${PATH_PREFIX}${here}/base.jsonl)
file(WRITE ${WORK}/base.timeline.json "${out}")
row(base FROM "" TO "" TOOL ok REPLAY "replay: 0 divergences, 0 recorded calls not made" STATUS 0)

file(WRITE ${WORK}/empty.jsonl "")
string(REPEAT "[" 70 open)
string(REPEAT "]" 70 close)
string(REPEAT "[" 60 open_60)
string(REPEAT "]" 60 close_60)
set(refused "refused: not a trace the tracing library can have written")
set(header [=[{"v":1,"type":"header","format":"corvane-trace","library":null}]=])
set(uninit [=[{"v":1,"type":"call","name":"device_uninit","seq":8,"thread":1,"ts_ns":40000,"result":0,"dur_ns":1000}]=])

row(garbage FILE ${here}/garbage.bin TOOL "line 1: not JSON" REPLAY "line 1: not JSON.*${refused}"
    STATUS 2)
row(empty FILE ${WORK}/empty.jsonl TOOL "no records" REPLAY "no records.*${refused}" STATUS 2)
row(folder FILE ${here} TOOL "a folder, not a trace" REPLAY "a folder.*${refused}" STATUS 2)
row(version_2 FROM [=["v":1,]=] TO [=["v":2,]=] TOOL "line 1: not format version 1"
    REPLAY "line 9: not format version 1.*${refused}" STATUS 2)
row(version_1.5 FROM [=[{"v":1,"type":"header"]=] TO [=[{"v":1.5,"type":"header"]=]
    TOOL "line 1: not format version 1" REPLAY "line 1: not format version 1" STATUS 2)
row(no_header FROM "${header}\n" TO "" TOOL "line 1: the trace does not begin with its header"
    REPLAY "does not begin with its header.*${refused}" STATUS 2)
row(duplicate_key FROM [=["seq":1,]=] TO [=["seq":1,"seq":1,]=]
    TOOL "line 2: a duplicate key \"seq\" at byte" REPLAY "line 2: a duplicate key" STATUS 2)
row(seq_beyond_64_bits FROM [=["seq":8,]=] TO [=["seq":18446744073709551616,]=]
    TOOL "line 9: seq is not a number from 1" REPLAY "line 9: seq is not" STATUS 2)
row(thread_beyond_32_bits FROM [=["seq":8,"thread":1]=] TO [=["seq":8,"thread":4294967297]=]
    TOOL "line 9: thread is not a number" REPLAY "line 9: thread is not" STATUS 2)
row(negative_time FROM [=["ts_ns":3000,]=] TO [=["ts_ns":-3000,]=]
    TOOL "line 3: ts_ns is not a number from 0" REPLAY "line 3: ts_ns is not" STATUS 2)
row(time_overflows FROM [=["ts_ns":35000,]=] TO [=["ts_ns":9223372036854775807,]=]
    TOOL "line 8: ts_ns \\+ dur_ns overflows" REPLAY "line 8: ts_ns \\+ dur_ns overflows" STATUS 2)
row(nested_beyond_the_reader FROM "${uninit}" TO "${uninit}\n{\"v\":1,\"x\":${open}${close}}"
    TOOL "line 10: nested more than 64 deep" REPLAY "line 10: nested more than 64" STATUS 2)
row(nested_beyond_a_record FROM "${uninit}" TO "${uninit}\n{\"v\":1,\"x\":${open_60}${close_60}}"
    TOOL "line 10: nested deeper than a record is" REPLAY "line 10: nested deeper" STATUS 2)
row(escape_bytes_in_a_name FROM [=["name":"on_login_complete"]=]
    TO [=["name":"\u001b]0;owned\u0007\u001b[2J"]=] TOOL ok
    REPLAY "line 3: no callback is called .x1B.0;owned.x07" STATUS 2)
row(number_beyond_its_type FROM [=[{"error_code":0}]=] TO [=[{"error_code":2147483648}]=]
    TOOL ok REPLAY "line 3: error_code is 2147483648, not an integer from -2147483648 to" STATUS 2)
row(result_beyond_its_type FROM [=["result":0,"dur_ns":1000}]=]
    TO [=["result":-2147483649,"dur_ns":1000}]=] TOOL ok REPLAY "line 2: result is -2147483649"
    STATUS 2)
row(binder_count_beyond_its_list FROM [=["n_count":1}]=] TO [=["n_count":100000}]=] TOOL ok
    REPLAY "line 8: binders has 1 items, its count says 100000" STATUS 2)
row(binder_count_out FROM [=["out":{"count":1,]=] TO [=["out":{"count":5,]=] TOOL ok
    REPLAY "line 7: binders has 1 items, its count says 5" STATUS 2)
row(resources_size_beyond_its_list FROM [=["resources_size":1,]=] TO [=["resources_size":7,]=]
    TOOL ok REPLAY "line 6: state_info: resources has 1 items, its count says 7" STATUS 2)
row(resource_groups_size_beyond FROM [=["resource_groups_size":1,]=]
    TO [=["resource_groups_size":1000000000,]=] TOOL ok
    REPLAY "line 6: state_info: resource_groups has 1 items, its count says 1000000000" STATUS 2)
# A vendor may pass a length beyond the text's zero, which the trace does not hold: the host
# gets the text and its zero, and no byte more.
row(extend_info_len_beyond_its_text FROM [=["extend_info_len":2}]=]
    TO [=["extend_info_len":4294967295}]=] TOOL ok
    REPLAY "replay: 0 divergences, 0 recorded calls not made" STATUS 0)
row(bad_hex FROM [=["extend_info":"{}"]=] TO [=["extend_info":{"bytes":"7g7d"}]=] TOOL ok
    REPLAY "line 6: extend_info is not a text" STATUS 2)
row(no_such_function FROM [=["name":"device_uninit"]=] TO [=["name":"device_format_disk"]=]
    TOOL ok REPLAY "line 9: no vendor function is called device_format_disk" STATUS 2)
row(callback_an_hour_later FROM [=["ts_ns":3000,]=] TO [=["ts_ns":3600000003000,]=] TOOL ok
    REPLAY "on_login_complete .line 3. is not played: it is due more than 5 s after" STATUS 0)
row(another_request_text FROM [=["data":"hello","len":5]=] TO [=["data":"goodbye","len":7]=]
    TOOL ok
    REPLAY "quorin_request call 1 .line 5. has other arguments: args.data: recorded \"goodbye\", made \"hello\"; args.len: recorded 7, made 5"
    STATUS 0)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failures in the table of hostile traces")
endif()
