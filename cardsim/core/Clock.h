// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Wall-clock helpers: the cards keep local time, as the controller library sends it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "panelcore/wire/Wire.h"

namespace cardsim {

using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;
using MonoClock = std::chrono::steady_clock;
using MonoTime = MonoClock::time_point;

// The years a clock record can hold.
constexpr int kFirstRecordYear = 2000;
constexpr int kLastRecordYear = 2255;

// The local time of `t` as a clock record (milliseconds truncated). An instant before 2000 gives
// 2000-01-01 00:00:00.000, one after 2255 gives 2255-12-31 23:59:59.999.
panelcore::wire::ClockRecord toClockRecord(WallTime t);
// The instant a clock record denotes in local time; nothing for an impossible record.
std::optional<WallTime> fromClockRecord(const panelcore::wire::ClockRecord& record);

// "HH:MM:SS.mmm" of `t` in local time: the prefix of every log line.
std::string logTimestamp(WallTime t);

// Milliseconds with three decimals, sign included: "0.412", "-3.000".
std::string formatMilliseconds(std::chrono::microseconds value);

}  // namespace cardsim
