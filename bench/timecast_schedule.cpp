// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Drift of Timecast's schedule: the real window on its real precise timer, with
// both sync paths off (the library idle). After the first tick has switched the
// timer to 1000 ms, 120 ticks should take 120 s: the figure "ratio" is the
// elapsed time over 120 s (goal 1.000 +- 0.002). Takes two minutes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdlib>

#include "bench_support.h"
#include "libaccess/testing/RecordingEntries.h"
#include "platform/Dialogs.h"
#include "platform/Tray.h"
#include "platform/testing/FakeSession.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/RecordingDialogs.h"
#include "timecast/MainForm.h"
#include "timecast/TickSource.h"

namespace {

constexpr int kTicks = 120;

void BM_ScheduleDrift120Ticks(benchmark::State& state) {
  for (auto _ : state) {
    libaccess::testing::RecordingEntries px;
    platform::testing::RecordingDialogs dialogs;
    platform::testing::FakeTray tray;
    timecast::TimerTickSource ticks;
    platform::testing::FakeSession session;
    timecast::TFormMain window({px, dialogs, tray, {}, ticks, session});
    window.FormShow();

    using Clock = std::chrono::steady_clock;
    Clock::time_point armed, last;
    int counted = -1;  // the first tick arms; the next 120 are measured
    QEventLoop loop;
    QObject::connect(&ticks, &timecast::TickSource::tick, &loop, [&] {
      const Clock::time_point now = Clock::now();
      if (++counted == 0) armed = now;
      if (counted == kTicks) {
        last = now;
        loop.quit();
      }
    });
    loop.exec();
    const double seconds = std::chrono::duration<double>(last - armed).count();
    state.SetIterationTime(seconds);
    state.counters["ratio"] = seconds / kTicks;
    state.counters["drift_ppm"] = (seconds / kTicks - 1.0) * 1e6;         // the printed ratio is rounded
    state.counters["syncs_sent"] = static_cast<double>(px.calls.size());  // 0: paths off
  }
}
BENCHMARK(BM_ScheduleDrift120Ticks)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Apply(bench::minMaxStatistics);

}  // namespace
