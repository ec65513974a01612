# What the Windows build needs beyond the portable one: DLLs beside the programs that load
# them, and the check that corvane exports its public interface.

# Copies the DLLs of our own that each executable of the project loads (corvane.dll,
# quorinSDK.dll, ...) next to it, so that every program runs in place under Wine or on
# Windows. One target, built with everything else after the programs it serves, because a
# post-build step can only be attached in the folder that made the executable; a program's
# DLLs are copied again only when it or one of them has changed. Called once, at the end of
# the top-level file, when all targets exist.
function(corvane_place_runtime_dlls)
  set(stamps "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      # copy_if_different needs a file to copy, so a program that loads none only stamps.
      set(dlls $<TARGET_RUNTIME_DLLS:${target}>)
      set(copy ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE_DIR:${target}>)
      set(nothing ${CMAKE_COMMAND} -E true)
      list(JOIN copy "$<SEMICOLON>" copy)
      list(JOIN nothing "$<SEMICOLON>" nothing)
      set(stamp ${CMAKE_BINARY_DIR}/CMakeFiles/runtime_dlls/${target}.stamp)
      add_custom_command(OUTPUT ${stamp}
        COMMAND "$<IF:$<BOOL:${dlls}>,${copy},${nothing}>"
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${target} ${dlls}
        COMMENT "Placing the DLLs ${target} loads beside it" COMMAND_EXPAND_LISTS VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
  endwhile()
  add_custom_target(corvane_runtime_dlls ALL DEPENDS ${stamps})
endfunction()

# A test that the shared library `target` exports every public name of ClassDeviceSDK and
# QuorinCallback (see check_exports.cmake).
function(corvane_export_check target)
  # binutils' c++filt for the target sits beside its nm.
  string(REGEX REPLACE "nm$" "c++filt" cxxfilt "${CMAKE_NM}")
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}>
            -DHEADER=${PROJECT_SOURCE_DIR}/corvane/facade/class_device_sdk.h
            -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -DCXXFILT=${cxxfilt}
            -DWINDOWS=${WIN32}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
endfunction()
