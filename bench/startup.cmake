# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Start-up of the three programs to their first frame (Linux, offscreen),
# against the minimal Qt Widgets program, timed by a probe preloaded into each
# start (bench_startup; the Windows programs under Wine: bench/windows-startup).
if(KT_WITH_QT AND NOT WIN32)
  add_executable(minimal_widgets ${CMAKE_CURRENT_LIST_DIR}/minimal_widgets.cpp)
  target_link_libraries(minimal_widgets PRIVATE Qt6::Widgets)
  kt_warnings(minimal_widgets)

  add_library(kt_startup_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/startup_probe.c)
  target_link_libraries(kt_startup_probe PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(kt_startup_probe PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/startup_probe.map")
  set_target_properties(kt_startup_probe PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/startup_probe.map)
  kt_warnings(kt_startup_probe)

  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/linux_startup.cpp)
  target_link_libraries(bench_startup PRIVATE testsupport benchmark::benchmark)
  target_compile_definitions(bench_startup PRIVATE
    KT_PROGRAM_DIR="$<TARGET_FILE_DIR:SignBeacon>"
    KT_MINIMAL_PROGRAM="$<TARGET_FILE:minimal_widgets>"
    KT_STARTUP_PROBE="$<TARGET_FILE:kt_startup_probe>")
  add_dependencies(bench_startup Setcard Timecast SignBeacon Panelcore minimal_widgets kt_startup_probe)
  kt_warnings(bench_startup)

  # What each program loads before its first frame: no image plugin (none of
  # the three draws a picture from a file in its first frame).
  foreach(program Setcard Timecast SignBeacon)
    add_test(NAME first_frame_loads_no_image_plugin_${program}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/first-frame-files $<TARGET_FILE:kt_startup_probe> $<TARGET_FILE:${program}>
        "/imageformats/")
    set_tests_properties(first_frame_loads_no_image_plugin_${program} PROPERTIES LABELS unit TIMEOUT 120)
  endforeach()
  # Setcard's and Timecast's first frames open no face but their window's: no
  # second family for the application's font, no search for a similar face.
  foreach(program Setcard Timecast)
    add_test(NAME first_frame_opens_only_the_window_faces_${program}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/first-frame-files --faces "Tahoma,Noto Sans CJK SC"
        $<TARGET_FILE:kt_startup_probe> $<TARGET_FILE:${program}>)
    set_tests_properties(first_frame_opens_only_the_window_faces_${program} PROPERTIES LABELS unit TIMEOUT 120
      SKIP_RETURN_CODE 77)
  endforeach()
endif()
