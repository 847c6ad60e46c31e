# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Timecast: schedule drift of the real precise timer, and the clock offset of a
# card right after a UDP set.
if(KT_WITH_QT)
  add_executable(bench_timecast_schedule timecast_schedule.cpp)
  target_link_libraries(bench_timecast_schedule PRIVATE timecast_lib libaccess_testing platform_testing bench_qt_main)
  kt_warnings(bench_timecast_schedule)

  if(NOT WIN32)
    add_executable(bench_timecast_offset timecast_offset.cpp)
    target_link_libraries(bench_timecast_offset PRIVATE timecast_testing platform_testing cardsim_testing bench_qt_main)
    add_dependencies(bench_timecast_offset Panelcore cardsim)
    kt_warnings(bench_timecast_offset)
  endif()
endif()
