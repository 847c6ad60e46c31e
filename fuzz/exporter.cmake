# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# kt5200 exporter: roster files, and its page for records of any content.
if(KT_WITH_QT)
  kt_add_fuzzer(fuzz_exporter_roster SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_exporter_roster.cpp LIBS cli_exporter)
  kt_add_fuzzer(fuzz_exporter_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_exporter_page.cpp LIBS cli_exporter)
endif()
