# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Reads the #include lines of every module's sources and fails on a pair the
# layers forbid. Run by CTest (include_layers):
#   cmake -DROOT=<source folder> -P check-layers.cmake
#
# The floors, from the bottom: libaccess (the controller library's interface and
# binder, no Qt); the library panelcore and the card simulator cardsim (no Qt);
# platform (platform/core without Qt); the three tools. A module includes only
# its own floor and the floors below it, and a tool never includes another tool.
# cli (the kt5200 command) stands on the three tools, whose widget-free parts it
# runs, and reads the card's clock record through the library's codec
# (panelcore/wire); it includes no Qt widgets.
# Test doubles and test helpers (tests/, testing/) never reach production code.
# Tests follow their module's rules, with two openings: they may include any
# module's testing/ helpers (not another tool's), and the binder's and the
# library's tests bind with the tools' own name tables (<tool>/core/ControllerNames.h).
# bench/ and fuzz/ sit above everything and are not checked.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check-layers.cmake")
endif()

set(kt_modules libaccess platform panelcore cardsim setcard timecast signbeacon cli)
set(kt_tools setcard timecast signbeacon)

# Modules each module's code may not include.
set(kt_forbidden_libaccess platform panelcore cardsim setcard timecast signbeacon)
set(kt_forbidden_panelcore platform cardsim setcard timecast signbeacon)
set(kt_forbidden_cardsim platform setcard timecast signbeacon)
set(kt_forbidden_platform panelcore cardsim setcard timecast signbeacon)
set(kt_forbidden_setcard panelcore cardsim timecast signbeacon)
set(kt_forbidden_timecast panelcore cardsim setcard signbeacon)
set(kt_forbidden_signbeacon panelcore cardsim setcard timecast)
set(kt_forbidden_cli cardsim)
# Floors without Qt (folders: a module, or a module's sub-folder).
set(kt_without_qt libaccess panelcore cardsim platform/core)

set(kt_failures "")
macro(kt_fail file line why)
  list(APPEND kt_failures "${file}: ${line}  -- ${why}")
endmacro()

foreach(module ${kt_modules})
  if(NOT IS_DIRECTORY ${ROOT}/${module})
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${module}/*.h ${ROOT}/${module}/*.cpp ${ROOT}/${module}/*.c)
  foreach(source ${sources})
    string(REGEX MATCH "^${module}/(tests|testing)/" test_code "${source}")
    get_filename_component(folder ${source} DIRECTORY)
    set(qt_free FALSE)
    foreach(floor ${kt_without_qt})
      if(source MATCHES "^${floor}/")
        set(qt_free TRUE)
      endif()
    endforeach()
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*" "\\1;\\2" parsed "${line}")
      list(GET parsed 0 kind)
      list(GET parsed 1 target)
      string(STRIP "${line}" line)
      if(kind STREQUAL "<")
        if(qt_free AND target MATCHES "^Q")
          kt_fail(${source} "${line}" "Qt in a floor without Qt")
        endif()
        if(module STREQUAL "cli" AND target MATCHES "^Q(Widget|Application|MessageBox|Dialog|MainWindow|Qt?Widgets)")
          kt_fail(${source} "${line}" "Qt widgets in the command line program")
        endif()
        continue()
      endif()
      # A quoted include without a folder is a neighbour in the same folder.
      if(NOT target MATCHES "/")
        continue()
      endif()
      if(target MATCHES "^\\.")
        get_filename_component(resolved ${ROOT}/${folder}/${target} ABSOLUTE)
        file(RELATIVE_PATH target ${ROOT} ${resolved})
      endif()
      string(REGEX MATCH "^[^/]+" other "${target}")
      if(NOT other IN_LIST kt_modules)
        continue()
      endif()
      string(REGEX MATCH "^[^/]+/(tests|testing)/" into_test_code "${target}")
      if(into_test_code AND NOT test_code)
        kt_fail(${source} "${line}" "a test helper in production code")
        continue()
      endif()
      if(other STREQUAL module)
        continue()
      endif()
      if(other IN_LIST kt_forbidden_${module})
        set(allowed FALSE)
        if(test_code AND target MATCHES "^[^/]+/testing/" AND NOT (other IN_LIST kt_tools AND module IN_LIST kt_tools))
          set(allowed TRUE)  # another module's test helpers, e.g. cardsim/testing
        endif()
        if(test_code AND module MATCHES "^(libaccess|panelcore)$" AND target MATCHES "^(setcard|timecast)/core/ControllerNames\\.h$")
          set(allowed TRUE)  # the binder's and the library's tests bind with the tools' tables
        endif()
        if(NOT allowed)
          if(module IN_LIST kt_tools AND other IN_LIST kt_tools)
            kt_fail(${source} "${line}" "a tool includes another tool")
          else()
            kt_fail(${source} "${line}" "${module} may not include ${other}")
          endif()
        endif()
      elseif(into_test_code AND target MATCHES "^[^/]+/tests/")
        kt_fail(${source} "${line}" "another module's tests/ folder (shared helpers go in its testing/)")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH kt_failures count)
if(count GREATER 0)
  list(JOIN kt_failures "\n" text)
  message(FATAL_ERROR "${count} include(s) cross the layers:\n${text}")
endif()
message(STATUS "includes of ${ROOT} keep to the layers")
