# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A picture file from the test folder: bitmap load with the download's limits, then packing.
if(KT_WITH_QT)
  kt_add_fuzzer(fuzz_bitmap_pack SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bitmap_pack.cpp LIBS setcard_pictures)
endif()
