# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# SignBeacon: one refresh of the presence table through the real window, and a
# refresh of 10,000 records from the fake server table against the walk alone.
if(KT_WITH_QT)
  add_executable(bench_signbeacon ${CMAKE_CURRENT_LIST_DIR}/signbeacon_refresh.cpp)
  target_link_libraries(bench_signbeacon PRIVATE signbeacon_testing platform bench_qt_main)
  kt_warnings(bench_signbeacon)
endif()
