# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The configuration's own layer checks, over two small projects (CTest
# configuration_refuses_widgets_in_kt5200_and_header_folders_in_the_tree):
#   kt_refuse_widgets   a project with the installed Qt whose cli folder holds
#                       kt5200 targets that reach Qt Widgets in each way a
#                       target can, and some that do not: the configuration
#                       fails and names exactly the first ones, each with its path
#   kt_header_folder    a folder of the source tree is refused; a folder of the
#                       build tree becomes the target's (system) include path
#   cmake -DROOT=<source folder> -DSCRATCH=<folder it may fill> -P configure-checks.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT SCRATCH)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -DSCRATCH=<folder> -P configure-checks.cmake")
endif()
file(REMOVE_RECURSE ${SCRATCH})

function(configure project out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SCRATCH}/${project} -B ${SCRATCH}/${project}/build
    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

# --- kt_refuse_widgets -------------------------------------------------------
file(WRITE ${SCRATCH}/widgets/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(kt5200_widgets_fixture CXX)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
list(APPEND CMAKE_MODULE_PATH ${ROOT}/cmake)
include(KtLayers)
add_subdirectory(cli)
kt_refuse_widgets(cli)
")
file(WRITE ${SCRATCH}/widgets/cli/part.cpp "int part() { return 1; }\n")
file(WRITE ${SCRATCH}/widgets/cli/main.cpp "int part();\nint main() { return part() - 1; }\n")
file(WRITE ${SCRATCH}/widgets/cli/CMakeLists.txt [=[
# A window layer, as platform is.
add_library(windows INTERFACE)
target_link_libraries(windows INTERFACE Qt6::Widgets)

add_library(cli_direct INTERFACE)
target_link_libraries(cli_direct INTERFACE Qt6::Widgets)
add_library(cli_through_a_layer INTERFACE)
target_link_libraries(cli_through_a_layer INTERFACE windows)
add_library(cli_private STATIC part.cpp)
target_link_libraries(cli_private PRIVATE windows)
add_library(cli_in_debug_builds INTERFACE)
target_link_libraries(cli_in_debug_builds INTERFACE $<$<CONFIG:Debug>:Qt::Widgets>)
add_library(cli_by_flag INTERFACE)
target_link_libraries(cli_by_flag INTERFACE -lQt6Widgets)
add_executable(kt5200 main.cpp)
target_link_libraries(kt5200 PRIVATE cli_private)
add_subdirectory(tests)

# Accepted: Qt without Widgets, and a target that is not kt5200's.
add_library(cli_core INTERFACE)
target_link_libraries(cli_core INTERFACE Qt6::Gui Qt6::Core)
add_executable(kt5200_core main.cpp)
target_link_libraries(kt5200_core PRIVATE cli_core)
add_library(window_part INTERFACE)
target_link_libraries(window_part INTERFACE windows)
]=])
file(WRITE ${SCRATCH}/widgets/cli/tests/CMakeLists.txt [=[
add_library(kt5200_tests INTERFACE)
target_link_libraries(kt5200_tests INTERFACE $<LINK_ONLY:windows>)
]=])
set(expected
  "cli_direct -> Qt6::Widgets"
  "cli_through_a_layer -> windows -> Qt6::Widgets"
  "cli_private -> windows -> Qt6::Widgets"
  "cli_in_debug_builds -> Qt::Widgets"
  "cli_by_flag -> -lQt6Widgets"
  "kt5200 -> cli_private -> windows -> Qt6::Widgets"
  "kt5200_tests -> windows -> Qt6::Widgets")

configure(widgets result text)
if(result EQUAL 0)
  message(FATAL_ERROR "kt5200 targets that link Qt Widgets are accepted:\n${text}")
endif()
string(FIND "${text}" "kt5200 links no Qt Widgets, but:" at)
if(at LESS 0)
  message(FATAL_ERROR "the configuration fails, but not for Qt Widgets:\n${text}")
endif()
string(SUBSTRING "${text}" ${at} -1 report)
string(REPLACE "\n" ";" report "${report}")
set(refused "")
foreach(line ${report})
  if(line MATCHES "^[ \t]+([^ \t].* -> .*[^ \t])[ \t]*$")
    list(APPEND refused "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT refused)
set(sorted ${expected})
list(SORT sorted)
if(NOT refused STREQUAL sorted)
  list(JOIN sorted "\n  " want)
  list(JOIN refused "\n  " got)
  message(FATAL_ERROR "kt_refuse_widgets should refuse exactly\n  ${want}\nbut refused\n  ${got}\n${text}")
endif()

# --- kt_header_folder --------------------------------------------------------
foreach(case source build)
  if(case STREQUAL "source")
    set(folder "\${CMAKE_SOURCE_DIR}/include")
  else()
    set(folder "\${CMAKE_BINARY_DIR}/generated")
  endif()
  file(WRITE ${SCRATCH}/headers-${case}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(kt_header_folder_fixture NONE)
set(KT_HARDEN OFF CACHE BOOL \"\")
list(APPEND CMAKE_MODULE_PATH ${ROOT}/cmake)
include(KtBuild)
add_library(headers INTERFACE)
kt_header_folder(headers SYSTEM ${folder})
get_target_property(paths headers INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(system headers INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
message(STATUS \"include path: [\${paths}] system: [\${system}]\")
")
  configure(headers-${case} result text)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")  # CMake wraps its messages
  if(case STREQUAL "source")
    if(result EQUAL 0 OR NOT text MATCHES "lies in the source tree")
      message(FATAL_ERROR "kt_header_folder accepts a folder of the source tree:\n${text}")
    endif()
  else()
    set(generated ${SCRATCH}/headers-build/build/generated)
    if(NOT result EQUAL 0 OR NOT text MATCHES "include path: \\[${generated}\\] system: \\[${generated}\\]")
      message(FATAL_ERROR "kt_header_folder does not give a build folder as the system include path:\n${text}")
    endif()
  endif()
endforeach()

list(LENGTH expected count)
message(STATUS "kt_refuse_widgets refuses the ${count} kt5200 targets that reach Qt Widgets and no other; "
               "kt_header_folder refuses a source folder and takes a build folder")
