// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TickSource.h"

namespace timecast {

TimerTickSource::TimerTickSource(QObject* parent) : TickSource(parent) {
  timer_.setObjectName(QStringLiteral("Timer"));
  // Ticks count seconds: a coarse timer may drift by up to 5 % or fire early.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TickSource::tick);
}

void TimerTickSource::start(int intervalMs) { timer_.start(intervalMs); }

void TimerTickSource::setInterval(int intervalMs) { timer_.setInterval(intervalMs); }

}  // namespace timecast
