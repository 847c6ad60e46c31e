# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# cardsim's handling of what a library puts on a line.
kt_add_fuzzer(fuzz_cardsim_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cardsim_line.cpp LIBS cardsim_core)
