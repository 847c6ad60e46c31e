// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A tick source for tests: they fire ticks themselves, without waiting in real time.
// It delivers only what the real timer can: no tick before start(), and none
// while the handler of a tick is still running (Qt does not deliver a timer
// again while its own handler runs, nested event loops included); such a tick
// is dropped, as the real timer skips it.
#pragma once

#include <QList>

#include "timecast/TickSource.h"

namespace timecast::testing {

class ManualTickSource final : public TickSource {
  Q_OBJECT
 public:
  using TickSource::TickSource;
  QList<int> intervalsSet;  // every interval given to start() or setInterval(), in order
  int ticksDropped = 0;     // fired while a tick's handler ran, or before start()
  void start(int intervalMs) override;
  void setInterval(int intervalMs) override;
  int interval() const override { return interval_; }
  bool isActive() const override { return active_; }
  Qt::TimerType timerType() const override { return Qt::PreciseTimer; }
  // The interval has run out: delivers one tick, as the timer would, unless the
  // handler of a tick is running. True when the tick was delivered.
  bool fire();
  // Fires count ticks in turn; the number delivered.
  int fire(int count);
  bool inHandler() const { return inHandler_; }

 private:
  int interval_ = 0;
  bool active_ = false;
  bool inHandler_ = false;
};

}  // namespace timecast::testing
