// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A simulated day of Timecast: the 5-minute period, ticks fired by the test (a
// day of one-second ticks in well under a minute), the serial path on the
// recorded library, the network path over the loopback adapter only, and an
// empty port text, so the first expiry opens the conversion error box and
// nobody ever answers it. Every later expiry runs inside that box's modal loop
// (the box opens after the tick's handler has returned, so the timer goes on).
//
// Memory is read as the live heap (mallinfo2) and the resident set at the end
// of every simulated hour; it stays flat from the first to the last hour.
#include <malloc.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <vector>

#include "libaccess/testing/RecordingEntries.h"
#include "platform/Dialogs.h"
#include "platform/Tray.h"
#include "platform/testing/FakeSession.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/ProcessMemory.h"
#include "platform/testing/RecordingDialogs.h"
#include "timecast/MainForm.h"
#include "timecast/TickSource.h"
#include "timecast/testing/ManualTickSource.h"

using libaccess::testing::RecordingEntries;

namespace {

constexpr int kTicksPerHour = 3600;
constexpr int kHours = 24;
constexpr int kPeriodTicks = 300;  // "5分钟"

using platform::testing::Memory;
using platform::testing::memoryNow;

platform::AdapterListResult loopbackOnly() {
  platform::Adapter a;
  a.name = "lo";
  a.type = platform::kAdapterTypeEthernet;
  a.addresses.push_back({"127.0.0.1", "255.0.0.0"});
  return {true, {a}};
}

}  // namespace

class TestTimecastSoak : public QObject {
  Q_OBJECT

 private slots:
  void aDayWithTheErrorBoxLeftOpen() {
    RecordingEntries px;
    platform::testing::RecordingDialogs dialogs;
    platform::testing::FakeTray tray;
    timecast::testing::ManualTickSource ticks;
    platform::testing::FakeSession session;
    int adapterReads = 0;
    timecast::TFormMain window({px, dialogs, tray,
                                [&] {
                                  ++adapterReads;
                                  return loopbackOnly();
                                },
                                ticks, session});
    window.findChild<QCheckBox*>("ckSerial")->setChecked(true);
    window.findChild<QCheckBox*>("ckNet")->setChecked(true);
    window.findChild<QComboBox*>("cbPeriod")->setCurrentIndex(0);
    window.findChild<QLineEdit*>("edUDPPort")->clear();

    // Syncs are counted as they happen and the recorded calls let go, so the
    // recording itself does not grow through the day.
    int syncs = 0, closes = 0, networkOpens = 0;
    px.onCall = [&](const libaccess::testing::Call& call) {
      if (call.op == "PX_ComInitial") ++syncs;
      if (call.op == "PX_Close") ++closes;
      if (call.op == "PX_NetInitial") ++networkOpens;
    };

    int open = 0, mostOpen = 0, ticksFired = 0;
    std::vector<Memory> hourly;
    // Counted before it is fired: the box opens after the expiry that queued it,
    // and the ticks after it are delivered by the box's loop.
    bool dropped = false;  // a tick the timer would not have delivered
    auto tickUntil = [&](int total) {
      while (ticksFired < total && !dropped) {
        ++ticksFired;
        if (!ticks.fire()) dropped = true;
        QCoreApplication::sendPostedEvents();  // what the event loop runs between two ticks
        if (static_cast<int>(hourly.size()) < ticksFired / kTicksPerHour) {
          px.clearCalls();
          hourly.push_back(memoryNow());
        }
      }
    };
    dialogs.whileOpen = [&](const platform::testing::RecordingDialogs::Box&) {
      mostOpen = std::max(mostOpen, ++open);
      if (open == 1) {
        QVERIFY(window.errorBoxOpen());
        tickUntil(kHours * kTicksPerHour);  // the rest of the day, inside the open box
      }
      --open;
    };

    window.FormShow();
    ticks.fire();  // the first tick arms the schedule; the day starts with the next one
    tickUntil(kHours * kTicksPerHour);

    QVERIFY2(!dropped, "a tick fell due while the tick that opened the box was still running");
    QCOMPARE(ticksFired, kHours * kTicksPerHour);
    QCOMPARE(syncs, (kHours * kTicksPerHour + kPeriodTicks - 1) / kPeriodTicks);  // 288
    QCOMPARE(closes, syncs);
    QCOMPARE(networkOpens, 0);
    QCOMPARE(mostOpen, 1);
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY(dialogs.boxes[0].exception);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("'' is not a valid integer value"));
    QCOMPARE(adapterReads, 1);  // the network path is skipped while its box is open
    QCOMPARE(static_cast<int>(hourly.size()), kHours);

    const Memory first = hourly.front(), last = hourly.back();
    std::printf(
        "timecast soak: %d syncs; live heap %.0f B after hour 1, %.0f B after hour 24 (ratio %.4f); "
        "resident %.0f B, %.0f B (ratio %.4f)\n",
        syncs, first.heapBytes, last.heapBytes, last.heapBytes / first.heapBytes, first.rssBytes, last.rssBytes,
        last.rssBytes / first.rssBytes);
    QVERIFY2(last.heapBytes <= first.heapBytes * 1.10 && last.heapBytes >= first.heapBytes * 0.90,
             "the live heap did not stay within 10 % from the first to the last hour");
    QVERIFY2(last.rssBytes <= first.rssBytes * 1.10, "the resident set grew by more than 10 %");
  }
};

QTEST_MAIN(TestTimecastSoak)
#include "SoakTest.moc"
