// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Setcard program started as a user would, on a private X server: without
// the controller library beside it, one error box and the program ends once it
// is answered; with the library, its window opens.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <string>

#include "platform/testing/TestFolders.h"
#include "platform/testing/XServer.h"
#include "testsupport/Environment.h"
#include "testsupport/Prerequisites.h"

namespace {

QString binDir() { return platform::testing::executableFolder(); }

using platform::testing::qtPath;
using platform::testing::XServer;

// The user's folders (testsupport::Sandbox) and a folder app/ with a copy of
// the program, with the library beside it or not.
struct Sandbox {
  testsupport::Sandbox folders;
  QString program = qtPath(folders.folder().make("app")) + "/Setcard";
  QProcessEnvironment env = platform::testing::sandboxEnvironment(folders);
  explicit Sandbox(const QString& display, bool withLibrary) {
    QFile::copy(binDir() + "/Setcard", program);
    if (withLibrary) QFile::copy(binDir() + "/libPanelcore.so", qtPath(folders.folder().file("app/libPanelcore.so")));
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("LD_LIBRARY_PATH");
  }
  // Runs xdotool on the sandbox's display; its standard output.
  QString xdotool(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStandardPaths::findExecutable("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // Every window's id and title, for failure messages.
  QString allWindows() const {
    QStringList out;
    for (const QString& id : xdotool({"search", "--name", "."}).split('\n', Qt::SkipEmptyParts))
      out << id + " " + xdotool({"getwindowname", id});
    return out.join("; ");
  }
  // Window ids whose title is exactly `title`, waiting for at least one.
  QStringList waitForWindows(const QString& title, int ms = 30000) const {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      const QString out = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
      if (!out.isEmpty()) return out.split('\n', Qt::SkipEmptyParts);
      QThread::msleep(100);
    }
    return {};
  }
};

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(QFile::exists(binDir() + "/Setcard")); }

  void withoutLibraryShowsOneBoxAndEndsWhenAnswered() {
    XServer x;
    QVERIFY(x.start());
    Sandbox box(x.display(), false);
    QProcess setcard;
    setcard.setProcessEnvironment(box.env);
    // The current folder holds a library; it is not where the program looks.
    setcard.setWorkingDirectory(binDir());
    setcard.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    setcard.start(box.program, {});
    QVERIFY(setcard.waitForStarted(10000));
    const QStringList boxes = box.waitForWindows("错误");
    QVERIFY2(boxes.size() == 1, qPrintable(box.allWindows()));
    // Give a second box, if there were one, time to appear.
    QThread::msleep(500);
    QCOMPARE(box.waitForWindows("错误", 1000).size(), 1);
    QVERIFY(setcard.state() == QProcess::Running);
    // Answer the box as the operator would. On a loaded machine the first key
    // can arrive before the box has the keyboard; press again until it ends.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && setcard.state() == QProcess::Running) {
      box.xdotool({"windowfocus", "--sync", boxes[0]});
      box.xdotool({"key", "Return"});
      setcard.waitForFinished(2000);
      if (setcard.state() == QProcess::Running) {
        // Still the first box, never a second one after it.
        for (const QString& id : box.waitForWindows("错误", 200)) QCOMPARE(id, boxes[0]);
      }
    }
    QVERIFY2(setcard.state() == QProcess::NotRunning,
             qPrintable("Setcard did not end after the box was answered; windows: " + box.allWindows()));
    QCOMPARE(setcard.exitStatus(), QProcess::NormalExit);
    QCOMPARE(setcard.exitCode(), 0);
  }

  void withLibraryOpensItsWindow() {
    XServer x;
    QVERIFY(x.start());
    Sandbox box(x.display(), true);
    QProcess setcard;
    setcard.setProcessEnvironment(box.env);
    setcard.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    setcard.start(box.program, {});
    QVERIFY(setcard.waitForStarted(10000));
    QCOMPARE(box.waitForWindows("KT5200设置").size(), 1);
    QVERIFY(box.waitForWindows("错误", 500).isEmpty());
    QVERIFY(setcard.state() == QProcess::Running);
    setcard.terminate();
    QVERIFY(setcard.waitForFinished(10000));
  }
};

// Every case runs the program on a private display: without Xvfb or xdotool
// the whole program is skipped (CTest: SKIP_RETURN_CODE), with the reason.
int main(int argc, char** argv) {
  const std::string missing = testsupport::missingPrograms({"Xvfb", "xdotool"});
  if (!missing.empty()) {
    std::printf("SKIP   : not installed: %s (Debian packages xvfb, xdotool)\n", missing.c_str());
    return testsupport::kSkipExitCode;
  }
  QCoreApplication app(argc, argv);
  ProgramTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "ProgramTest.moc"
