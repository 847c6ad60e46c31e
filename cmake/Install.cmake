# Installation of the suite, its Debian package (CPack) and the tests that run
# the demo and check the package.
#
#   cmake --install build/default --prefix /opt/kt5200     # bin/, lib/, share/, etc/
#   scripts/package                                        # build/default/package/kt5200-tools_*.deb
#
# Programs find libPanelcore.so through their RUNPATH ($ORIGIN/../lib after
# install, $ORIGIN in the build tree), so an installed tree works wherever it is
# put, without LD_LIBRARY_PATH. The build tree gets the same run path: CMake's
# build-tree placeholder pads it with empty entries, and the loader reads an
# empty entry as the current directory.

set(KT_INSTALL_BINDIR bin)
set(KT_INSTALL_LIBDIR lib)
set(KT_INSTALL_DATADIR share)

foreach(program Setcard Timecast SignBeacon cardsim)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${KT_INSTALL_LIBDIR}:$ORIGIN"
      BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${program} RUNTIME DESTINATION ${KT_INSTALL_BINDIR})
  endif()
endforeach()
# ELF run paths; the Windows build's search order is tested by libaccess_tests.
if(NOT WIN32)
  add_test(NAME programs_never_search_the_current_directory
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-runpath ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(programs_never_search_the_current_directory PROPERTIES LABELS unit TIMEOUT 30)
endif()

if(TARGET Panelcore)
  # The file name is the one the binder asks for; it has no version suffix.
  install(TARGETS Panelcore LIBRARY DESTINATION ${KT_INSTALL_LIBDIR})
endif()

set(kt_dist ${CMAKE_SOURCE_DIR}/dist)
install(DIRECTORY ${kt_dist}/applications/ DESTINATION ${KT_INSTALL_DATADIR}/applications
  FILES_MATCHING PATTERN "*.desktop")
install(DIRECTORY ${kt_dist}/icons/hicolor/ DESTINATION ${KT_INSTALL_DATADIR}/icons/hicolor
  FILES_MATCHING PATTERN "*.png")
install(DIRECTORY ${kt_dist}/icons/ DESTINATION ${KT_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  FILES_MATCHING PATTERN "kt5200-*.svg" PATTERN "hicolor" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/docs/cardsim.md ${CMAKE_SOURCE_DIR}/docs/protocol.md
  DESTINATION ${KT_INSTALL_DATADIR}/doc/kt5200-tools OPTIONAL)

# XDG autostart entry for SignBeacon, the resident monitor. Timecast gets none:
# it saves no settings, so an instance started at login would sync nothing
# until its boxes are ticked (the README says how to add one). The folder is
# $XDG_CONFIG_DIRS/autostart: /etc/xdg/autostart for an install into /usr,
# <prefix>/etc/xdg/autostart for any other prefix. The choice is made when the
# install runs, because `cmake --install --prefix` and CPack set the prefix then.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(kt_autostart_dir /etc/xdg/autostart)
  else()
    set(kt_autostart_dir \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
  endif()
  file(INSTALL DESTINATION \"\${kt_autostart_dir}\" TYPE FILE
    FILES \"${kt_dist}/autostart/kt5200-signbeacon.desktop\")
")

# --- Debian package ----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kt5200-tools)
set(CPACK_PACKAGE_VENDOR "KT5200 tool suite")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KT5200 tool suite developers <kt5200-tools@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop tools for KT5200 LED sign controller cards")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Desktop tools for KT5200 LED sign controller cards
 Setcard sets the address and baud rate of a controller card over a serial
 port. Timecast keeps the cards' clocks set from the notification area, over
 a serial port and by UDP broadcast. SignBeacon shows the controllers that
 report themselves over UDP. All three use libPanelcore.so, a controller
 library that speaks to the cards over serial ports and UDP; cardsim
 simulates cards for trying the tools without hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Install with DESTDIR, so that the prefix seen by the install code is /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# --- Tests ------------------------------------------------------------------
# The demo drives real windows on a private Xvfb inside its own network
# namespace; it needs root (or unprivileged user namespaces) and the default
# build, so it is not part of the sanitizer or fuzz runs.
if(NOT KT_SANITIZE AND NOT KT_FUZZ AND KT_WITH_QT)
  add_test(NAME demo_runs_to_a_clean_summary
    COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/demo-check ${CMAKE_SOURCE_DIR}/scripts/demo ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(demo_runs_to_a_clean_summary PROPERTIES LABELS "e2e;demo" TIMEOUT 300)

  add_test(NAME package_unpacks_and_starts
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/package --no-build --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(package_unpacks_and_starts PROPERTIES LABELS "package" TIMEOUT 300)
endif()
