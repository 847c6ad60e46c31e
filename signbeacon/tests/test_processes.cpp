// SignBeacon started as a user would: a copy of the real program in a folder
// beside a controller library (or none), with its own runtime and settings
// folders.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/InstanceLock.h"

namespace {

constexpr int kDeadline = 30000;
const char kMarker[] = "___SIGN___BEACON___";

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A program folder and the user's folders for one test.
class Sandbox {
 public:
  // `libraryDir` empty: the program has no controller library beside it.
  explicit Sandbox(const QString& libraryDir) {
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("program"));
    root.mkpath(QStringLiteral("runtime"));
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("ports"));
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString bin = QCoreApplication::applicationDirPath();
    copyOk_ = QFile::copy(bin + QStringLiteral("/SignBeacon"), program());
    if (!libraryDir.isEmpty())
      copyOk_ = copyOk_ && QFile::copy(libraryDir + QStringLiteral("/libPanelcore.so"),
                                       dir_.filePath(QStringLiteral("program/libPanelcore.so")));
  }

  bool ready() const { return dir_.isValid() && copyOk_; }
  QString program() const { return dir_.filePath(QStringLiteral("program/SignBeacon")); }
  QString runtime() const { return dir_.filePath(QStringLiteral("runtime")); }
  QString settingsFile() const { return dir_.filePath(QStringLiteral("config/Orvane/ServerTable.conf")); }
  QString callLog() const { return dir_.filePath(QStringLiteral("calls.log")); }
  QString lockFile() const {
    return QDir(runtime()).filePath(platform::instanceLockFileName(QString::fromLatin1(kMarker)));
  }

  std::unique_ptr<QProcess> start() {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PANELCORE_PORTS"), dir_.filePath(QStringLiteral("ports")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SIGNBEACON_CALL_LOG"), callLog());
    p->setProcessEnvironment(env);
    // A folder without a library, so that nothing is found by accident.
    p->setWorkingDirectory(runtime());
    p->setProgram(program());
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
  QTemporaryDir dir_;
  bool copyOk_ = false;
};

void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.kill();
  p.waitForFinished(kDeadline);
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
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "test_processes.moc"
