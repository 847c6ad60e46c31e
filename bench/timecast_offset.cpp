// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Clock offset of a card right after a UDP set from Timecast: the in-process
// window over the real controller library, with a loopback adapter source
// (127.0.0.1/255.0.0.0, broadcast 127.255.255.255), sets the clock of a
// simulated card 100 times; the card reports each offset. Figure "p99_ms" is
// the 99th percentile of |offset| (goal <= 2 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <vector>

#include "bench_support.h"
#include "cardsim/testing/CardsimProcess.h"
#include "libaccess/Binder.h"
#include "platform/Dialogs.h"
#include "platform/Tray.h"
#include "platform/testing/FakeSession.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/RecordingDialogs.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"
#include "timecast/MainForm.h"
#include "timecast/TickSource.h"
#include "timecast/core/ControllerNames.h"
#include "timecast/testing/ManualTickSource.h"

namespace {

constexpr int kSets = 100;

platform::AdapterListResult loopbackList() {
  platform::Adapter lo;
  lo.name = "lo";
  lo.type = platform::kAdapterTypeEthernet;
  lo.addresses.push_back({"127.0.0.1", "255.0.0.0"});
  return {true, {lo}};
}

void BM_UdpSetClockOffset(benchmark::State& state) {
  for (auto _ : state) {
    testsupport::Sandbox box;
    box.exportToEnvironment();
    const int port = testsupport::freeUdpPort();
    cardsim::testing::CardsimProcess sim(
        {"--ports", box.portsDir(), "--udp-clock", "127.255.255.255:" + std::to_string(port)});
    if (!sim.start()) {
      state.SkipWithError(sim.diagnostics().c_str());
      return;
    }
    libaccess::LibraryBinder binder(timecast::controllerNames(), testsupport::executableFolder());
    platform::testing::RecordingDialogs dialogs;
    platform::testing::FakeTray tray;
    timecast::testing::ManualTickSource ticks;
    platform::testing::FakeSession session;
    timecast::TFormMain window({binder, dialogs, tray, loopbackList, ticks, session});
    window.FormShow();
    if (dialogs.exitRequests) {
      state.SkipWithError("libPanelcore.so did not bind");
      return;
    }
    window.findChild<QCheckBox*>("ckNet")->setChecked(true);
    window.findChild<QLineEdit*>("edUDPPort")->setText(QString::number(port));
    ticks.fire();  // the first tick arms

    const std::regex offset("offset_ms=(-?[0-9.]+)");
    std::vector<double> offsets;
    for (int i = 0; i < kSets; ++i) {
      const std::size_t before = sim.lineCount();
      window.cbPeriodChange();
      ticks.fire();  // an expiry: one UDP set
      const auto line = sim.waitForLine("offset_ms=", std::chrono::milliseconds(10000), before);
      std::smatch m;
      if (!line || !std::regex_search(*line, m, offset)) {
        state.SkipWithError(("no offset reported: " + sim.diagnostics()).c_str());
        return;
      }
      offsets.push_back(std::abs(std::stod(m[1])));
    }
    std::sort(offsets.begin(), offsets.end());
    const auto at = [&](double q) {
      return offsets[std::min(offsets.size() - 1, static_cast<std::size_t>(std::ceil(q * offsets.size())) - 1)];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = offsets.back();
    state.counters["p99_over_goal"] = at(0.99) / 2.0;
  }
}
BENCHMARK(BM_UdpSetClockOffset)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(bench::minMaxStatistics);

}  // namespace
