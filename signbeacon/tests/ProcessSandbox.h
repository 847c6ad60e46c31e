// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Helpers for tests that start SignBeacon as a user would: a copy of the real
// program in a folder beside a controller library (or none), with its own
// runtime and settings folders.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <memory>

#include "platform/InstanceLock.h"
#include "platform/testing/TestFolders.h"
#include "signbeacon/testing/TestFiles.h"
#include "testsupport/Environment.h"

namespace signbeacon::processes {

constexpr int kDeadline = 30000;
constexpr char kMarker[] = "___SIGN___BEACON___";

using signbeacon::testing::readFile;
using signbeacon::testing::writeFile;

// A program folder and the user's folders (testsupport::Sandbox) for one test.
class Sandbox {
 public:
  // `libraryDir` empty: the program has no controller library beside it.
  explicit Sandbox(const QString& libraryDir) {
    const QString folder = platform::testing::qtPath(folders_.folder().make("program"));
    const QString bin = platform::testing::executableFolder();
    copyOk_ = QFile::copy(bin + QStringLiteral("/SignBeacon"), program());
    if (!libraryDir.isEmpty())
      copyOk_ = copyOk_ && QFile::copy(libraryDir + QStringLiteral("/libPanelcore.so"),
                                       folder + QStringLiteral("/libPanelcore.so"));
  }

  bool ready() const { return copyOk_; }
  QString root() const { return platform::testing::qtPath(folders_.root()); }
  QString program() const { return root() + QStringLiteral("/program/SignBeacon"); }
  QString runtime() const { return platform::testing::qtPath(folders_.runtimeDir()); }
  QString settingsFile() const {
    return platform::testing::qtPath(folders_.configDir()) + QStringLiteral("/Orvane/ServerTable.conf");
  }
  QString callLog() const { return root() + QStringLiteral("/calls.log"); }
  QString lockFile() const {
    return QDir(runtime()).filePath(platform::instanceLockFileName(QString::fromLatin1(kMarker)));
  }

  // Starts the program. With a `gate` path, a shell waits until that file exists and
  // then becomes the program (same process id), so that many starts can be released
  // at one moment. With a `display`, it runs on that X display instead of offscreen.
  std::unique_ptr<QProcess> start(const QString& gate = QString(), const QString& display = QString()) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = platform::testing::sandboxEnvironment(folders_);
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("SIGNBEACON_CALL_LOG"), callLog());
    p->setProcessEnvironment(env);
    // A folder without a library, so that nothing is found by accident.
    p->setWorkingDirectory(runtime());
    if (gate.isEmpty()) {
      p->setProgram(program());
    } else {
      p->setProgram(QStringLiteral("/bin/sh"));
      p->setArguments({QStringLiteral("-c"), QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.005; done; exec \"$2\""),
                       QStringLiteral("gate"), gate, program()});
    }
    p->start();
    p->waitForStarted(kDeadline);
    return p;
  }

  // Lines "<operation> <arguments>" that the process with `pid` logged.
  QStringList callsOf(qint64 pid) const {
    QStringList calls;
    const QString prefix = QString::number(pid) + QLatin1Char(' ');
    for (const QByteArray& line : readFile(callLog()).split('\n'))
      if (line.startsWith(prefix.toLatin1())) calls << QString::fromLatin1(line.mid(prefix.size()));
    return calls;
  }

  // The process id written into the lock file, or 0.
  qint64 lockHolder() const { return readFile(lockFile()).split('\n').value(0).toLongLong(); }

 private:
  testsupport::Sandbox folders_;
  bool copyOk_ = false;
};

inline void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.kill();
  p.waitForFinished(kDeadline);
}

}  // namespace signbeacon::processes
