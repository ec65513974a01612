# The installed package, in components:
#   library (the default install): the shared library, its public headers with
#     corvane/version.h, a CMake package (find_package(corvane CONFIG), corvane::corvane), a
#     pkg-config file (corvane.pc) and the license;
#   stand_in (only when asked for: cmake --install ... --component stand_in): the stand-in
#     vendor library in a folder of its own, lib/corvane/stand-in, and its imported target
#     corvane::stand_in (sim/CMakeLists.txt);
#   trace (only when asked for): corvane-trace in bin and the tracing vendor library in
#     lib/corvane/trace (trace/CMakeLists.txt).
# Nothing named like the vendor library is ever installed where a loader searches by name (lib,
# bin), so no program that links the real quorinSDK can load one of ours in its place.
# Configured for Windows, `cpack` makes a ZIP of each component (see CPack below).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(corvane_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/corvane)
set(corvane_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed, the library finds a real vendor library in the folder it was linked from, or beside
# itself; the stand-in's folder is not in its run path, so a host runs on the stand-in only when
# it puts that folder on the loader's path itself.
set_target_properties(corvane PROPERTIES INSTALL_RPATH "$ORIGIN" INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS corvane EXPORT corvaneTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILE_SET generated_headers DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT corvaneTargets NAMESPACE corvane:: DESTINATION ${corvane_package_dir})
if(TARGET quorinSDK)
  install(EXPORT corvaneStandIn NAMESPACE corvane:: FILE corvaneStandInTargets.cmake
          DESTINATION ${corvane_package_dir} COMPONENT stand_in EXCLUDE_FROM_ALL)
endif()
configure_package_config_file(cmake/corvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/corvaneConfig.cmake INSTALL_DESTINATION ${corvane_package_dir})
# Within 0.x only the same minor version is compatible, as the soname says.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/corvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/corvaneConfig.cmake ${PROJECT_BINARY_DIR}/corvaneConfigVersion.cmake
  DESTINATION ${corvane_package_dir})

# corvane.pc names its prefix relative to its own folder, so the package works wherever it is
# installed (cmake --install --prefix chooses that after the build is configured). A host
# program calls only corvane, so Libs names only corvane: the linker and the loader find the
# vendor library corvane needs as they find any library (the system's folders, the loader's
# path, or the run path that the installed corvane keeps to a real vendor library's folder).
file(RELATIVE_PATH corvane_pc_prefix /prefix/${corvane_pkgconfig_dir} /prefix)
string(REGEX REPLACE "/$" "" corvane_pc_prefix "${corvane_pc_prefix}")
set(corvane_pc_std -std=c++20)
configure_file(cmake/corvane.pc.in ${PROJECT_BINARY_DIR}/corvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/corvane.pc DESTINATION ${corvane_pkgconfig_dir})
# corvane-c.pc: the same library for hosts in C (corvane/c/corvane.h), without C++'s flags.
configure_file(corvane/c/corvane-c.pc.in ${PROJECT_BINARY_DIR}/corvane-c.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/corvane-c.pc DESTINATION ${corvane_pkgconfig_dir})

install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Windows package: one ZIP a component (corvane-<version>-win64-library.zip with the DLL,
# its import library, the headers, the CMake package and corvane.pc; -stand_in.zip and
# -trace.zip beside it), each holding its files from the prefix down, so that they unpack into
# one tree. `cpack --preset mingw-release` makes them.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_VENDOR corvane)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
  include(CPack)
endif()
