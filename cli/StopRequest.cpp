// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/StopRequest.h"

#include <algorithm>
#include <csignal>
#include <thread>

namespace kt5200 {

namespace {

volatile std::sig_atomic_t stop = 0;

extern "C" void onStopSignal(int) { stop = 1; }

}  // namespace

void catchStopSignals() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() { return stop != 0; }

bool waitUnlessStopped(std::chrono::milliseconds time) {
  // Short steps: a request is seen within one of them.
  constexpr std::chrono::milliseconds kStep{20};
  const auto end = std::chrono::steady_clock::now() + time;
  while (!stopRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStep, end - now));
  }
  return false;
}

}  // namespace kt5200
