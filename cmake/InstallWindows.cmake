# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installation of the Windows edition and its installer (CPack, NSIS).
#
#   cmake --build --preset win32 --target package
#     -> build/win32/package/KT5200-Tools-<version>-win32-setup.exe
#
# The installer puts Setcard.exe, Timecast.exe and SignBeacon.exe (with
# start-menu entries) and the command-line program kt5200.exe into
# "Program Files\KT5200 Tools", with an uninstaller.
# Optional, both off by default: "rehearsal" (our stand-in Panelcore.dll, which
# speaks this suite's own protocol, not the cards', with cardsim.exe and the
# start-menu entry "KT5200 Rehearsal") and "autostart" (SignBeacon
# and Timecast start at log-on). A silent install chooses them with
#   KT5200-Tools-<version>-win32-setup.exe /S /COMPONENTS=rehearsal,autostart /D=C:\folder
# (/D last, without quotes). dist/windows/installer.nsh holds what the
# installer adds to CPack's NSIS script; the test is dist/tests/installer-wine.
set(kt_programs)
foreach(program Setcard Timecast SignBeacon kt5200)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION . COMPONENT programs)
    if(NOT program STREQUAL "kt5200")
      list(APPEND kt_programs ${program})
    endif()
  endif()
endforeach()
if(TARGET Panelcore)
  install(FILES $<TARGET_FILE:Panelcore> DESTINATION . COMPONENT rehearsal)
endif()
# The notices beside the programs: the GPL of the suite and THIRD-PARTY.txt,
# which names what the programs hold of the work of others (Qt, linked
# statically, and what Qt holds) and where its source is.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/THIRD-PARTY.txt DESTINATION . COMPONENT programs)
# The rehearsal also brings cardsim.exe and the start-menu entry "KT5200 Rehearsal"
# (installer.nsh: KtRehearsalShortcut).
if(TARGET cardsim)
  install(TARGETS cardsim RUNTIME DESTINATION . COMPONENT rehearsal)
  set(CPACK_NSIS_CREATE_ICONS_EXTRA "!insertmacro KtRehearsalShortcut")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "!insertmacro KtRehearsalShortcutDelete")
endif()

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "KT5200 Tools")
set(CPACK_PACKAGE_VENDOR "KT5200 tool suite")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# At packaging time the build's version takes its place (with "+dirty" from a
# tree with local changes).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack-version.cmake)
set(CPACK_KT_VERSION_FILE ${KT_VERSION_FILE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop tools for KT5200 LED sign controller cards")
set(CPACK_PACKAGE_FILE_NAME "KT5200-Tools-${PROJECT_VERSION}-win32-setup")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "KT5200 Tools")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "KT5200 Tools")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The staged files before packing: no .comment sections, no file newer than
# SOURCE_DATE_EPOCH (cmake/cpack-staging.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/cpack-staging.cmake)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
set(CPACK_NSIS_DISPLAY_NAME "KT5200 Tools ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "KT5200 Tools ${PROJECT_VERSION}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The licence page shows the GPL. Nobody has to accept the GPL to install or
# run the programs, so the page asks for no agreement: its button is "Next".
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
if(TARGET Setcard)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "Setcard.exe")
endif()
set(kt_executables)
foreach(program ${kt_programs})
  list(APPEND kt_executables ${program} ${program})
endforeach()
set(CPACK_PACKAGE_EXECUTABLES ${kt_executables})

set(CPACK_COMPONENTS_ALL programs rehearsal)
# The names fit the components page's list; the descriptions beside it are in
# installer.nsh.
set(CPACK_COMPONENT_PROGRAMS_DISPLAY_NAME "Programs")
set(CPACK_COMPONENT_PROGRAMS_REQUIRED ON)
set(CPACK_COMPONENT_REHEARSAL_DISPLAY_NAME "Rehearsal, no cards")
set(CPACK_COMPONENT_REHEARSAL_DISABLED ON)

# The installer's additions go into a copy of CPack's own template, made here
# (in the build folder, where CPack looks first) with seven insertions. One of
# them is "SetDateSave off": the installer stores no file times (the installed
# files get the time of the install), so it does not depend on when CPack
# wrote its own files (NSIS.InstallOptions.ini) or the build its programs.
set(kt_nsis_dir ${CMAKE_BINARY_DIR}/cpack-nsis)
file(TO_NATIVE_PATH "${CMAKE_SOURCE_DIR}/dist/windows/installer.nsh" kt_installer_nsh)
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in kt_template)
set(kt_uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@")
foreach(anchor_and_text
    "@CPACK_NSIS_LICENSE_PAGE@|!define MUI_PAGE_HEADER_TEXT \"Licence\"\n  !define MUI_PAGE_HEADER_SUBTEXT \"The terms under which the KT5200 tools are free software.\"\n  !define MUI_LICENSEPAGE_BUTTON \"$(^NextBtn)\"\n  !define MUI_LICENSEPAGE_TEXT_BOTTOM \"The KT5200 tools are free software under this licence, the GNU GPL, version 3 or later: you need not accept it to use them. THIRD-PARTY.txt, beside the programs, names what they include from others and where its source is.\"\n  @CPACK_NSIS_LICENSE_PAGE@"
    "!include Sections.nsh|!include Sections.nsh\n  SetDateSave off\n  !define KT_UNINSTALL_KEY \"${kt_uninstall_key}\"\n  !include \"${kt_installer_nsh}\""
    "@CPACK_NSIS_COMPONENT_SECTIONS@|!insertmacro KtBeforeComponentSections\n@CPACK_NSIS_COMPONENT_SECTIONS@\n!insertmacro KtAfterComponentSections"
    "@CPACK_NSIS_INSTALLER_MUI_COMPONENTS_DESC@|!insertmacro KtComponentDescriptions"
    "!insertmacro SectionList \"InitSection\"|!insertmacro SectionList \"InitSection\"\n  !insertmacro KtOnInit"
    "@CPACK_NSIS_DELETE_FILES@|!insertmacro KtBeforeDeleteFiles\n@CPACK_NSIS_DELETE_FILES@\n!insertmacro KtAfterDeleteFiles"
    "DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"|DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\"")
  string(FIND "${anchor_and_text}" "|" bar)
  string(SUBSTRING "${anchor_and_text}" 0 ${bar} anchor)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${anchor_and_text}" ${bar} -1 text)
  string(FIND "${kt_template}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "CPack's NSIS template has no '${anchor}': the installer's additions need a new place")
  endif()
  string(REPLACE "${anchor}" "${text}" kt_template "${kt_template}")
endforeach()
file(WRITE ${kt_nsis_dir}/NSIS.template.in "${kt_template}")
set(CPACK_MODULE_PATH ${kt_nsis_dir} ${CMAKE_MODULE_PATH})
include(CPack)

# The installer under Wine, silently, in a Wine prefix of the test's own. It
# makes the installer itself with this build's CPack configuration.
if(KT_WITH_QT)
  add_test(NAME installer_installs_starts_and_uninstalls_under_wine
    COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/installer-wine ${CMAKE_BINARY_DIR})
  set_tests_properties(installer_installs_starts_and_uninstalls_under_wine PROPERTIES
    LABELS "package;e2e" TIMEOUT 600 RUN_SERIAL OFF SKIP_RETURN_CODE 77)
  kt_uses_wine_prefix(installer_installs_starts_and_uninstalls_under_wine)
endif()
