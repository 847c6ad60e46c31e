# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The suite's version. It is written once, as the project's VERSION in the top
# CMakeLists.txt; everything else takes it from there:
#   kt_version    an interface target whose include path holds the header
#                 kt5200_version.h (KT5200_VERSION, its three numbers and
#                 KT5200_VERSION_TEXT(program), the text of --version); every
#                 program and every Windows version resource reads it
#   KT_VERSION_FILE  the same version as one line of text, which CPack reads
#                 when it makes a package (cmake/cpack-version.cmake)
# The build writes both at every build, not only at configure time, and adds
# "+dirty" when the source tree has local changes (changed, staged or new
# files that git does not ignore): a build from such a tree says so.
# A tree without git (an unpacked source archive) gives the plain version.
# The files are rewritten only when their content changes, so an unchanged
# version rebuilds nothing.

set(KT_VERSION_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include/version)
set(KT_VERSION_HEADER ${KT_VERSION_INCLUDE_DIR}/kt5200_version.h)
set(KT_VERSION_FILE ${CMAKE_BINARY_DIR}/version.txt)
find_program(KT_GIT git)

add_custom_target(kt_version_files ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
    -DGIT=${KT_GIT} -DHEADER=${KT_VERSION_HEADER} -DTEXT_FILE=${KT_VERSION_FILE}
    -P ${CMAKE_SOURCE_DIR}/cmake/write-version.cmake
  BYPRODUCTS ${KT_VERSION_HEADER} ${KT_VERSION_FILE}
  COMMENT "Version of the build"
  VERBATIM)

add_library(kt_version INTERFACE)
kt_header_folder(kt_version ${KT_VERSION_INCLUDE_DIR})
add_dependencies(kt_version kt_version_files)

# The header exists from configure time on, so that a first build's dependency
# scan finds it.
if(NOT EXISTS ${KT_VERSION_HEADER})
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
    -DGIT=${KT_GIT} -DHEADER=${KT_VERSION_HEADER} -DTEXT_FILE=${KT_VERSION_FILE}
    -P ${CMAKE_SOURCE_DIR}/cmake/write-version.cmake)
endif()
