# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Stored settings texts, as a user or another program may have left them.
if(KT_WITH_QT)
  kt_add_fuzzer(fuzz_settings_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings_text.cpp LIBS signbeacon_lib)
endif()
# Server-table records as the library hands them over (names in any code page).
if(KT_WITH_QT)
  kt_add_fuzzer(fuzz_presence_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_presence_record.cpp LIBS signbeacon_lib)
endif()
# The settings file, read as it stands and written back.
if(KT_WITH_QT)
  kt_add_fuzzer(fuzz_settings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings_file.cpp LIBS signbeacon_lib)
endif()
