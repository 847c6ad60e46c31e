// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The two tick sources side by side: the precise QTimer the program runs on,
// and the source that tests fire by hand. The hand-fired one may deliver only
// what the timer can: no tick while a tick's handler runs (a nested event
// loop inside the handler included), ticks as usual in a nested loop that
// was opened elsewhere, such as a modal box opened by a queued call.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "timecast/TickSource.h"
#include "timecast/testing/ManualTickSource.h"

namespace {

constexpr int kIntervalMs = 10;
constexpr int kGenerousMs = 20000;

// One source, and how time passes for it inside a nested loop.
struct Rig {
  std::unique_ptr<timecast::TickSource> source;
  timecast::testing::ManualTickSource* manual = nullptr;

  explicit Rig(bool real) {
    if (real) {
      source = std::make_unique<timecast::TimerTickSource>();
    } else {
      auto m = std::make_unique<timecast::testing::ManualTickSource>();
      manual = m.get();
      source = std::move(m);
    }
  }
  // Runs a nested event loop in which ticksDue intervals' worth of ticks fall
  // due: the real timer's run out while the loop waits, the hand-fired ones
  // are fired from inside the loop. With done, the loop runs until done() holds.
  void nestedLoop(int ticksDue, const std::function<bool()>& done = {}) {
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer due(manual ? 0 : qint64{kIntervalMs} * ticksDue);
    const QDeadlineTimer giveUp(kGenerousMs);
    bool fired = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (manual && !fired) {
        fired = true;
        manual->fire(ticksDue);
      }
      const bool enough = done ? done() : due.hasExpired();
      if (enough || giveUp.hasExpired()) loop.quit();
    });
    poll.start(1);
    loop.exec();
  }
};

}  // namespace

class TestTickSource : public QObject {
  Q_OBJECT

 private slots:
  void noTickWhileItsOwnHandlerRuns_data() {
    QTest::addColumn<bool>("real");
    QTest::newRow("precise QTimer") << true;
    QTest::newRow("hand-fired") << false;
  }
  void noTickWhileItsOwnHandlerRuns() {
    QFETCH(bool, real);
    Rig rig(real);
    int ticks = 0, ticksInsideHandler = 0;
    bool inHandler = false;
    QObject::connect(rig.source.get(), &timecast::TickSource::tick, [&] {
      if (inHandler) ++ticksInsideHandler;
      ++ticks;
      if (ticks != 1) return;
      // The first handler opens a nested loop and stays in it for ten intervals.
      inHandler = true;
      rig.nestedLoop(10);
      inHandler = false;
    });
    rig.source->start(kIntervalMs);
    if (rig.manual) rig.manual->fire();
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, kGenerousMs);
    QCOMPARE(ticksInsideHandler, 0);
    // Once the handler has returned, the source ticks again.
    if (rig.manual) QVERIFY(rig.manual->fire());
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, kGenerousMs);
    QCOMPARE(ticksInsideHandler, 0);
    if (rig.manual) QCOMPARE(rig.manual->ticksDropped, 10);
  }

  void ticksGoOnInANestedLoopOpenedByAQueuedCall_data() { noTickWhileItsOwnHandlerRuns_data(); }
  void ticksGoOnInANestedLoopOpenedByAQueuedCall() {
    QFETCH(bool, real);
    Rig rig(real);
    int ticks = 0, ticksInsideLoop = 0;
    bool inLoop = false, queuedRan = false;
    QObject::connect(rig.source.get(), &timecast::TickSource::tick, [&] {
      ++ticks;
      if (inLoop) ++ticksInsideLoop;
      if (ticks != 1) return;
      // The first handler queues the nested loop and returns.
      QMetaObject::invokeMethod(
          rig.source.get(),
          [&] {
            inLoop = true;
            rig.nestedLoop(3, [&] { return ticksInsideLoop >= 3; });
            inLoop = false;
            queuedRan = true;
          },
          Qt::QueuedConnection);
    });
    rig.source->start(kIntervalMs);
    if (rig.manual) rig.manual->fire();
    QTRY_VERIFY_WITH_TIMEOUT(queuedRan, kGenerousMs);
    QVERIFY(ticksInsideLoop >= 3);
    if (rig.manual) QCOMPARE(rig.manual->ticksDropped, 0);
  }

  void manualSourceDeliversNothingBeforeItIsStarted() {
    timecast::testing::ManualTickSource source;
    int ticks = 0;
    QObject::connect(&source, &timecast::TickSource::tick, [&] { ++ticks; });
    QVERIFY(!source.fire());
    QCOMPARE(ticks, 0);
    source.start(kIntervalMs);
    QCOMPARE(source.fire(2), 2);
    QCOMPARE(ticks, 2);
  }
};

QTEST_MAIN(TestTickSource)
#include "TickSourceTest.moc"
