# Checks that the shared library exports exactly the C interface its header declares: every
# function declared with CORVANE_C_API in corvane/c/corvane.h is exported under its plain C
# name, and no other corvane_ name is exported (one would be a function a host cannot declare,
# or a name left over from an earlier version).
#
#   cmake -DLIBRARY=libcorvane.so|corvane.dll -DHEADER=corvane.h -DNM=nm -DOBJDUMP=objdump
#         -DWINDOWS=ON|OFF -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var LIBRARY HEADER NM OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports: ${var} is not set")
  endif()
endforeach()

# A DLL lists its names in the export name table; a shared object as defined dynamic symbols.
if(WINDOWS)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
  string(REGEX REPLACE "\n[^\t][^\n]*.*" "" table "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "\\] corvane_[a-z0-9_]+" exported "${table}")
  string(REPLACE "] " "" exported "${exported}")
else()
  execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCHALL "(^|\n)corvane_[a-z0-9_]+" exported "${dump}")
  list(TRANSFORM exported STRIP)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_exports: reading the names of ${LIBRARY} failed (${rc})")
endif()

file(READ ${HEADER} header)
string(REGEX MATCHALL "CORVANE_C_API[^;(]*[ *\n]corvane_[a-z0-9_]+\\(" declared "${header}")
string(REGEX REPLACE "CORVANE_C_API[^;(]*[ *\n](corvane_[a-z0-9_]+)\\(" "\\1" declared
       "${declared}")

list(SORT exported)
list(SORT declared)
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
list(LENGTH declared declared_count)
list(LENGTH exported exported_count)
message(STATUS "${LIBRARY}: ${declared_count} C functions declared, ${exported_count} corvane_ names exported")
if(declared_count LESS 100)
  message(FATAL_ERROR "check_exports: found only ${declared_count} declarations in ${HEADER}")
endif()
if(missing OR extra)
  list(JOIN missing "\n  " missing_lines)
  list(JOIN extra "\n  " extra_lines)
  message(FATAL_ERROR "check_exports: the C interface of ${LIBRARY} is not its header's\n"
                      "declared, not exported:\n  ${missing_lines}\n"
                      "exported, not declared:\n  ${extra_lines}")
endif()
