// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The host's local time as a clock record.
#pragma once

#include <chrono>
#include <optional>

#include "panelcore/wire/Wire.h"

namespace panelcore {

// Local wall-clock time of the given instant, to the millisecond. Empty for a
// year the clock record cannot hold (before 2000 or after 2255).
std::optional<wire::ClockRecord> localClock(std::chrono::system_clock::time_point when);
inline std::optional<wire::ClockRecord> localClockNow() { return localClock(std::chrono::system_clock::now()); }

}  // namespace panelcore
