// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Line model of cardsim: the time from sending a request to receiving the whole answer, against
// what 10 bits a byte at the card's rate allows (request bytes + answer bytes). Goal: the ratio
// round_trip / model stays within 1.00 .. 1.10 at every rate (it cannot go below 1 by design).
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

#include "bench_support.h"
#include "cardsim/testing/CardsimProcess.h"
#include "cardsim/testing/RawPort.h"
#include "testsupport/Environment.h"

namespace {

namespace wire = panelcore::wire;
using namespace cardsim::testing;

void roundTrip(benchmark::State& state, uint8_t command, std::size_t answerPayload) {
  const auto baud = static_cast<uint32_t>(state.range(0));
  testsupport::Sandbox box;
  CardsimProcess sim({"--ports", box.portsDir(), "--card", "COM1:address=0,baud=" + std::to_string(baud), "--quiet"},
                     box.environment());
  if (!sim.start()) {
    state.SkipWithError(("cardsim did not start: " + sim.diagnostics()).c_str());
    return;
  }
  RawPort port(box.portsDir() + "/COM1", baud);
  const std::size_t wireBytes = wire::kFrameOverhead * 2 + answerPayload;
  const double model = static_cast<double>(wireBytes) * 10.0 / baud;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    port.send(port.request(0, command));
    if (!port.receive(std::chrono::milliseconds(5000))) {
      state.SkipWithError("no answer");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["model_ms"] = model * 1000;
  state.counters["round_trip_ms"] = total / static_cast<double>(state.iterations()) * 1000;
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / model;
}

void BM_GetClockRoundTrip(benchmark::State& state) { roundTrip(state, wire::kGetClock, libaccess::kClockRecordSize); }
void BM_GetSysConfigRoundTrip(benchmark::State& state) { roundTrip(state, wire::kGetSysConfig, 80); }

BENCHMARK(BM_GetClockRoundTrip)
    ->Arg(9600)
    ->Arg(38400)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);
BENCHMARK(BM_GetSysConfigRoundTrip)
    ->Arg(9600)
    ->Arg(38400)
    ->Arg(115200)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);

}  // namespace

BENCHMARK_MAIN();
