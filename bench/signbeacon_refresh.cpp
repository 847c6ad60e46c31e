// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One refresh of the monitor's presence table: clear, walk, format, fill and
// repaint, through the real window (offscreen), over a fake server table.
//
//   bench_signbeacon --benchmark_counters_tabular=true
//
// Goals: a refresh of 4096 records including its repaint within 5 ms; a refresh
// of 10,000 records within 3 times the walk alone, the two timed pair by pair
// (refresh_vs_walk). BM_ItemWidgetBaseline shows
// what a list of item widgets with formatted cells costs, for scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "bench_support.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/RecordingDialogs.h"
#include "signbeacon/MainDlg.h"
#include "signbeacon/PresenceModel.h"
#include "signbeacon/testing/FakeServerTable.h"

using namespace signbeacon;

namespace {

std::vector<PresenceRecord> makeRecords(int n) {
  std::vector<PresenceRecord> records;
  for (int i = 1; i <= n; ++i) {
    const auto hi = static_cast<uint8_t>(i >> 8), lo = static_cast<uint8_t>(i & 0xFF);
    char name[17];
    std::snprintf(name, sizeof name, "Sign-%04d", i);
    records.push_back(testing::makeRecord(
        {0x02, 0x4B, 0x54, 0x00, hi, lo}, {10, 20, hi, lo}, name, static_cast<uint8_t>(i % 5), {198, 18, hi, lo},
        static_cast<uint16_t>(30000 + i), static_cast<uint8_t>(i % 24), static_cast<uint8_t>(i % 60)));
  }
  return records;
}

struct Monitor {
  QTemporaryDir dir;
  testing::FakeServerTable table;
  platform::testing::FakeTray tray;
  platform::testing::RecordingDialogs dialogs;
  platform::InstanceLock lock{QString::fromLatin1(kInstanceMarkerName), dir.path()};
  std::unique_ptr<TFrmMain> window;

  explicit Monitor(int records, bool shown = true) {
    table.records = makeRecords(records);
    table.logFinds = false;
    tray.available = false;  // stays on screen: every refresh is painted
    window = std::make_unique<TFrmMain>(WindowContext{table, dialogs, tray,
                                                      fileSettingsFactory(dir.filePath(QStringLiteral("s.conf"))), lock,
                                                      [](QDialog&) { return int(kResultCancel); }, dir.path()});
    if (shown) window->show();
    window->TimerTable->stop();
    window->TimerHide->stop();
    QCoreApplication::processEvents();
  }
  ~Monitor() { window.reset(); }
};

void BM_WindowRefreshWithRepaint(benchmark::State& state) {
  Monitor m(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    m.window->TimerTableTimer();
    m.window->TbLEDList->viewport()->repaint();
    m.window->StatusPanel0->repaint();
  }
  if (m.window->model().rowCount() != state.range(0)) state.SkipWithError("rows missing");
  state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_WindowRefreshWithRepaint)->Arg(4096)->Unit(benchmark::kMillisecond)->Apply(bench::minMaxStatistics);

// A refresh of the window against the walk alone (FindFirst, then FindNext
// until the end, into one buffer) over the same fake server table, the two
// alternating in every iteration; refresh_vs_walk is the median of the
// per-pair ratios (see bench_support.h). The hidden window is the monitor as
// it spends its life, in the tray with nothing painted; on screen, the
// refresh includes painting the rows of the one before it (the message pass
// at its start).
void refreshAgainstWalk(benchmark::State& state, bool shown) {
  Monitor m(static_cast<int>(state.range(0)), shown);
  ServerTableAccess& seam = m.table;
  uint8_t buffer[libaccess::kServerTableRecordSize];
  const auto walk = [&] {
    int n = 0;
    if (seam.findFirst(buffer, 0)) {
      do ++n;
      while (seam.findNext(buffer, 0));
    }
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(n);
  };
  const auto refresh = [&] { m.window->TimerTableTimer(); };
  bench::PairedRatio ratio;
  for (auto _ : state) ratio.pair(refresh, walk);
  if (m.window->model().rowCount() != state.range(0)) state.SkipWithError("rows missing");
  ratio.report(state, "refresh_vs_walk");
  state.counters["goal_refresh_vs_walk"] = 3;
  state.counters["records"] = static_cast<double>(state.range(0));
}

void BM_HiddenRefreshVsWalk(benchmark::State& state) { refreshAgainstWalk(state, false); }
BENCHMARK(BM_HiddenRefreshVsWalk)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(bench::minMaxStatistics);

void BM_ShownRefreshVsWalk(benchmark::State& state) { refreshAgainstWalk(state, true); }
BENCHMARK(BM_ShownRefreshVsWalk)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(bench::minMaxStatistics);

// For scale: an item-widget list filled with every cell formatted by asprintf.
void BM_ItemWidgetBaseline(benchmark::State& state) {
  const std::vector<PresenceRecord> records = makeRecords(static_cast<int>(state.range(0)));
  QTreeWidget tree;
  tree.setColumnCount(kColumnCount);
  tree.resize(700, 170);
  tree.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    tree.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(records.size()));
    for (const PresenceRecord& r : records) {
      auto* item = new QTreeWidgetItem;
      item->setText(0, QString::fromLatin1(
                           reinterpret_cast<const char*>(r.data() + libaccess::tablerecord::kName),
                           qstrnlen(reinterpret_cast<const char*>(r.data() + libaccess::tablerecord::kName), 16)));
      item->setText(1, QString::asprintf("%d.%d.%d.%d:%d", r[27], r[28], r[29], r[30], r[31] * 256 + r[32]));
      item->setText(2, QString::asprintf("%d.%d.%d.%d", r[6], r[7], r[8], r[9]));
      item->setText(3, QString::asprintf("%2X-%2X-%2X-%2X-%2X-%2X", r[0], r[1], r[2], r[3], r[4], r[5])
                           .replace(QLatin1Char(' '), QLatin1Char('0')));
      item->setText(4, typeName(r[26]));
      item->setText(5, QString::asprintf("%2d:%2d", r[33], r[34]).replace(QLatin1Char(' '), QLatin1Char('0')));
      items.append(item);
    }
    tree.addTopLevelItems(items);
    tree.viewport()->repaint();
  }
}
BENCHMARK(BM_ItemWidgetBaseline)->Arg(4096)->Unit(benchmark::kMillisecond)->Apply(bench::minMaxStatistics);

}  // namespace
