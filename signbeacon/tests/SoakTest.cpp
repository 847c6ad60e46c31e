// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A simulated hour of the monitor: 1800 refreshes (one every 2 s) of a table of
// 4096 controllers whose names, times, addresses and membership change at every
// refresh, with the list shown and painted at a different place each time.
// The live heap (mallinfo2) and the resident set stay flat from the first
// simulated minutes to the end of the hour.
#include <malloc.h>
#include <unistd.h>

#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/ProcessMemory.h"
#include "platform/testing/RecordingDialogs.h"
#include "signbeacon/MainDlg.h"
#include "signbeacon/PresenceModel.h"
#include "signbeacon/testing/FakeServerTable.h"

using namespace signbeacon;
using signbeacon::testing::FakeServerTable;
using signbeacon::testing::makeRecord;

namespace {

constexpr int kRecords = 4096;
constexpr int kPool = 3 * kRecords;             // controllers come and go out of this many
constexpr int kRefreshes = 3600 * 1000 / 2000;  // a simulated hour at one refresh every 2000 ms
constexpr int kWarmUp = 150;                    // five simulated minutes

using platform::testing::Memory;
using platform::testing::memoryNow;

// The table as it stands at refresh `round`: 4096 controllers out of the pool,
// starting further along each time, each with texts that differ from round to round.
void fillTable(std::vector<PresenceRecord>& records, int round) {
  records.clear();
  for (int i = 0; i < kRecords; ++i) {
    const int id = (round * 37 + i) % kPool;
    char name[17];
    std::snprintf(name, sizeof name, "Sign%05d-%05d", id % 100000, round % 100000);
    const int minuteOfDay = (round * 2 / 60 + i) % (24 * 60);
    records.push_back(makeRecord({0x02, 0x4B, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)},
                                 {10, 20, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)}, name,
                                 static_cast<uint8_t>(round % 5), {127, 0, static_cast<uint8_t>(round % 256), 1},
                                 static_cast<uint16_t>(40000 + (round + i) % 20000),
                                 static_cast<uint8_t>(minuteOfDay / 60), static_cast<uint8_t>(minuteOfDay % 60)));
  }
}

}  // namespace

class MonitorSoakTest : public QObject {
  Q_OBJECT
  QTemporaryDir runtime_;

 private slots:
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LC_ALL", "en_US.UTF-8");
  }

  void anHourOfRefreshingFourThousandChangingRecords() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeServerTable table;
    table.logFinds = false;  // the fake's own log would grow by 4097 calls a refresh
    platform::testing::FakeTray tray;
    tray.available = false;  // no notification area: the window stays up and is painted
    platform::testing::RecordingDialogs dialogs;
    platform::InstanceLock lock(QString::fromLatin1(kInstanceMarkerName), dir.path());
    int dialogsRun = 0;
    WindowContext context{table,
                          dialogs,
                          tray,
                          fileSettingsFactory(dir.filePath(QStringLiteral("config/Orvane/ServerTable.conf"))),
                          lock,
                          [&](QDialog&) {
                            ++dialogsRun;
                            return 0;
                          },
                          dir.path()};
    TFrmMain w(std::move(context));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.tableStarted());

    std::vector<Memory> samples;  // after the warm-up, then every ten simulated minutes
    for (int round = 1; round <= kRefreshes; ++round) {
      fillTable(table.records, round);
      w.TimerTableTimer();
      if (w.model().rowCount() != kRecords)
        QFAIL(qPrintable(QStringLiteral("round %1: %2 rows").arg(round).arg(w.model().rowCount())));
      // A different part of the list on screen each time, painted now.
      QScrollBar* bar = w.TbLEDList->verticalScrollBar();
      bar->setValue(static_cast<int>((static_cast<long long>(round) * 7919) % (bar->maximum() + 1)));
      w.TbLEDList->viewport()->repaint();
      if (round == kWarmUp || round % 300 == 0) samples.push_back(memoryNow());
    }

    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Items: 4096"));
    const PresenceRecord& first = w.model().record(0);
    QCOMPARE(first, table.records[0]);  // the last refresh's records are shown
    QCOMPARE(dialogsRun, 0);
    QCOMPARE(dialogs.boxes.size(), 0);

    const Memory start = samples.front(), end = samples.back();
    std::printf(
        "signbeacon soak: %d refreshes of %d records; live heap %.0f B after 5 min, %.0f B after 60 min "
        "(ratio %.4f); resident %.0f B, %.0f B (ratio %.4f)\n",
        kRefreshes, kRecords, start.heapBytes, end.heapBytes, end.heapBytes / start.heapBytes, start.rssBytes,
        end.rssBytes, end.rssBytes / start.rssBytes);
    QVERIFY2(end.heapBytes <= start.heapBytes * 1.10, "the live heap grew by more than 10 % over the hour");
    QVERIFY2(end.rssBytes <= start.rssBytes * 1.10, "the resident set grew by more than 10 % over the hour");
  }
};

QTEST_MAIN(MonitorSoakTest)
#include "SoakTest.moc"
