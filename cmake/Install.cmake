# Installation of the suite, its Debian package (CPack) and the tests that run
# the demo and check the package.
#
#   cmake --install build/default --prefix /opt/kt5200     # bin/, lib/kt5200/, share/, etc/
#   scripts/package                                        # build/default/package/kt5200-tools_*.deb
#
# libPanelcore.so is private to the suite: it goes to lib/kt5200/, a folder no
# loader searches by itself, and the programs find it through their RUNPATH
# ($ORIGIN/../lib/kt5200 after install), so an installed tree works wherever it
# is put, without LD_LIBRARY_PATH or ldconfig. In the build tree the library
# lies beside the programs, as on Windows, and the run path names $ORIGIN too.
# The build tree is linked with that install-time run path plus $ORIGIN
# (CMake's build-tree placeholder would pad it with empty entries, which the
# loader reads as the current directory); the install drops the $ORIGIN entry.

set(KT_INSTALL_BINDIR bin)
set(KT_INSTALL_LIBDIR lib/kt5200)
set(KT_INSTALL_DATADIR share)
set(KT_HOMEPAGE "https://kt5200-tools.example.invalid" CACHE STRING
  "Where the suite's pages are published; the AppStream files name its screenshots there")

set(kt_install_runpath "$ORIGIN/../${KT_INSTALL_LIBDIR}")
foreach(program Setcard Timecast SignBeacon cardsim kt5200)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "${kt_install_runpath}:$ORIGIN"
      BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${program} RUNTIME DESTINATION ${KT_INSTALL_BINDIR})
    if(NOT WIN32)
      install(CODE "
        file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KT_INSTALL_BINDIR}/${program}\"
          OLD_RPATH \"${kt_install_runpath}:$ORIGIN\" NEW_RPATH \"${kt_install_runpath}\")
      ")
    endif()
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

if(NOT WIN32)
  # Manual pages: every dist/man/NAME.1 (hand-written roff) is installed as
  # share/man/man1/NAME.1.gz, compressed as Debian wants them (gzip -9n).
  # The changelog, made from CHANGELOG.md, goes the same way, to
  # share/doc/kt5200-tools/changelog.gz.
  include(KtReleaseNotes)
  kt_release_notes(CHANGELOG ${CMAKE_SOURCE_DIR}/CHANGELOG.md
    DEBIAN ${CMAKE_BINARY_DIR}/dist/changelog/debian/changelog
    PACKAGE kt5200-tools MAINTAINER "KT5200 tool suite developers <kt5200-tools@example.invalid>"
    APPSTREAM KT_APPSTREAM_RELEASES)
  find_program(KT_GZIP gzip REQUIRED)
  file(GLOB kt_man_pages CONFIGURE_DEPENDS ${kt_dist}/man/*.1)
  set(kt_compressed)
  foreach(source IN LISTS kt_man_pages ITEMS ${CMAKE_BINARY_DIR}/dist/changelog/debian/changelog)
    if(source MATCHES "^${kt_dist}/")
      file(RELATIVE_PATH name ${kt_dist} ${source})
    else()
      file(RELATIVE_PATH name ${CMAKE_BINARY_DIR}/dist/changelog ${source})
    endif()
    set(out ${CMAKE_BINARY_DIR}/dist/${name}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist/man ${CMAKE_BINARY_DIR}/dist/debian
      COMMAND ${KT_GZIP} -9nc ${source} > ${out}
      DEPENDS ${source} VERBATIM)
    list(APPEND kt_compressed ${out})
  endforeach()
  add_custom_target(kt_compressed_docs ALL DEPENDS ${kt_compressed})
  # Every page formats cleanly, every program has one, and the pages of the
  # command-line programs name every option of their --help.
  set(kt_man_args)
  foreach(program Setcard Timecast SignBeacon cardsim kt5200)
    if(TARGET ${program})
      list(APPEND kt_man_args --program ${program})
    endif()
  endforeach()
  foreach(program cardsim kt5200)
    if(TARGET ${program})
      list(APPEND kt_man_args --options-of ${program})
    endif()
  endforeach()
  add_test(NAME manual_pages_format_cleanly_and_name_every_option
    COMMAND ${kt_dist}/tests/manual-pages ${kt_dist}/man ${CMAKE_BINARY_DIR}/bin ${kt_man_args})
  set_tests_properties(manual_pages_format_cleanly_and_name_every_option PROPERTIES LABELS unit TIMEOUT 60)
  foreach(out IN LISTS kt_compressed)
    if(out MATCHES "/man/")
      install(FILES ${out} DESTINATION ${KT_INSTALL_DATADIR}/man/man1)
    endif()
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/dist/debian/changelog.gz ${kt_dist}/debian/copyright
    DESTINATION ${KT_INSTALL_DATADIR}/doc/kt5200-tools)

  # AppStream metainfo of the three desktop programs, with the releases of
  # CHANGELOG.md.
  foreach(app setcard timecast signbeacon)
    configure_file(${kt_dist}/metainfo/invalid.example.kt5200.${app}.metainfo.xml.in
      ${CMAKE_BINARY_DIR}/dist/metainfo/invalid.example.kt5200.${app}.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/dist/metainfo/invalid.example.kt5200.${app}.metainfo.xml
      DESTINATION ${KT_INSTALL_DATADIR}/metainfo)
  endforeach()
endif()

# kt5200: its systemd user service and timer for `kt5200 clock` (installed, not
# enabled: `systemctl --user enable --now kt5200-clock.timer`), with ExecStart
# naming the installed program, and its bash completion.
if(NOT WIN32 AND TARGET kt5200)
  install(FILES ${kt_dist}/completion/kt5200 DESTINATION ${KT_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${kt_dist}/systemd/kt5200-clock.timer DESTINATION lib/systemd/user)
  install(CODE "
    set(kt_unit_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/kt5200-clock.service\")
    message(STATUS \"Installing: \${kt_unit_file}\")
    file(READ \"${kt_dist}/systemd/kt5200-clock.service.in\" kt_unit)
    string(REPLACE \"@KT5200_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/${KT_INSTALL_BINDIR}/kt5200\" kt_unit \"\${kt_unit}\")
    file(WRITE \"\${kt_unit_file}\" \"\${kt_unit}\")
  ")
endif()

# kt5200 exporter: Prometheus rules, its system service and /etc/default file.
include(InstallExporter)

# XDG autostart entry for SignBeacon, the resident monitor. Timecast gets none:
# it saves no settings, so an instance started at login would sync nothing
# until its boxes are ticked (the README says how to add one). The folder is
# $XDG_CONFIG_DIRS/autostart: /etc/xdg/autostart for an install into /usr,
# <prefix>/etc/xdg/autostart for any other prefix. The choice is made when the
# install runs, because `cmake --install --prefix` and CPack set the prefix then.
set(kt_autostart_entries kt5200-signbeacon.desktop)
list(TRANSFORM kt_autostart_entries PREPEND "\"${kt_dist}/autostart/" OUTPUT_VARIABLE kt_autostart_files)
list(TRANSFORM kt_autostart_files APPEND "\"")
list(JOIN kt_autostart_files " " kt_autostart_files)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(kt_autostart_dir /etc/xdg/autostart)
  else()
    set(kt_autostart_dir \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
  endif()
  file(INSTALL DESTINATION \"\${kt_autostart_dir}\" TYPE FILE FILES ${kt_autostart_files})
")

# --- Debian package ----------------------------------------------------------
# The Windows installer keeps its own CPack settings; these are the Debian ones.
if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kt5200-tools)
  set(CPACK_PACKAGE_VENDOR "KT5200 tool suite")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  # At packaging time the build's version takes its place (with "+dirty" from a
  # tree with local changes).
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack-version.cmake)
  set(CPACK_KT_VERSION_FILE ${KT_VERSION_FILE})
  set(CPACK_PACKAGE_CONTACT "KT5200 tool suite developers <kt5200-tools@example.invalid>")
  # Synopsis and extended description as the control file shows them: CPack
  # puts one space before each line, turns an empty line into " ." and keeps a
  # line that starts with a space as it is (displayed verbatim).
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop tools for KT5200 LED sign controller cards")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tools for installers and operators of KT5200-family LED sign controller
cards:
 - Setcard sets the address and baud rate of a card over a serial port;
 - Timecast keeps the cards' clocks set, unattended, from the notification
   area, over a serial port and by UDP broadcast;
 - SignBeacon shows, from the notification area, the controllers that
   report themselves over UDP.

The three use libPanelcore.so, a controller library that speaks to the
cards over serial ports and UDP, kept in the package's own folder. The
package also holds cardsim, a card simulator for trying the tools without
hardware.")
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
  # The autostart entries under /etc are the administrator's to change.
  list(TRANSFORM kt_autostart_entries PREPEND "/etc/xdg/autostart/" OUTPUT_VARIABLE kt_conffiles)
  list(APPEND kt_conffiles ${kt_exporter_conffiles})
  list(JOIN kt_conffiles "\n" kt_conffiles)
  file(WRITE ${CMAKE_BINARY_DIR}/dist/debian/conffiles "${kt_conffiles}\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/dist/debian/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # CPack adds maintainer scripts that run ldconfig for any shared library
  # below /usr/lib, the private folder included; this takes them out again.
  set(CPACK_POST_BUILD_SCRIPTS ${kt_dist}/debian/without-ldconfig.cmake)
endif()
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
