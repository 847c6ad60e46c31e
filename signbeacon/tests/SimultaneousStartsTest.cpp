// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Twenty SignBeacon processes of one user released at the same moment: one
// monitor is left, the others end by themselves without touching the library or
// the settings. The same again over the lock file of a monitor killed with
// SIGKILL, and a single start after such a kill runs.
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <vector>

#include "ProcessSandbox.h"

using signbeacon::processes::kDeadline;
using signbeacon::processes::readFile;
using signbeacon::processes::Sandbox;
using signbeacon::processes::stop;
using signbeacon::processes::writeFile;

namespace {

constexpr int kStarts = 20;
constexpr int kGenerousDeadline = 120000;  // twenty Qt programs starting at once on a small machine
const QString kInitialCall = QStringLiteral("PX_ServerTableInitial 4555 9");

// Twenty starts held at a gate and released together.
struct Crowd {
  std::vector<std::unique_ptr<QProcess>> processes;
  std::vector<qint64> pids;  // the shell becomes the program, so its id is the program's

  int ended() const {
    int n = 0;
    for (const auto& p : processes) n += p->state() == QProcess::NotRunning ? 1 : 0;
    return n;
  }
  QProcess* stillRunning() const {
    for (const auto& p : processes)
      if (p->state() != QProcess::NotRunning) return p.get();
    return nullptr;
  }
};

}  // namespace

class SimultaneousStartsTest : public QObject {
  Q_OBJECT

  // Releases twenty starts at once and checks that exactly one monitor is left; returns it.
  QProcess* releaseTwenty(Sandbox& box, Crowd& crowd, const QString& gate, const QByteArray& stored) {
    for (int i = 0; i < kStarts; ++i) {
      crowd.processes.push_back(box.start(gate));
      if (crowd.processes.back()->state() != QProcess::Running) return nullptr;
      crowd.pids.push_back(crowd.processes.back()->processId());
    }
    if (!writeFile(gate, "go")) return nullptr;  // all twenty become SignBeacon within a few milliseconds

    [&] { QTRY_COMPARE_WITH_TIMEOUT(crowd.ended(), kStarts - 1, kGenerousDeadline); }();
    QProcess* survivor = crowd.stillRunning();
    if (QTest::currentTestFailed() || survivor == nullptr) return nullptr;
    const qint64 survivorPid = survivor->processId();
    // The one left is the monitor: it holds the lock, started the table with the stored values, and stays.
    [&] {
      QTRY_COMPARE_WITH_TIMEOUT(box.lockHolder(), survivorPid, kDeadline);
      QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(survivorPid).contains(kInitialCall), kDeadline);
      for (std::size_t i = 0; i < crowd.processes.size(); ++i) {
        if (crowd.processes[i].get() == survivor) continue;
        QCOMPARE(crowd.processes[i]->exitStatus(), QProcess::NormalExit);
        QCOMPARE(crowd.processes[i]->exitCode(), 0);
        QCOMPARE(box.callsOf(crowd.pids[i]), QStringList());  // never touched the library
      }
      QTest::qWait(1000);
      QCOMPARE(survivor->state(), QProcess::Running);
      QCOMPARE(crowd.ended(), kStarts - 1);
      QCOMPARE(readFile(box.settingsFile()), stored);
    }();
    return QTest::currentTestFailed() ? nullptr : survivor;
  }

  // SIGKILL: no chance to clean up, the lock file stays behind naming a dead process.
  static bool kill(Sandbox& box, QProcess& p) {
    p.kill();
    return p.waitForFinished(kDeadline) && QFile::exists(box.lockFile());
  }

 private slots:
  void twentyAtOnceLeaveOneAndAKilledOneIsReplaced() {
    Sandbox box(QStringLiteral(KT_RECORDING_LIBRARY_DIR));
    QVERIFY(box.ready());
    const QByteArray stored("[General]\nUDPPort=4555\nLifeCycle=9\n");
    QVERIFY(writeFile(box.settingsFile(), stored));

    // No lock file yet, then the lock file of a killed monitor.
    const char* const rounds[] = {"fresh", "over a killed monitor's lock"};
    for (int r = 0; r < 2; ++r) {
      Crowd crowd;
      QProcess* survivor = releaseTwenty(box, crowd, box.root() + QStringLiteral("/go%1").arg(r), stored);
      QVERIFY2(survivor != nullptr, rounds[r]);
      QVERIFY2(kill(box, *survivor), rounds[r]);
    }

    auto next = box.start();
    const qint64 nextPid = next->processId();
    QTRY_COMPARE_WITH_TIMEOUT(box.lockHolder(), nextPid, kDeadline);
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(nextPid).contains(kInitialCall), kDeadline);
    QTest::qWait(1000);
    QCOMPARE(next->state(), QProcess::Running);
    stop(*next);
  }
};

QTEST_GUILESS_MAIN(SimultaneousStartsTest)
#include "SimultaneousStartsTest.moc"
