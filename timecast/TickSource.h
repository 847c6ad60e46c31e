// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What drives the Timecast window: a repeating tick with a settable interval.
// Production code uses TimerTickSource over a precise QTimer; tests use
// timecast::testing::ManualTickSource and fire ticks themselves.
#pragma once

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

}  // namespace timecast
