// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Serial framing efficiency: the bytes on the line in both directions for one
// 1164-byte picture (the largest a test page sends), divided by the picture's
// size, and the number of request/answer round trips it takes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "bench_support.h"
#include "panelcore/Panelcore.h"
#include "panelcore/tests/TestSupport.h"
#include "testsupport/Environment.h"

namespace {

using panelcore::testing::PtyPeer;
using testsupport::ExportedSandbox;

void BM_PictureFraming(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  ExportedSandbox sandbox;
  PtyPeer card(sandbox.portsDir(), 1);
  std::atomic<std::size_t> answerBytes{0};
  card.setResponder([&](const panelcore::wire::Frame& f) {
    auto a = PtyPeer::answer(f);
    answerBytes += a.size();
    return std::vector<std::vector<uint8_t>>{a};
  });
  if (PX_ComInitial(8, 1, 115200, 1, 0, 0) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> picture(length, 0x5A);
  std::size_t pictures = 0;
  for (auto _ : state) {
    if (PX_SendPicture(8, 4, picture.data(), static_cast<int32_t>(length)) == 0) {
      state.SkipWithError("picture refused");
      break;
    }
    ++pictures;
  }
  PX_Close(8);
  const double wire = static_cast<double>(card.receivedBytes() + answerBytes);
  state.counters["wire_per_payload"] = wire / static_cast<double>(pictures * length);
  state.counters["goal_wire_per_payload"] = 1.02;
  state.counters["round_trips"] = static_cast<double>(card.received().size()) / static_cast<double>(pictures);
}

}  // namespace

BENCHMARK(BM_PictureFraming)->Arg(1164)->Arg(65535)->Unit(benchmark::kMicrosecond)->Apply(bench::minMaxStatistics);
