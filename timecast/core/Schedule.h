// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sync schedule and the pick-list values of the Timecast window, free of
// widgets.
#pragma once

#include <cstdint>

namespace timecast {

constexpr int kFirstIntervalMs = 10;
constexpr int kTickIntervalMs = 1000;
constexpr int32_t kConnectionSlot = 11;

// Seconds of the period entry at this index of cbPeriod; 14400 for an index
// that is not one of 0 to 4 (no selection included).
int32_t periodSeconds(int index);

// Rate passed for the cbBaud entry at this index (libaccess::BaudRates, in list
// order; the entries show them as plain numbers); 38400 for any other index.
int32_t baudRateForIndex(int index);

// COM port number for the cbPort entry at this index (COM1 is 1).
int32_t serialPortForIndex(int index);

struct ScheduleState {
  bool firstTick = true;  // until the first tick has been handled
  int32_t countdown = 0;  // ticks left until the next sync
};

enum class TickOutcome {
  Armed,    // first tick: switch to 1000 ms, the next tick is an expiry
  Counted,  // countdown not run out yet
  Expired,  // countdown reloaded with the period; sync now
};

// One tick. periodIndex (of cbPeriod) is used at an expiry only; the reload comes before the
// sync, so whatever the sync does leaves the next expiry one period away.
TickOutcome scheduleStep(ScheduleState& state, int periodIndex);

}  // namespace timecast
