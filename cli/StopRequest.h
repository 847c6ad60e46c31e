// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// SIGINT and SIGTERM as a request to stop between two rounds of a repeating
// subcommand (clock --every, monitor --watch), never in the middle of one.
#pragma once

#include <chrono>

namespace kt5200 {

// From now on SIGINT and SIGTERM only set the request.
void catchStopSignals();
bool stopRequested();

// Waits for the time, or less when a stop is requested; false when it was.
bool waitUnlessStopped(std::chrono::milliseconds time);

}  // namespace kt5200
