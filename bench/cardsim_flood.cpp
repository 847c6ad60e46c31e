// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// cardsim's presence flood: the rate it reaches against the rate asked for, paced over 2 s, with a
// receiver on loopback that counts what arrives. Goal: sent / asked >= 0.99 up to 170,000/s (about
// what one sender reaches here), so the flood can drive the server-table ingest benchmark.
#include <benchmark/benchmark.h>

#include <atomic>
#include <regex>
#include <thread>

#include "bench_support.h"
#include "cardsim/testing/CardsimProcess.h"
#include "cardsim/testing/LoopbackReceiver.h"
#include "testsupport/Environment.h"

namespace {

using namespace cardsim::testing;

void BM_Flood(benchmark::State& state) {
  const auto rate = state.range(0);
  LoopbackReceiver receiver(8 << 20);
  const std::string target = receiver.target();

  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::atomic<long long> received{0};
    std::thread reader([&] {
      while (!done) received += static_cast<long long>(receiver.drain(std::chrono::milliseconds(50)));
    });
    testsupport::Sandbox box;
    CardsimProcess sim({"--announce", target, "--flood", std::to_string(rate), "--flood-macs", "4096",
                        "--flood-duration", "2000", "--quiet"},
                       box.environment());
    if (!sim.start()) {
      done = true;
      reader.join();
      state.SkipWithError(("cardsim did not start: " + sim.diagnostics()).c_str());
      break;
    }
    const auto line = sim.waitForMatch(std::regex("flood done sent=([0-9]+) failed=([0-9]+) seconds=([0-9.]+)"),
                                       std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = true;
    reader.join();
    std::smatch m;
    if (!line || !std::regex_search(*line, m, std::regex("sent=([0-9]+) failed=([0-9]+) seconds=([0-9.]+)"))) {
      state.SkipWithError("no flood result");
      break;
    }
    const double sent = std::stod(m[1]);
    const double seconds = std::stod(m[3]);
    state.counters["asked_per_s"] = static_cast<double>(rate);
    state.counters["sent_per_s"] = sent / seconds;
    state.counters["sent_vs_asked"] = sent / seconds / static_cast<double>(rate);
    state.counters["received_share"] = static_cast<double>(received.load()) / sent;
    state.counters["failed"] = std::stod(m[2]);
  }
}

BENCHMARK(BM_Flood)
    ->Arg(50000)
    ->Arg(170000)
    ->Arg(400000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);

}  // namespace

BENCHMARK_MAIN();
