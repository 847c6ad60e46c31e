// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The per-user single-instance lock.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "platform/InstanceLock.h"

using platform::InstanceLock;
using Outcome = platform::InstanceLock::Outcome;

Q_DECLARE_METATYPE(platform::InstanceLock::Outcome)

namespace {

const QString kName = QStringLiteral("___SIGN___BEACON___");

// The user part of the file name: the user id, on Windows the user name.
QString userPart() {
#ifdef _WIN32
  return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#else
  return QString::number(::getuid());
#endif
}

// The id of a process that has ended: this test program listing its cases.
qint64 endedProcessId() {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
  p.waitForStarted();
  const qint64 pid = p.processId();
  p.waitForFinished();
  return pid;
}

}  // namespace

class InstanceLockTest : public QObject {
  Q_OBJECT
 private slots:
  void fileIsNamedAfterTheMarkerAndTheUser() {
    QCOMPARE(platform::instanceLockFileName(kName), kName + QStringLiteral("-") + userPart() + QStringLiteral(".lock"));
    QTemporaryDir dir;
    InstanceLock lock(kName, dir.path());
    QCOMPARE(lock.filePath(), QDir(dir.path()).filePath(platform::instanceLockFileName(kName)));
  }

  void acquireDependsOnWhatIsThere_data() {
    QTest::addColumn<QString>("before");  // "nothing", "live holder", "ended holder", "no folder"
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("nothing there") << "nothing" << Outcome::Acquired;
    QTest::newRow("a live holder keeps it") << "live holder" << Outcome::HeldElsewhere;
    QTest::newRow("a lock left by an ended process is taken over") << "ended holder" << Outcome::Acquired;
    QTest::newRow("a missing folder makes it unavailable") << "no folder" << Outcome::Unavailable;
  }
  void acquireDependsOnWhatIsThere() {
    QFETCH(QString, before);
    QFETCH(Outcome, outcome);
    QTemporaryDir dir;
    const QString folder = before == QLatin1String("no folder") ? dir.filePath(QStringLiteral("gone")) : dir.path();
    InstanceLock holder(kName, folder);
    if (before == QLatin1String("live holder")) QVERIFY(holder.tryAcquire());
    if (before == QLatin1String("ended holder")) {
      QFile f(holder.filePath());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QStringLiteral("%1\n%2\n%3\n")
                  .arg(endedProcessId())
                  .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                  .toUtf8());
    }
    InstanceLock lock(kName, folder);
    QCOMPARE(lock.acquire(), outcome);
    QCOMPARE(lock.isHeld(), outcome == Outcome::Acquired);
    if (outcome == Outcome::Acquired) QVERIFY(QFileInfo::exists(lock.filePath()));
  }

  void releaseLetsTheNextOneTakeIt() {
    QTemporaryDir dir;
    InstanceLock first(kName, dir.path());
    InstanceLock second(kName, dir.path());
    QVERIFY(first.tryAcquire());
    QVERIFY(first.tryAcquire());  // again: still held, still ours
    QCOMPARE(second.acquire(), Outcome::HeldElsewhere);
    first.release();
    QVERIFY(!first.isHeld());
    QVERIFY(!QFileInfo::exists(first.filePath()));
    QVERIFY(second.tryAcquire());
    first.release();  // harmless when not held
    QVERIFY(second.isHeld());
  }

  void aKilledHolderLeavesNothingBehind() {
    // A second process holds the lock until it is killed.
    QTemporaryDir dir;
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), dir.path()});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    InstanceLock lock(kName, dir.path());
    QCOMPARE(lock.acquire(), Outcome::HeldElsewhere);
    holder.kill();
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(lock.acquire(), Outcome::Acquired);
  }

  void destructionReleases() {
    QTemporaryDir dir;
    {
      InstanceLock gone(kName, dir.path());
      QVERIFY(gone.tryAcquire());
    }
    InstanceLock next(kName, dir.path());
    QVERIFY(next.tryAcquire());
  }
};

// `--hold-lock FOLDER`: take the lock in FOLDER, say "held" and wait to be killed.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
    InstanceLock lock(kName, QString::fromLocal8Bit(argv[2]));
    if (!lock.tryAcquire()) return 3;
    std::printf("held\n");
    std::fflush(stdout);
    QThread::sleep(120);
    return 0;
  }
  InstanceLockTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "InstanceLockTest.moc"
