# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Setcard: packing a picture into the card's planes, and a full test-folder
# download to cardsim with its line model on (needs cardsim and the library).
if(KT_WITH_QT)
  set(kt_setcard_bench_sources ${CMAKE_CURRENT_SOURCE_DIR}/setcard_pack.cpp)
  if(NOT WIN32)
    list(APPEND kt_setcard_bench_sources ${CMAKE_CURRENT_SOURCE_DIR}/setcard_download.cpp)
  endif()
  add_executable(bench_setcard ${kt_setcard_bench_sources})
  target_link_libraries(bench_setcard PRIVATE setcard_lib bench_qt_main)
  if(NOT WIN32)
    target_link_libraries(bench_setcard PRIVATE cardsim_testing)
    add_dependencies(bench_setcard cardsim Panelcore)
  endif()
  kt_warnings(bench_setcard)
endif()
