// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ManualTickSource.h"

namespace timecast::testing {

void ManualTickSource::start(int intervalMs) {
  intervalsSet.append(intervalMs);
  interval_ = intervalMs;
  active_ = true;
}

void ManualTickSource::setInterval(int intervalMs) {
  intervalsSet.append(intervalMs);
  interval_ = intervalMs;
}

bool ManualTickSource::fire() {
  if (!active_ || inHandler_) {
    ++ticksDropped;
    return false;
  }
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(inHandler_);
  emit tick();
  return true;
}

int ManualTickSource::fire(int count) {
  int delivered = 0;
  for (int i = 0; i < count; ++i) delivered += fire() ? 1 : 0;
  return delivered;
}

}  // namespace timecast::testing
