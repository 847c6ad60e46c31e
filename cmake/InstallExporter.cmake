# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What `kt5200 exporter` adds to an installation:
#   share/kt5200/prometheus/   the alert rules, their unit tests and an example prometheus.yml
#   lib/systemd/system/kt5200-exporter.service   a system service, installed, not enabled
#   /etc/default/kt5200-exporter   its arguments (<prefix>/etc/default outside /usr), a conffile
# Included by Install.cmake; sets kt_exporter_conffiles for the package.
set(kt_exporter_conffiles "")
if(NOT WIN32 AND TARGET cli_exporter)
  install(FILES ${kt_dist}/prometheus/kt5200.rules.yml ${kt_dist}/prometheus/kt5200.rules.test.yml
    ${kt_dist}/prometheus/prometheus.yml DESTINATION ${KT_INSTALL_DATADIR}/kt5200/prometheus)
  install(CODE "
    set(kt_unit_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/kt5200-exporter.service\")
    message(STATUS \"Installing: \${kt_unit_file}\")
    file(READ \"${kt_dist}/systemd/kt5200-exporter.service.in\" kt_unit)
    string(REPLACE \"@KT5200_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/${KT_INSTALL_BINDIR}/kt5200\" kt_unit \"\${kt_unit}\")
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      string(REPLACE \"/etc/default/kt5200-exporter\" \"\${CMAKE_INSTALL_PREFIX}/etc/default/kt5200-exporter\"
        kt_unit \"\${kt_unit}\")
    endif()
    file(WRITE \"\${kt_unit_file}\" \"\${kt_unit}\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(kt_default_dir /etc/default)
    else()
      set(kt_default_dir \"\${CMAKE_INSTALL_PREFIX}/etc/default\")
    endif()
    file(INSTALL DESTINATION \"\${kt_default_dir}\" TYPE FILE RENAME kt5200-exporter
      FILES \"${kt_dist}/systemd/kt5200-exporter.default\")
  ")
  set(kt_exporter_conffiles /etc/default/kt5200-exporter)
endif()
