# SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Decoders of the controller library's wire protocol.
kt_add_fuzzer(fuzz_serial_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_serial_frame.cpp LIBS panelcore_wire)
kt_add_fuzzer(fuzz_presence_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_presence_datagram.cpp LIBS panelcore_wire)
kt_add_fuzzer(fuzz_clock_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_clock_datagram.cpp LIBS panelcore_wire)
