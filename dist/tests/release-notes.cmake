# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The release notes made from a CHANGELOG.md (cmake/KtReleaseNotes.cmake), for
# a table of changelogs: the Debian changelog and the AppStream releases of a
# good one, word for word; each kind of bad one refused with its reason.
#   cmake -DSOURCE_DIR=<tree> -DWORK=<folder> -P release-notes.cmake
# (With -DRUN_CHANGELOG=<file> -DRUN_OUT=<folder> it makes the notes of one
# file, in a process of its own, as the table's cases need.)
cmake_minimum_required(VERSION 3.25)
list(APPEND CMAKE_MODULE_PATH ${SOURCE_DIR}/cmake)
include(KtReleaseNotes)

if(RUN_CHANGELOG)
  kt_release_notes(CHANGELOG ${RUN_CHANGELOG} DEBIAN ${RUN_OUT}/changelog PACKAGE pkg
    MAINTAINER "A Maintainer <a@example.invalid>" APPSTREAM releases NEWEST newest)
  file(WRITE ${RUN_OUT}/releases.xml "${releases}")
  file(WRITE ${RUN_OUT}/newest "${newest}")
  return()
endif()

set(failures 0)
function(check name actual expected)
  if(actual STREQUAL expected)
    message("passed  ${name}")
  else()
    message("FAILED: ${name}\n--- got:\n${actual}\n--- expected:\n${expected}")
    set(failures 1 PARENT_SCOPE)
  endif()
endfunction()

# notes(<name> <changelog text> <result-var> <error-var>)
function(notes name text result_var error_var)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/CHANGELOG.md "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DRUN_CHANGELOG=${dir}/CHANGELOG.md
    -DRUN_OUT=${dir} -P ${CMAKE_CURRENT_LIST_FILE} RESULT_VARIABLE rc ERROR_VARIABLE error OUTPUT_QUIET)
  set(${result_var} ${rc} PARENT_SCOPE)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# A good changelog: three versions (two on one day, the newer with its time),
# continued lines, the characters that CMake lists and XML treat specially, a
# leap day, Markdown code.
notes(good [=[
# Changes

Some words before the first version.

## 2.0.0 (2024-02-29 18:30)

- First change; with a semicolon [and brackets],
  continued on a second line.
- Second change: `code` & <angle>.

## 1.1.0 (2024-02-29)

- Same day.

## 1.0.0 (1970-01-01)

- Start.
]=] rc error)
check("a good changelog is read" "${rc}" "0")
file(READ ${WORK}/good/changelog debian)
check("the Debian changelog" "${debian}" [=[
pkg (2.0.0) unstable; urgency=medium

  * First change; with a semicolon [and brackets],
    continued on a second line.
  * Second change: code & <angle>.

 -- A Maintainer <a@example.invalid>  Thu, 29 Feb 2024 18:30:00 +0000

pkg (1.1.0) unstable; urgency=medium

  * Same day.

 -- A Maintainer <a@example.invalid>  Thu, 29 Feb 2024 12:00:00 +0000

pkg (1.0.0) unstable; urgency=medium

  * Start.

 -- A Maintainer <a@example.invalid>  Thu, 01 Jan 1970 12:00:00 +0000
]=])
file(READ ${WORK}/good/releases.xml appstream)
check("the AppStream releases" "${appstream}" [=[<releases>
    <release version="2.0.0" date="2024-02-29T18:30:00Z">
      <description>
        <ul>
          <li>First change; with a semicolon [and brackets], continued on a second line.</li>
          <li>Second change: code &amp; &lt;angle&gt;.</li>
        </ul>
      </description>
    </release>
    <release version="1.1.0" date="2024-02-29">
      <description>
        <ul>
          <li>Same day.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="1970-01-01">
      <description>
        <ul>
          <li>Start.</li>
        </ul>
      </description>
    </release>
  </releases>]=])
file(READ ${WORK}/good/newest newest)
check("the newest version" "${newest}" "2.0.0")

# The day of the week of the trailer line, across centuries and month ends.
foreach(row "2026-12-31|Thu, 31 Dec 2026" "2000-03-01|Wed, 01 Mar 2000" "1900-02-28|Wed, 28 Feb 1900"
    "2100-03-01|Mon, 01 Mar 2100" "2023-01-01|Sun, 01 Jan 2023" "2025-06-14|Sat, 14 Jun 2025")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 date)
  list(GET row 1 expected)
  notes(day-${date} "## 1.0.0 (${date})\n\n- A change.\n" rc error)
  file(STRINGS ${WORK}/day-${date}/changelog trailer REGEX "^ -- ")
  string(REGEX REPLACE ".*  (.*) 12:00:00 \\+0000$" "\\1" got "${trailer}")
  check("the date ${date} is a ${expected}" "${got}" "${expected}")
endforeach()

# Bad changelogs, each refused with its reason.
string(REPEAT "x" 80 long)
foreach(row
    "heading without a date|## 1.0.0\n\n- A change.\n|MAJOR.MINOR.PATCH (YYYY-MM-DD)"
    "two-part version|## 1.0 (2026-01-01)\n\n- A change.\n|MAJOR.MINOR.PATCH (YYYY-MM-DD)"
    "no 29 February in 2026|## 1.0.0 (2026-02-29)\n\n- A change.\n|no day 29"
    "no 29 February in 1900|## 1.0.0 (1900-02-29)\n\n- A change.\n|no day 29"
    "month 13|## 1.0.0 (2026-13-01)\n\n- A change.\n|no month 13"
    "a paragraph in a section|## 1.0.0 (2026-01-01)\n\nSome prose.\n|holds only list items"
    "a continued line without an item|## 1.0.0 (2026-01-01)\n\n  continued\n|no list item before it"
    "a version twice|## 1.0.0 (2026-01-01)\n\n- A.\n\n## 1.0.0 (2025-01-01)\n\n- B.\n|comes twice"
    "a version without changes|## 1.0.0 (2026-01-01)\n\n## 0.9.0 (2025-01-01)\n\n- B.\n|lists no change"
    "no version at all|# Changes\n\n- A change.\n|names no version"
    "hour 24|## 1.0.0 (2026-01-01 24:00)\n\n- A change.\n|no hour 24"
    "two releases on one day without times|## 1.1.0 (2026-01-01)\n\n- A.\n\n## 1.0.0 (2026-01-01)\n\n- B.\n|not older than the one above it"
    "the older release first|## 1.0.0 (2025-01-01)\n\n- A.\n\n## 1.1.0 (2026-01-01)\n\n- B.\n|not older than the one above it"
    "a line over 80 columns|## 1.0.0 (2026-01-01)\n\n- ${long}\n|too long for the Debian changelog")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 text)
  list(GET row 2 reason)
  string(REPLACE "\\n" "\n" text "${text}")
  string(MAKE_C_IDENTIFIER "${name}" dir)
  notes(${dir} "${text}" rc error)
  string(FIND "${error}" "${reason}" at)
  if(NOT rc EQUAL 0 AND at GREATER -1)
    message("passed  refused: ${name}")
  else()
    message("FAILED: ${name}: status ${rc}, expected a refusal saying '${reason}'; said: ${error}")
    set(failures 1)
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "release notes: some cases failed")
endif()
