// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A clock read through the library over cardsim's Telnet COM port line (loopback TCP, RFC 2217),
// line model on, against what 10 bits a byte at the card's rate allow for the request and its
// answer. Goal: the ratio stays within 1.00 .. 1.10, as over a pseudo-terminal (bench_cardsim_line).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench_support.h"
#include "cardsim/testing/CardsimProcess.h"
#include "libaccess/ControllerLayout.h"
#include "panelcore/Panelcore.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"

namespace {

void BM_ClockReadOverComPortLine(benchmark::State& state) {
  const auto baud = static_cast<int32_t>(state.range(0));
  testsupport::Sandbox box;
  box.exportToEnvironment();
  cardsim::testing::CardsimProcess sim({"--transport", "rfc2217", "--ports", box.portsDir(), "--card",
                                        "COM1:address=0,baud=" + std::to_string(baud), "--quiet"},
                                       box.environment());
  if (!sim.start()) {
    state.SkipWithError(("cardsim did not start: " + sim.diagnostics()).c_str());
    return;
  }
  if (PX_ComInitial(8, 1, baud, 5, 0, 0) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  const double model =
      double(panelcore::wire::kFrameOverhead * 2 + libaccess::kClockRecordSize) * 10.0 / static_cast<double>(baud);
  double total = 0;
  for (auto _ : state) {
    uint8_t clock[8];
    const auto start = std::chrono::steady_clock::now();
    if (PX_GetClock(8, clock) != 1) {
      state.SkipWithError("no answer");
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  PX_Close(8);
  state.counters["model_ms"] = model * 1000;
  state.counters["round_trip_ms"] = total / static_cast<double>(state.iterations()) * 1000;
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / model;
}

BENCHMARK(BM_ClockReadOverComPortLine)
    ->Arg(9600)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);

}  // namespace
