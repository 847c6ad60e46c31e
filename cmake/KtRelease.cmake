# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Tests of what a release is made of: its version in every place, the release
# notes made from CHANGELOG.md, and the notices of what it holds of others. Included once the whole tree has been
# read, so that every program is known.

add_test(NAME build_version_marks_local_changes
  COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/build-version ${CMAKE_SOURCE_DIR})
set_tests_properties(build_version_marks_local_changes PROPERTIES LABELS unit TIMEOUT 60)

add_test(NAME release_notes_from_the_changelog
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/release-notes-test
    -P ${CMAKE_SOURCE_DIR}/dist/tests/release-notes.cmake)
set_tests_properties(release_notes_from_the_changelog PROPERTIES LABELS unit TIMEOUT 60)

# Every program of the build: the windows only with Qt.
set(kt_versioned kt5200 cardsim)
if(KT_WITH_QT)
  list(PREPEND kt_versioned Setcard Timecast SignBeacon)
endif()
set(kt_version_args)
foreach(program ${kt_versioned})
  list(APPEND kt_version_args --program $<TARGET_FILE:${program}>)
endforeach()
if(WIN32)
  list(APPEND kt_version_args --resource $<TARGET_FILE:Panelcore> --wine ${KT_WINE_RUN} ${KT_WINEPREFIX})
endif()
add_test(NAME versions_agree_everywhere
  COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/versions-agree ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
    ${kt_version_args})
set_tests_properties(versions_agree_everywhere PROPERTIES LABELS unit TIMEOUT 120)
# THIRD-PARTY.txt against the installed Debian packages and, where there is
# one, the Qt kit of the Windows build (the Linux build checks it too when the
# kit has been built on this machine).
set(kt_notice_args ${CMAKE_SOURCE_DIR}/THIRD-PARTY.txt)
if(DEFINED KT_HOMEPAGE)
  list(APPEND kt_notice_args --homepage ${KT_HOMEPAGE})
endif()
if(KT_QT_KIT)
  set(kt_kit ${KT_QT_KIT})
else()
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/qt-kit --path
    OUTPUT_VARIABLE kt_kit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(kt_kit AND EXISTS ${kt_kit}/kt-kit.done)
  list(APPEND kt_notice_args --kit ${kt_kit})
endif()
add_test(NAME notices_name_what_the_packages_hold
  COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/third-party-notices ${kt_notice_args})
set_tests_properties(notices_name_what_the_packages_hold PROPERTIES LABELS unit TIMEOUT 60)

# Under Wine the programs' --version runs in the build's shared prefix.
kt_uses_wine_prefix(build_version_marks_local_changes release_notes_from_the_changelog versions_agree_everywhere
  notices_name_what_the_packages_hold)

# kt_package_files: everything the packages install, and nothing else (no
# tests, no benchmarks): what `scripts/package --check-reproducible` builds.
add_custom_target(kt_package_files)
foreach(target Setcard Timecast SignBeacon kt5200 kt5200-pictures cardsim Panelcore kt_compressed_docs
    kt_version_files)
  if(TARGET ${target})
    add_dependencies(kt_package_files ${target})
  endif()
endforeach()

# REUSE compliance of the source tree (reuse lint); skipped, with the reason,
# where reuse is not installed (scripts/setup-deps installs it).
add_test(NAME sources_name_their_licence COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/reuse-lint ${CMAKE_SOURCE_DIR})
set_tests_properties(sources_name_their_licence PROPERTIES LABELS unit TIMEOUT 120 SKIP_RETURN_CODE 77)
kt_uses_wine_prefix(sources_name_their_licence)
