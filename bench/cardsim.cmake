# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# cardsim: how closely the line model keeps time, and what the presence flood can send.
if(NOT WIN32)
  foreach(part line flood)
    add_executable(bench_cardsim_${part} cardsim_${part}.cpp)
    set_target_properties(bench_cardsim_${part} PROPERTIES AUTOMOC OFF)
    target_link_libraries(bench_cardsim_${part} PRIVATE cardsim_testing benchmark::benchmark)
    add_dependencies(bench_cardsim_${part} cardsim)
    kt_warnings(bench_cardsim_${part})
  endforeach()
endif()
