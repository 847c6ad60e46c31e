// What drives the Timecast window: a repeating tick with a settable interval.
// Production code uses TimerTickSource over a precise QTimer; tests use
// ManualTickSource and fire ticks themselves, without waiting in real time.
#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

namespace timecast {

class TickSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Starts ticking every intervalMs; also changes the interval of a running source.
  virtual void start(int intervalMs) = 0;
  virtual void setInterval(int intervalMs) = 0;
  virtual int interval() const = 0;
  virtual bool isActive() const = 0;
  virtual Qt::TimerType timerType() const = 0;

 signals:
  void tick();
};

class TimerTickSource final : public TickSource {
  Q_OBJECT
 public:
  explicit TimerTickSource(QObject* parent = nullptr);
  void start(int intervalMs) override;
  void setInterval(int intervalMs) override;
  int interval() const override { return timer_.interval(); }
  bool isActive() const override { return timer_.isActive(); }
  Qt::TimerType timerType() const override { return timer_.timerType(); }
  const QTimer& timer() const { return timer_; }

 private:
  QTimer timer_;
};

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

}  // namespace timecast
