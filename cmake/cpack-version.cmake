# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# CPack includes this file for each package it makes (CPACK_PROJECT_CONFIG_FILE).
# The package takes the build's version, which the build writes at every build
# (CPACK_KT_VERSION_FILE, cmake/KtVersion.cmake), not the one CPack was told at
# configure time: a package of a tree with local changes is "1.1.0+dirty", as
# its programs are.
file(STRINGS "${CPACK_KT_VERSION_FILE}" kt_version LIMIT_COUNT 1)
if(NOT kt_version MATCHES "^${CPACK_PACKAGE_VERSION}(\\+dirty)?$")
  message(FATAL_ERROR "The build's version '${kt_version}' (${CPACK_KT_VERSION_FILE}) is not "
    "${CPACK_PACKAGE_VERSION}: build before packaging")
endif()
foreach(var CPACK_PACKAGE_FILE_NAME CPACK_NSIS_DISPLAY_NAME CPACK_NSIS_PACKAGE_NAME)
  if(DEFINED ${var})
    string(REPLACE "${CPACK_PACKAGE_VERSION}" "${kt_version}" ${var} "${${var}}")
  endif()
endforeach()
set(CPACK_PACKAGE_VERSION "${kt_version}")
