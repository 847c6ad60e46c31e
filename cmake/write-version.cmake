# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Writes the build's version (see KtVersion.cmake):
#   cmake -DSOURCE_DIR=<tree> -DVERSION=<x.y.z> [-DGIT=<git>] -DHEADER=<file.h> -DTEXT_FILE=<file>
#         -P write-version.cmake
# The version is VERSION, with "+dirty" when git sees local changes in SOURCE_DIR.
# Either output is only rewritten when its content changes.

cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR VERSION HEADER TEXT_FILE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "write-version.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "write-version.cmake: '${VERSION}' is not MAJOR.MINOR.PATCH")
endif()
set(KT_VERSION_MAJOR ${CMAKE_MATCH_1})
set(KT_VERSION_MINOR ${CMAKE_MATCH_2})
set(KT_VERSION_PATCH ${CMAKE_MATCH_3})

set(KT_VERSION ${VERSION})
if(GIT AND EXISTS "${GIT}")
  # --no-optional-locks: the status never takes the index lock, so a build
  # cannot get in the way of a git command run at the same time.
  execute_process(COMMAND "${GIT}" --no-optional-locks -C "${SOURCE_DIR}" rev-parse --show-toplevel
    RESULT_VARIABLE rc OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    execute_process(COMMAND "${GIT}" --no-optional-locks -C "${SOURCE_DIR}" status --porcelain --untracked-files=normal
      RESULT_VARIABLE rc OUTPUT_VARIABLE changes ERROR_VARIABLE error)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "write-version.cmake: git status failed in ${SOURCE_DIR}: ${error}")
    endif()
    if(NOT changes STREQUAL "")
      set(KT_VERSION "${VERSION}+dirty")
    endif()
  endif()
endif()

set(header "// Written by the build (cmake/write-version.cmake) from the project's version.
#pragma once

#define KT5200_VERSION \"${KT_VERSION}\"
#define KT5200_VERSION_MAJOR ${KT_VERSION_MAJOR}
#define KT5200_VERSION_MINOR ${KT_VERSION_MINOR}
#define KT5200_VERSION_PATCH ${KT_VERSION_PATCH}

// What `PROGRAM --version` prints: the program and the version, then the
// copyright and the licence.
#define KT5200_VERSION_TEXT(program) \\
  program \" \" KT5200_VERSION \"\\n\" \\
  \"Copyright 2026 KT5200 tool suite authors\\n\" \\
  \"License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\\n\" \\
  \"This is free software: you are free to change and redistribute it.\\n\" \\
  \"There is NO WARRANTY, to the extent permitted by law.\\n\"
")

function(kt_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${file}.tmp" "${content}")
  file(RENAME "${file}.tmp" "${file}")
endfunction()

kt_write_if_changed("${HEADER}" "${header}")
kt_write_if_changed("${TEXT_FILE}" "${KT_VERSION}\n")
