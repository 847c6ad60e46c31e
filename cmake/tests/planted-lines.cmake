# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The allow-list's own test (CTest include_layers_refuses_each_planted_line):
# a copy of the tree's sources and CMake files is accepted as it stands; with
# the lines of planted-lines.txt planted in it, the check fails and prints, for
# each row to refuse, the refusal the row gives (its file and rule), and no
# other: none for the rows it must let pass.
#   cmake -DROOT=<source folder> -DQT_HEADERS=<Qt's include folder> -DSCRATCH=<folder it may fill>
#         -P planted-lines.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT QT_HEADERS OR NOT SCRATCH)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -DQT_HEADERS=<Qt's include folder> "
                      "-DSCRATCH=<folder> -P planted-lines.cmake")
endif()

# The copy: what the check reads, without build folders.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${ROOT}/CMakeLists.txt DESTINATION ${SCRATCH})
file(GLOB top LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
foreach(entry ${top})
  if(IS_DIRECTORY ${ROOT}/${entry} AND NOT entry MATCHES "^(\\.|build)" AND NOT EXISTS ${ROOT}/${entry}/CMakeCache.txt)
    file(COPY ${ROOT}/${entry} DESTINATION ${SCRATCH} FILES_MATCHING
      PATTERN "*.h" PATTERN "*.hpp" PATTERN "*.c" PATTERN "*.cc" PATTERN "*.cpp" PATTERN "CMakeLists.txt" PATTERN "*.cmake")
  endif()
endforeach()

function(run_check out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SCRATCH} -DQT_HEADERS=${QT_HEADERS} ${ARGN}
      -P ${ROOT}/cmake/check-layers.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the copy of the tree, with nothing planted, is refused:\n${text}")
endif()

# The table: rows "file | line | refusal", read as text (a row may hold a ;).
file(READ ${CMAKE_CURRENT_LIST_DIR}/planted-lines.txt table)
string(REPLACE ";" "<semicolon>" table "${table}")
string(REPLACE "\n" ";" rows "${table}")
set(expected "")
set(accepted "")
foreach(row ${rows})
  if(row MATCHES "^#" OR row MATCHES "^[ \t]*$")
    continue()
  endif()
  if(NOT row MATCHES "^([^|]+) \\| (.+) \\| (.+)$")
    message(FATAL_ERROR "planted-lines.txt: a row is not \"file | line | refusal\": ${row}")
  endif()
  set(file "${CMAKE_MATCH_1}")
  set(line "${CMAKE_MATCH_2}")
  set(refusal "${CMAKE_MATCH_3}")
  string(REPLACE "<semicolon>" ";" line "${line}")
  string(REPLACE "\\n" "\n" line "${line}")
  if(line MATCHES "^pending (.*)$")
    set(pending "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^-(.*)$")
    set(gone "${CMAKE_MATCH_1}")
    file(READ ${SCRATCH}/${file} content)
    string(FIND "${content}" "${gone}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "planted-lines.txt: ${file} has no line ${gone} to take out")
    endif()
    string(REPLACE "${gone}\n" "" content "${content}")
    file(WRITE ${SCRATCH}/${file} "${content}")
  else()
    file(APPEND ${SCRATCH}/${file} "\n${line}\n")
  endif()
  if(refusal STREQUAL "accepted")
    list(APPEND accepted "${file}: ${line}")
  else()
    list(APPEND expected "${refusal}")
  endif()
endforeach()

set(pending_row "")
if(pending)
  set(pending_row "-DKT_PENDING=${pending}")
endif()
run_check(result text ${pending_row})
if(result EQUAL 0)
  message(FATAL_ERROR "the copy with the planted lines is accepted:\n${text}")
endif()

# The refusals the check printed, one a line ("<file>: <line> -- <rule>").
string(REPLACE ";" "<semicolon>" printed "${text}")
string(REPLACE "\n" ";" printed "${printed}")
set(refusals "")
foreach(line ${printed})
  if(line MATCHES " -- ")
    list(APPEND refusals "${line}")
  endif()
endforeach()

set(missing "")
foreach(refusal ${expected})
  set(found FALSE)
  foreach(line ${refusals})
    string(FIND "${line}" "${refusal}" at)
    if(at EQUAL 0)
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    list(APPEND missing "${refusal}")
  endif()
endforeach()
set(wrongly_refused "")
foreach(line ${accepted})
  string(REGEX REPLACE "^([^:]+): (.*)$" "\\1: \\2 -- " start "${line}")
  foreach(refused ${refusals})
    string(FIND "${refused}" "${start}" at)
    if(at EQUAL 0)
      list(APPEND wrongly_refused "${refused}")
    endif()
  endforeach()
endforeach()
list(LENGTH expected rows)
list(LENGTH accepted accepted_rows)
list(LENGTH refusals printed_count)
if(missing OR wrongly_refused OR NOT printed_count EQUAL rows)
  list(JOIN missing "\n  " missing)
  list(JOIN wrongly_refused "\n  " wrongly_refused)
  message(FATAL_ERROR "${rows} lines to refuse, ${printed_count} refusals printed.\n"
                      "Not refused as the table says:\n  ${missing}\nRefused, but to be let pass:\n  ${wrongly_refused}\n"
                      "The check printed:\n${text}")
endif()
message(STATUS "the check accepts the copy of the tree, refuses each of the ${rows} planted lines to refuse "
               "and lets the ${accepted_rows} others pass")
