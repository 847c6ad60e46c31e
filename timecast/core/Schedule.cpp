// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Schedule.h"

#include "libaccess/ControllerFacts.h"

namespace timecast {

int32_t periodSeconds(int index) {
  static const int32_t kPeriods[] = {300, 600, 1800, 3600, 7200};
  if (index < 0 || index >= static_cast<int>(sizeof kPeriods / sizeof kPeriods[0])) return 14400;
  return kPeriods[index];
}

int32_t baudRateForIndex(int index) {
  if (index < 0 || index >= static_cast<int>(libaccess::BaudRates.size())) return 38400;
  return libaccess::BaudRates[static_cast<std::size_t>(index)];
}

int32_t serialPortForIndex(int index) { return index + 1; }

TickOutcome scheduleStep(ScheduleState& state, int periodIndex) {
  if (state.firstTick) {
    state.countdown = 1;
    state.firstTick = false;
    return TickOutcome::Armed;
  }
  --state.countdown;
  if (state.countdown != 0) return TickOutcome::Counted;
  state.countdown = periodSeconds(periodIndex);
  return TickOutcome::Expired;
}

}  // namespace timecast
