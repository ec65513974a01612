# Checks that the shared library exports the public interface the host links against: every
# add_/remove_ event operation, static handler and operation declared on ClassDeviceSDK, and
# every entry point of QuorinCallback, as named in corvane/facade/class_device_sdk.h. A name
# the library does not export fails the check, whether it is defined without CORVANE_API or
# not defined at all; the 26 event operations are counted as well.
# On Windows it also checks that the DLL imports no MinGW runtime DLL: the runtime is linked
# in, so only the vendor library has to sit beside corvane.dll.
#
#   cmake -DLIBRARY=corvane.dll -DHEADER=class_device_sdk.h -DNM=nm -DOBJDUMP=objdump
#         -DCXXFILT=c++filt -DWINDOWS=ON|OFF -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var LIBRARY HEADER NM OBJDUMP CXXFILT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports: ${var} is not set")
  endif()
endforeach()

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check_exports: ${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(demangle out text)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/check_exports.names "${text}")
  execute_process(COMMAND ${CXXFILT} INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/check_exports.names
                  OUTPUT_VARIABLE plain RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check_exports: ${CXXFILT} failed")
  endif()
  set(${out} "${plain}" PARENT_SCOPE)
endfunction()

# The exported names, one a line. A DLL lists them in its export name table; a shared
# object has them as defined dynamic symbols.
if(WINDOWS)
  run(dump ${OBJDUMP} -p ${LIBRARY})
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
  string(REGEX REPLACE "\n[^\t][^\n]*.*" "" table "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\t\\[ *[0-9]+\\] " "" exported "${table}")
else()
  run(exported ${NM} -D --defined-only --format=just-symbols ${LIBRARY})
endif()
demangle(exported "${exported}")

# The declared names: ClassDeviceSDK's members up to the QuorinCallback block, then its.
file(READ ${HEADER} header)
string(FIND "${header}" "struct CORVANE_API QuorinCallback" split)
if(split EQUAL -1)
  message(FATAL_ERROR "check_exports: no QuorinCallback in ${HEADER}")
endif()
string(SUBSTRING "${header}" 0 ${split} sdk_part)
string(SUBSTRING "${header}" ${split} -1 callback_part)
set(name_pattern
    "[ *](add_callBackOn[A-Za-z]+|remove_callBackOn[A-Za-z]+|on_[a-z_]+|quorin_upload_data_callback|_device_[a-z_A-Z0-9]+|_quorin_[a-z_A-Z0-9]+|ClassDeviceSDK)\\(")
set(declared "")
foreach(part sdk callback)
  set(class ClassDeviceSDK)
  if(part STREQUAL callback)
    set(class QuorinCallback)
  endif()
  string(REGEX MATCHALL "${name_pattern}" found "${${part}_part}")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^[ *]|\\($" "" name "${match}")
    list(APPEND declared "corvane::${class}::${name}(")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)

set(missing_exports "")
set(event_operations 0)
set(exported_count 0)
foreach(name IN LISTS declared)
  string(FIND "${exported}" "${name}" at_export)
  string(REGEX MATCH "::(add|remove)_callBackOn" is_event_operation "${name}")
  if(is_event_operation AND NOT at_export EQUAL -1)
    math(EXPR event_operations "${event_operations} + 1")
  endif()
  if(at_export EQUAL -1)
    list(APPEND missing_exports "${name}")
  else()
    math(EXPR exported_count "${exported_count} + 1")
  endif()
endforeach()

list(LENGTH declared declared_count)
message(STATUS "${LIBRARY}: ${exported_count} of ${declared_count} declared names exported, "
               "${event_operations} add_/remove_ event operations")
set(failed OFF)
if(missing_exports)
  list(JOIN missing_exports "\n  " lines)
  message(SEND_ERROR "not exported:\n  ${lines}")
  set(failed ON)
endif()
if(NOT event_operations EQUAL 26)
  message(SEND_ERROR "expected 26 add_/remove_ event operations, found ${event_operations}")
  set(failed ON)
endif()

if(WINDOWS)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  string(REPLACE "DLL Name: " "" imports "${imports}")
  list(JOIN imports ", " import_list)
  message(STATUS "imports: ${import_list}")
  foreach(dll IN LISTS imports)
    # MinGW's runtime DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) are all lib*.dll.
    if(dll MATCHES "^lib")
      message(SEND_ERROR "imports ${dll}: the MinGW runtime must be linked in (-static)")
      set(failed ON)
    endif()
  endforeach()
endif()
if(failed)
  message(FATAL_ERROR "check_exports: ${LIBRARY} does not export its interface as declared")
endif()
