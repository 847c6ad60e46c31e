// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Deadline of a call to a silent card: how long PX_GetClock takes when nothing
// answers, against timeout x (retries + 1). Goal: within 0.95 .. 1.05.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_support.h"
#include "panelcore/Panelcore.h"
#include "panelcore/tests/TestSupport.h"
#include "testsupport/Environment.h"

namespace {

using panelcore::testing::PtyPeer;
using testsupport::ExportedSandbox;

void BM_SilentCardDeadline(benchmark::State& state) {
  const int timeout = 1;
  const int retries = static_cast<int>(state.range(0));
  const int baud = static_cast<int>(state.range(1));
  ExportedSandbox sandbox;
  PtyPeer card(sandbox.portsDir(), 1);  // reads every frame and never answers
  if (PX_ComInitial(8, 1, baud, timeout, retries, 0) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  double worst = 0, best = 1e9, total = 0;
  int calls = 0;
  for (auto _ : state) {
    uint8_t clock[8];
    const auto start = std::chrono::steady_clock::now();
    const int32_t r = PX_GetClock(8, clock);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != 0) state.SkipWithError("a silent card answered");
    const double ratio = took / (timeout * (retries + 1));
    worst = std::max(worst, ratio);
    best = std::min(best, ratio);
    total += ratio;
    ++calls;
  }
  PX_Close(8);
  state.counters["ratio_mean"] = total / calls;
  state.counters["ratio_min"] = best;
  state.counters["ratio_max"] = worst;
}

}  // namespace

// {retries, baud}: the Setcard default (1 retry at 38400) and the slowest line.
BENCHMARK(BM_SilentCardDeadline)
    ->Args({1, 38400})
    ->Args({2, 9600})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::minMaxStatistics);
