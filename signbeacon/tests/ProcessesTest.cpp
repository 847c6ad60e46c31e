// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// SignBeacon started as a user would: a copy of the real program in a folder
// beside a controller library (or none), with its own runtime and settings
// folders.
#include <sys/stat.h>

#include <QtTest>

#include "ProcessSandbox.h"
#include "platform/testing/XServer.h"

using signbeacon::processes::kDeadline;
using signbeacon::processes::readFile;
using signbeacon::processes::Sandbox;
using signbeacon::processes::stop;
using signbeacon::processes::writeFile;

namespace {

// Ids of the visible windows titled exactly `title` on `display`.
QStringList visibleWindows(const QString& display, const QString& title) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(env);
  p.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
           QLatin1Char('^') + title + QLatin1Char('$')});
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class ProcessTest : public QObject {
  Q_OBJECT
 private slots:
  void loadTimeBindingOfTheFourNames_data() {
    QTest::addColumn<QString>("library");  // folder of libPanelcore.so; empty: none
    QTest::addColumn<QString>("refusal");  // the loader's message; empty: the program starts
    const QString fixtures = QStringLiteral(KT_FIXTURE_DIR);
    QTest::newRow("only the four server-table names: starts")
        << fixtures + QStringLiteral("/server-table-only") << QString();
    QTest::newRow("every name: starts") << fixtures + QStringLiteral("/all") << QString();
    QTest::newRow("FindNext missing: refused at start") << fixtures + QStringLiteral("/no-servertablefindnext")
                                                        << QStringLiteral("undefined symbol: PX_ServerTableFindNext");
    QTest::newRow("names differing in case: refused at start")
        << fixtures + QStringLiteral("/lower-case") << QStringLiteral("undefined symbol: PX_ServerTable");
    QTest::newRow("no library: refused at start")
        << QString() << QStringLiteral("libPanelcore.so: cannot open shared object file");
  }
  void loadTimeBindingOfTheFourNames() {
    QFETCH(QString, library);
    QFETCH(QString, refusal);
    if (!library.isEmpty() && !QFileInfo::exists(library + QStringLiteral("/libPanelcore.so")))
      QFAIL(qPrintable(QStringLiteral("fixture library missing: ") + library));
    Sandbox box(library);
    QVERIFY(box.ready());
    auto p = box.start();
    if (refusal.isEmpty()) {
      // Its own code ran: it took the single-instance lock, and it keeps running.
      QTRY_VERIFY_WITH_TIMEOUT(box.lockHolder() == p->processId(), kDeadline);
      QCOMPARE(p->state(), QProcess::Running);
      stop(*p);
    } else {
      QVERIFY(p->waitForFinished(kDeadline));
      const QString err = QString::fromLocal8Bit(p->readAllStandardError());
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QVERIFY2(p->exitCode() != 0, qPrintable(err));
      QVERIFY2(err.contains(refusal), qPrintable(err));
      QVERIFY(!QFileInfo::exists(box.lockFile()));
    }
  }

  void secondStartEndsByItselfAndAKilledFirstFreesTheMarker() {
    Sandbox box(QStringLiteral(KT_RECORDING_LIBRARY_DIR));
    QVERIFY(box.ready());
    const QByteArray stored("[General]\nUDPPort=4321\nLifeCycle=7\n");
    QVERIFY(writeFile(box.settingsFile(), stored));

    auto first = box.start();
    const qint64 firstPid = first->processId();
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(firstPid).contains(QStringLiteral("PX_ServerTableInitial 4321 7")), kDeadline);

    auto second = box.start();
    const qint64 secondPid = second->processId();
    QVERIFY(second->waitForFinished(kDeadline));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(box.callsOf(secondPid), QStringList());  // never touched the library
    QCOMPARE(readFile(box.settingsFile()), stored);   // nor the settings
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(box.lockHolder(), firstPid);

    // A killed first instance leaves no marker behind that counts.
    first->kill();
    QVERIFY(first->waitForFinished(kDeadline));
    auto third = box.start();
    const qint64 thirdPid = third->processId();
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(thirdPid).contains(QStringLiteral("PX_ServerTableInitial 4321 7")), kDeadline);
    QTRY_COMPARE_WITH_TIMEOUT(box.lockHolder(), thirdPid, kDeadline);
    QCOMPARE(third->state(), QProcess::Running);
    QCOMPARE(readFile(box.settingsFile()), stored);  // a killed run saves nothing
    stop(*third);
  }

  void firstStartCreatesTheSettings() {
    Sandbox box(QStringLiteral(KT_RECORDING_LIBRARY_DIR));
    QVERIFY(box.ready());
    QVERIFY(!QFileInfo::exists(box.settingsFile()));
    auto p = box.start();
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(p->processId()).contains(QStringLiteral("PX_ServerTableInitial 30000 35")),
                             kDeadline);
    // There as soon as the first instance has started, before any exit.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(box.settingsFile()).isFile(), kDeadline);
    QCOMPARE(p->state(), QProcess::Running);
    stop(*p);
  }

  void hugeSettingsFileIsSetAsideAtStart() {
    Sandbox box(QStringLiteral(KT_RECORDING_LIBRARY_DIR));
    QVERIFY(box.ready());
    // 100 MB whose first lines hold values.
    QByteArray huge("[General]\nUDPPort=4321\nLifeCycle=7\n");
    huge += QByteArray(100 * 1024 * 1024 - huge.size(), '\n');
    QVERIFY(writeFile(box.settingsFile(), huge));
    auto p = box.start();
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(p->processId()).contains(QStringLiteral("PX_ServerTableInitial 30000 35")),
                             kDeadline);
    const QDir folder = QFileInfo(box.settingsFile()).dir();
    const QStringList aside = folder.entryList({QStringLiteral("ServerTable.conf.too-large-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(folder.filePath(aside[0])).size(), qint64(huge.size()));
    QCOMPARE(readFile(folder.filePath(aside[0])).left(40), huge.left(40));
    QCOMPARE(QFileInfo(box.settingsFile()).size(), qint64(0));
    QCOMPARE(p->state(), QProcess::Running);
    stop(*p);
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("set aside as")) && err.contains(aside[0]), qPrintable(err));
  }

  void fifoAtTheSettingsFileDoesNotHoldUpTheStart() {
    // Opened for reading, a FIFO waits for a writer: the program would hang
    // holding the single-instance lock, and every later start would give way to it.
    Sandbox box(QStringLiteral(KT_RECORDING_LIBRARY_DIR));
    QVERIFY(box.ready());
    QVERIFY(QDir().mkpath(QFileInfo(box.settingsFile()).absolutePath()));
    QCOMPARE(::mkfifo(QFile::encodeName(box.settingsFile()).constData(), 0600), 0);
    auto p = box.start();
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(p->processId()).contains(QStringLiteral("PX_ServerTableInitial 30000 35")),
                             kDeadline);
    QCOMPARE(p->state(), QProcess::Running);
    stop(*p);
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(box.settingsFile()).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    QVERIFY2(err.contains(box.settingsFile()) && err.contains(QStringLiteral("is a FIFO")), qPrintable(err));
  }

  void followsANotificationAreaThatComesAndGoes() {
    for (const char* tool : {"Xvfb", "xdotool", "trayer"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        QSKIP("Xvfb, xdotool and trayer are needed (Debian packages xvfb, xdotool, trayer)");
    platform::testing::XServer x;
    QVERIFY(x.start());
    Sandbox box(QStringLiteral(KT_RECORDING_LIBRARY_DIR));
    QVERIFY(box.ready());
    auto p = box.start(QString(), x.display());
    QTRY_VERIFY_WITH_TIMEOUT(box.callsOf(p->processId()).contains(QStringLiteral("PX_ServerTableInitial 30000 35")),
                             kDeadline);
    // No notification area yet: the window stays on show as an ordinary one.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(x.display(), QStringLiteral("SignBeacon")).size(), 1, kDeadline);
    QTest::qWait(1500);
    QCOMPARE(visibleWindows(x.display(), QStringLiteral("SignBeacon")).size(), 1);

    // A panel with a notification area starts: the program goes into it.
    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    panel.setProcessEnvironment(env);
    panel.start(QStandardPaths::findExecutable(QStringLiteral("trayer")), {});
    QVERIFY(panel.waitForStarted(kDeadline));
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(x.display(), QStringLiteral("SignBeacon")).isEmpty(), kDeadline);
    QCOMPARE(p->state(), QProcess::Running);

    // The panel ends: the window is back, the program still running.
    panel.kill();
    QVERIFY(panel.waitForFinished(kDeadline));
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(x.display(), QStringLiteral("SignBeacon")).size(), 1, kDeadline);
    QCOMPARE(p->state(), QProcess::Running);
    stop(*p);
  }
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "ProcessesTest.moc"
