# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Tests of what a release is made of: its version in every place, and the
# release notes made from CHANGELOG.md. Included once the whole tree has been
# read, so that every program is known.

add_test(NAME build_version_marks_local_changes
  COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/build-version ${CMAKE_SOURCE_DIR})
set_tests_properties(build_version_marks_local_changes PROPERTIES LABELS unit TIMEOUT 60)

add_test(NAME release_notes_from_the_changelog
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/release-notes-test
    -P ${CMAKE_SOURCE_DIR}/dist/tests/release-notes.cmake)
set_tests_properties(release_notes_from_the_changelog PROPERTIES LABELS unit TIMEOUT 60)

set(kt_version_args)
foreach(program Setcard Timecast SignBeacon kt5200 cardsim)
  if(TARGET ${program})
    list(APPEND kt_version_args --program $<TARGET_FILE:${program}>)
  endif()
endforeach()
if(WIN32)
  list(APPEND kt_version_args --wine ${KT_WINE_RUN} ${KT_WINEPREFIX})
endif()
add_test(NAME versions_agree_everywhere
  COMMAND ${CMAKE_SOURCE_DIR}/dist/tests/versions-agree ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
    ${kt_version_args})
set_tests_properties(versions_agree_everywhere PROPERTIES LABELS unit TIMEOUT 120)
# Under Wine the programs' --version runs in the build's shared prefix.
kt_uses_wine_prefix(build_version_marks_local_changes release_notes_from_the_changelog versions_agree_everywhere)
