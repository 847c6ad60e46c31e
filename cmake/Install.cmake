# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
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
#
# Two packages (install components): kt5200-cli, for servers, holds kt5200
# (which needs Qt Core only), libPanelcore.so, cardsim, kt5200's units,
# completion and exporter files; kt5200-tools, the desktop, holds the three
# windows, their desktop, icon and AppStream files, and kt5200-pictures (the
# picture download, which needs Qt Gui), and depends on kt5200-cli. Everything
# not marked otherwise is the desktop's.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME desktop)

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
    if(program MATCHES "^(cardsim|kt5200)$")
      set(kt_component cli)
    else()
      set(kt_component desktop)
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${KT_INSTALL_BINDIR} COMPONENT ${kt_component})
    if(NOT WIN32)
      install(CODE "
        file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KT_INSTALL_BINDIR}/${program}\"
          OLD_RPATH \"${kt_install_runpath}:$ORIGIN\" NEW_RPATH \"${kt_install_runpath}\")
      " COMPONENT ${kt_component})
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
  install(TARGETS Panelcore LIBRARY DESTINATION ${KT_INSTALL_LIBDIR} COMPONENT cli)
endif()
if(TARGET kt5200-pictures)
  # Beside the library, which it finds in its own folder; its run path is that folder.
  set_target_properties(kt5200-pictures PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS kt5200-pictures RUNTIME DESTINATION ${KT_INSTALL_LIBDIR} COMPONENT desktop)
endif()

set(kt_dist ${CMAKE_SOURCE_DIR}/dist)
install(DIRECTORY ${kt_dist}/applications/ DESTINATION ${KT_INSTALL_DATADIR}/applications
  FILES_MATCHING PATTERN "*.desktop")
install(DIRECTORY ${kt_dist}/icons/hicolor/ DESTINATION ${KT_INSTALL_DATADIR}/icons/hicolor
  FILES_MATCHING PATTERN "*.png")
install(DIRECTORY ${kt_dist}/icons/ DESTINATION ${KT_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  FILES_MATCHING PATTERN "kt5200-*.svg" PATTERN "hicolor" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/docs/cardsim.md ${CMAKE_SOURCE_DIR}/docs/protocol.md
  DESTINATION ${KT_INSTALL_DATADIR}/doc/kt5200-cli OPTIONAL COMPONENT cli)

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
    if(out MATCHES "/man/(cardsim|kt5200)\\.1\\.gz$")
      install(FILES ${out} DESTINATION ${KT_INSTALL_DATADIR}/man/man1 COMPONENT cli)
    elseif(out MATCHES "/man/")
      install(FILES ${out} DESTINATION ${KT_INSTALL_DATADIR}/man/man1 COMPONENT desktop)
    endif()
  endforeach()
  # The notices of each package: the machine-readable copyright file and
  # THIRD-PARTY.txt (what each program holds of the work of others); the GPL
  # is Debian's own /usr/share/common-licenses/GPL-3.
  foreach(package kt5200-tools kt5200-cli)
    if(package STREQUAL kt5200-cli)
      set(kt_component cli)
    else()
      set(kt_component desktop)
    endif()
    install(FILES ${CMAKE_BINARY_DIR}/dist/debian/changelog.gz ${kt_dist}/debian/copyright
      ${CMAKE_SOURCE_DIR}/THIRD-PARTY.txt
      DESTINATION ${KT_INSTALL_DATADIR}/doc/${package} COMPONENT ${kt_component})
  endforeach()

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
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME cli)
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
  # The same for the system, for a server nobody logs into: a sandboxed
  # service of a dynamic user in dialout, its timer, and /etc/default/kt5200-clock
  # (<prefix>/etc/default outside /usr), a conffile.
  install(FILES ${kt_dist}/systemd/kt5200-clock-system.timer DESTINATION lib/systemd/system
    RENAME kt5200-clock.timer)
  install(CODE "
    set(kt_unit_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/kt5200-clock.service\")
    message(STATUS \"Installing: \${kt_unit_file}\")
    file(READ \"${kt_dist}/systemd/kt5200-clock-system.service.in\" kt_unit)
    string(REPLACE \"@KT5200_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/${KT_INSTALL_BINDIR}/kt5200\" kt_unit \"\${kt_unit}\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(kt_default_dir /etc/default)
    else()
      set(kt_default_dir \"\${CMAKE_INSTALL_PREFIX}/etc/default\")
      string(REPLACE \"/etc/default/kt5200-clock\" \"\${kt_default_dir}/kt5200-clock\" kt_unit \"\${kt_unit}\")
    endif()
    file(WRITE \"\${kt_unit_file}\" \"\${kt_unit}\")
    file(INSTALL DESTINATION \"\${kt_default_dir}\" TYPE FILE RENAME kt5200-clock
      FILES \"${kt_dist}/systemd/kt5200-clock.default\")
  ")
  set(kt_clock_conffiles /etc/default/kt5200-clock)
endif()

# kt5200 exporter: Prometheus rules, its system service and /etc/default file.
include(InstallExporter)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME desktop)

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
  # One package per install component: kt5200-cli and kt5200-tools, which
  # depends on kt5200-cli of the same version.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL cli desktop)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)
  set(CPACK_DEBIAN_CLI_PACKAGE_NAME kt5200-cli)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME kt5200-tools)
  set(CPACK_COMPONENT_CLI_DESCRIPTION "command line and services for KT5200 LED sign controller cards
kt5200 does from a shell, a script or a service what the KT5200 desktop
tools do in their windows:
 - kt5200 card reads a card's clock and sets its address and baud rate;
 - kt5200 clock sets the cards' clocks over a serial port or by UDP
   broadcast, once or every few seconds;
 - kt5200 monitor lists the controllers that report themselves over UDP,
   as a table or as JSON;
 - kt5200 exporter serves them to Prometheus.

It comes with systemd units: kt5200-clock.service and kt5200-clock.timer
as user units (hourly clock sync, not enabled) and as system units for
a server nobody logs into (a sandboxed dynamic user in the dialout
group, not enabled), and the system unit kt5200-exporter.service (not
enabled); bash completion, manual pages, Prometheus alert rules, and
cardsim, a card simulator for trying it without hardware. Its controller
library libPanelcore.so lies in the package's own folder.

The package needs Qt Core only: no Qt Gui, no Qt Widgets, no fonts.
kt5200 pictures, which sends test pictures to a card, comes with
kt5200-tools.")
  set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "desktop tools for KT5200 LED sign controller cards
Tools for installers and operators of KT5200-family LED sign controller
cards:
 - Setcard sets the address and baud rate of a card over a serial port;
 - Timecast keeps the cards' clocks set, unattended, from the notification
   area, over a serial port and by UDP broadcast;
 - SignBeacon shows, from the notification area, the controllers that
   report themselves over UDP.

The three use libPanelcore.so from kt5200-cli, which also brings the
command line kt5200; this package adds kt5200 pictures, which sends test
pictures to a card (with Qt Gui).")
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The windows show Chinese captions; the command line needs no fonts.
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "fonts-noto-cjk")
  set(CPACK_DEBIAN_CLI_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION electronics)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_PREFIX /usr)
  # Install with DESTDIR, so that the prefix seen by the install code is /usr.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_STRIP_FILES ON)
  # The staged files before packing: no .comment sections, no file newer than
  # SOURCE_DATE_EPOCH (cmake/cpack-staging.cmake).
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/cpack-staging.cmake)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  # The autostart entries under /etc are the administrator's to change.
  # The files under /etc of each package are the administrator's to change.
  list(TRANSFORM kt_autostart_entries PREPEND "/etc/xdg/autostart/" OUTPUT_VARIABLE kt_conffiles)
  list(JOIN kt_conffiles "\n" kt_conffiles)
  file(WRITE ${CMAKE_BINARY_DIR}/dist/debian/desktop/conffiles "${kt_conffiles}\n")
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/dist/debian/desktop/conffiles)
  set(kt_conffiles ${kt_exporter_conffiles} ${kt_clock_conffiles})
  list(JOIN kt_conffiles "\n" kt_conffiles)
  file(WRITE ${CMAKE_BINARY_DIR}/dist/debian/cli/conffiles "${kt_conffiles}\n")
  set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/dist/debian/cli/conffiles)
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
  set_tests_properties(demo_runs_to_a_clean_summary PROPERTIES LABELS "e2e;demo" TIMEOUT 300 SKIP_RETURN_CODE 77)

  add_test(NAME package_unpacks_and_starts
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/package --no-build --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(package_unpacks_and_starts PROPERTIES LABELS "package" TIMEOUT 300)
endif()
