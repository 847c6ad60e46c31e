// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exports of libPanelcore.so: all 42 operations of the controller library
// and two of our own (PX_ServerTableStats, PX_ComInitialError), declared from
// the one list of each operation's name and parameters in
// libaccess/ControllerApi.h. Only these names leave the library; everything
// else in it has hidden visibility.
//
// Results: PX_ComInitial and PX_NetInitial return 0 when the slot opened and
// non-zero otherwise; every other operation returns non-zero on success and 0
// on failure. Operations this library does not support (the last group of
// src/Exports.cpp; docs/protocol.md names them) return 0 at once and touch
// none of their arguments.
//
// Our own two, not operations of the maker's library:
// - PX_ServerTableStats(stats, length): the table's counters into `stats` (at
//   least kServerTableStatsSize bytes, layout libaccess::tablestats); 1 when
//   written, 0 for a null or short buffer (nothing written). Works whether or
//   not the table runs (kRunning says which).
// - PX_ComInitialError(slot, text, size): why the last PX_ComInitial on the
//   slot failed, as a NUL-terminated UTF-8 line written into `text` (at most
//   `size` bytes, cut at a character boundary): the port's device and the
//   system's reason (docs/protocol.md). Returns the length written without the
//   NUL; 0 when the last open of the slot succeeded, the slot never opened or
//   is out of range, or `text` is null or `size` below 1.
#pragma once

#include <cstdint>

#include "libaccess/ControllerApi.h"
#include "libaccess/ControllerLayout.h"  // the buffer sizes the operations take

#if defined(_WIN32)
#if defined(PANELCORE_BUILDING)
#define PANELCORE_API __declspec(dllexport)
#else
#define PANELCORE_API __declspec(dllimport)
#endif
#else
#define PANELCORE_API __attribute__((visibility("default")))
#endif

extern "C" {

#define PANELCORE_DECLARE(name, parameters) PANELCORE_API int32_t PXAPI name parameters;
PX_ALL_ENTRIES(PANELCORE_DECLARE)
PX_EXTRA_ENTRIES(PANELCORE_DECLARE)
#undef PANELCORE_DECLARE

}  // extern "C"
