# Unit tests: one executable per build, linked against the library's objects and the
# recording fake vendor library (corvane/testing), so every test sees the exact bytes sent.
if(CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest's sources; build them with the cross toolchain.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.12 names some of its targets GTest::x itself; alias the others.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

find_package(Threads REQUIRED)
add_executable(corvane_unit_tests)
target_link_libraries(corvane_unit_tests PRIVATE corvane_objects corvane_fake corvane_warnings
                                                 GTest::gmock_main Threads::Threads)
if(WIN32)
  target_link_libraries(corvane_unit_tests PRIVATE ws2_32)
endif()

# Adds test sources of one folder to the unit test executable.
function(corvane_unit_tests)
  target_sources(corvane_unit_tests PRIVATE ${ARGN})
endfunction()

# Registers a GoogleTest program with ctest. Natively each test case is an entry of its own;
# in the Windows build the program is one entry, run under Wine through the emulator that
# the toolchain file sets, because starting a Wine process costs more than most test cases.
function(corvane_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
