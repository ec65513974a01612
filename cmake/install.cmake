# The installed package: the shared library, its public headers with corvane/version.h, a
# CMake package (find_package(corvane CONFIG), corvane::corvane) and a pkg-config file
# (corvane.pc) beside it, and the license. Built on the stand-in, the package installs it
# beside the library as its vendor library (corvane::quorinSDK).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(corvane_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/corvane)
set(corvane_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed, the library finds the stand-in next to itself, and a real vendor library in the
# folder it was linked from.
set_target_properties(corvane PROPERTIES INSTALL_RPATH "$ORIGIN" INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS corvane EXPORT corvaneTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILE_SET generated_headers DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(NOT CORVANE_VENDOR_LIBRARY)
  install(TARGETS quorinSDK EXPORT corvaneTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT corvaneTargets NAMESPACE corvane:: DESTINATION ${corvane_package_dir})
configure_package_config_file(cmake/corvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/corvaneConfig.cmake INSTALL_DESTINATION ${corvane_package_dir})
# Within 0.x only the same minor version is compatible, as the soname says.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/corvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/corvaneConfig.cmake ${PROJECT_BINARY_DIR}/corvaneConfigVersion.cmake
  DESTINATION ${corvane_package_dir})

# corvane.pc names its prefix relative to its own folder, so the package works wherever it is
# installed (cmake --install --prefix chooses that after the build is configured).
file(RELATIVE_PATH corvane_pc_prefix /prefix/${corvane_pkgconfig_dir} /prefix)
string(REGEX REPLACE "/$" "" corvane_pc_prefix "${corvane_pc_prefix}")
set(corvane_pc_std -std=c++20)
# A host program calls only corvane, so Libs names only corvane: the linker finds the vendor
# library corvane needs through the run path the installed corvane keeps ($ORIGIN for the
# stand-in beside it). Libs.private names the stand-in for the tools that ask for it.
if(CORVANE_VENDOR_LIBRARY)
  set(corvane_pc_private "")
else()
  set(corvane_pc_private "-lquorinSDK")
endif()
configure_file(cmake/corvane.pc.in ${PROJECT_BINARY_DIR}/corvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/corvane.pc DESTINATION ${corvane_pkgconfig_dir})
# corvane-c.pc: the same library for hosts in C (corvane/c/corvane.h), without C++'s flags.
configure_file(corvane/c/corvane-c.pc.in ${PROJECT_BINARY_DIR}/corvane-c.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/corvane-c.pc DESTINATION ${corvane_pkgconfig_dir})

install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
