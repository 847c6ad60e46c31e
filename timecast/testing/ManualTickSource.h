// A tick source for tests: they fire ticks themselves, without waiting in real time.
#pragma once

#include <QList>

#include "timecast/TickSource.h"

namespace timecast::testing {

class ManualTickSource final : public TickSource {
  Q_OBJECT
 public:
  using TickSource::TickSource;
  QList<int> intervalsSet;  // every interval given to start() or setInterval(), in order
  void start(int intervalMs) override;
  void setInterval(int intervalMs) override;
  int interval() const override { return interval_; }
  bool isActive() const override { return active_; }
  Qt::TimerType timerType() const override { return Qt::PreciseTimer; }
  // Delivers one tick, as the timer would when its interval has run out.
  void fire() { emit tick(); }
  void fire(int count) {
    for (int i = 0; i < count; ++i) emit tick();
  }

 private:
  int interval_ = 0;
  bool active_ = false;
};

}  // namespace timecast::testing
