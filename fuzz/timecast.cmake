# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The adapter list as the system reports it, walked for the broadcast address.
kt_add_fuzzer(fuzz_adapter_walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_adapter_walk.cpp LIBS timecast_core)
