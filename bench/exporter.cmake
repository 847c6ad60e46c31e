# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# kt5200 exporter: a scrape of a full table, and its CPU at 1,000 announcements
# a second against a bare receive loop on the same datagrams.
if(KT_WITH_QT AND NOT WIN32)
  add_executable(bench_exporter ${CMAKE_CURRENT_LIST_DIR}/exporter_scrape.cpp)
  set_target_properties(bench_exporter PROPERTIES AUTOMOC OFF)
  target_link_libraries(bench_exporter PRIVATE cardsim_testing panelcore_wire kt_httplib benchmark::benchmark)
  add_dependencies(bench_exporter kt5200 cardsim Panelcore)
  kt_warnings(bench_exporter)
endif()
