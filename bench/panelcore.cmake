# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Benchmarks of the controller library: serial framing efficiency, server-table
# ingest, clock set over UDP and the deadline of a call to a silent card.
# Loopback and pseudo-terminals only.
add_executable(bench_panelcore
  ${CMAKE_CURRENT_LIST_DIR}/panelcore_framing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panelcore_ingest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panelcore_udp_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panelcore_deadline.cpp)
set_target_properties(bench_panelcore PROPERTIES AUTOMOC OFF)
target_link_libraries(bench_panelcore PRIVATE Panelcore panelcore_core panelcore_test_support cardsim_core
  benchmark::benchmark_main)
kt_warnings(bench_panelcore)

# A clock read through the library over cardsim's Telnet COM port line, against the line model.
if(NOT WIN32)
  add_executable(bench_comport_clock ${CMAKE_CURRENT_LIST_DIR}/comport_clock.cpp)
  set_target_properties(bench_comport_clock PROPERTIES AUTOMOC OFF)
  target_link_libraries(bench_comport_clock PRIVATE Panelcore cardsim_testing benchmark::benchmark_main)
  add_dependencies(bench_comport_clock cardsim)
  kt_warnings(bench_comport_clock)
endif()
