# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# CPack post-build step for the Debian package. CPack's DEB generator adds a
# postinst and a postrm that run ldconfig whenever a shared library lies
# anywhere below /usr/lib. libPanelcore.so lies in the package's private folder
# /usr/lib/kt5200, which ldconfig does not look at; the programs find it through
# their run path. So the package is rebuilt without those two scripts, and
# only when they hold nothing but the ldconfig call. Every package is rebuilt by
# dpkg-deb, also one without those scripts: CPack's own archive members take
# their modes from the umask, dpkg-deb's are fixed (and take SOURCE_DATE_EPOCH).
find_program(kt_dpkg_deb dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${kt_dpkg_deb} --raw-extract "${deb}" "${tree}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${deb}")
  endif()
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      file(STRINGS "${tree}/DEBIAN/${script}" lines)
      list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|[ \t]*)$")
      if(lines)
        message(FATAL_ERROR "${script} of ${deb} does more than run ldconfig:\n${lines}")
      endif()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()
  execute_process(COMMAND ${kt_dpkg_deb} --root-owner-group --build "${tree}" "${deb}" RESULT_VARIABLE rc
    OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot build ${deb} again")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
