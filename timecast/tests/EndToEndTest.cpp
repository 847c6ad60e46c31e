// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Timecast against the real controller library and the card simulator: the
// serial path to a card on a pseudo-terminal, the network path on loopback
// in-process, and the real program inside network namespaces made here.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <regex>

#include "cardsim/testing/CardsimProcess.h"
#include "libaccess/Binder.h"
#include "platform/Dialogs.h"
#include "platform/Tray.h"
#include "platform/testing/FakeSession.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/RecordingDialogs.h"
#include "testsupport/Environment.h"
#include "testsupport/NetNamespace.h"
#include "testsupport/UdpPort.h"
#include "timecast/MainForm.h"
#include "timecast/TickSource.h"
#include "timecast/core/ControllerNames.h"

using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;
using timecast::TFormMain;

namespace {

constexpr std::chrono::milliseconds kGenerous{20000};

platform::AdapterListResult loopbackList() {
  platform::Adapter lo;
  lo.name = "lo";
  lo.type = platform::kAdapterTypeEthernet;  // given as Ethernet so that the walk takes it
  lo.addresses.push_back({"127.0.0.1", "255.0.0.0"});
  return {true, {lo}};
}

// The offset a card reported, from a line such as "... offset_ms=-0.556 from=...".
double offsetOf(const std::string& line) {
  std::smatch m;
  const std::regex pattern("offset_ms=(-?[0-9.]+)");
  if (!std::regex_search(line, m, pattern)) return 1e9;
  return std::stod(m[1]);
}

// Waits for a simulator line while this thread's event loop runs (the window's
// timer has to tick meanwhile).
std::optional<std::string> awaitLine(CardsimProcess& sim, const std::string& text, std::size_t from = 0) {
  QDeadlineTimer deadline(kGenerous.count());
  while (!deadline.hasExpired()) {
    if (auto line = sim.waitForLine(text, std::chrono::milliseconds(0), from)) return line;
    QTest::qWait(10);
  }
  return std::nullopt;
}

QString ipProgram() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (QFile::exists(QString::fromLatin1(path))) return QString::fromLatin1(path);
  return {};
}

// A window over the real library in this process, with the real precise timer.
struct InProcess {
  Sandbox box;
  libaccess::LibraryBinder binder{timecast::controllerNames(), testsupport::executableFolder()};
  platform::testing::RecordingDialogs dialogs;
  platform::testing::FakeTray tray;
  timecast::TimerTickSource ticks;
  platform::testing::FakeSession session;
  std::unique_ptr<TFormMain> window;

  InProcess() { box.exportToEnvironment(); }
  void open() {
    window = std::make_unique<TFormMain>(timecast::WindowContext{binder, dialogs, tray, loopbackList, ticks, session});
    window->show();
  }
  template <typename T>
  T* find(const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
};

// Runs a child under "ip netns exec" and ends it (with everything it started) when the object goes.
struct NamespacedProcess {
  QProcess process;
  ~NamespacedProcess() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

}  // namespace

class TestTimecastEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void serialPathSetsTheClockOfACardOnCom6() {
    InProcess rig;
    CardsimProcess sim({"--ports", rig.box.portsDir(), "--card", "COM6:address=0,baud=38400", "--no-pacing"});
    QVERIFY2(sim.start(), sim.diagnostics().c_str());
    rig.open();
    QCOMPARE(rig.dialogs.exitRequests, 0);  // the library bound
    rig.find<QCheckBox>("ckSerial")->setChecked(true);
    // The first sync comes at the second tick of the real timer.
    const std::optional<std::string> line = awaitLine(sim, "clock COM6");
    QVERIFY2(line.has_value(), sim.diagnostics().c_str());
    QVERIFY2(std::abs(offsetOf(*line)) < 1000.0, line->c_str());
    QVERIFY(rig.dialogs.boxes.isEmpty());
  }

  void serialPathKeepsSyncingWhileTheConversionErrorIsOpen() {
    // "Network" ticked with an empty port text (over the loopback adapter
    // only: the conversion fails before anything is sent): the first expiry
    // opens the conversion error box. Nobody answers it for a while; the real
    // timer's ticks go on through its modal loop.
    InProcess rig;
    rig.dialogs.stayOpen = true;
    CardsimProcess sim({"--ports", rig.box.portsDir(), "--card", "COM6:address=0,baud=38400", "--no-pacing"});
    QVERIFY2(sim.start(), sim.diagnostics().c_str());
    rig.open();
    QCOMPARE(rig.dialogs.exitRequests, 0);
    rig.find<QCheckBox>("ckSerial")->setChecked(true);
    rig.find<QCheckBox>("ckNet")->setChecked(true);
    rig.find<QLineEdit>("edUDPPort")->clear();
    QComboBox* period = rig.find<QComboBox>("cbPeriod");

    struct Seen {
      bool ran = false;
      int32_t countdownAtOpen = 0;
      int32_t countdownLater = 0;
      bool syncedWhileOpen = false;
      int boxesWhileOpen = 0;
    } seen;
    rig.dialogs.whileOpen = [&](const platform::testing::RecordingDialogs::Box&) {
      // Runs inside the box's own event loop, once it is open.
      QTimer::singleShot(0, [&] {
        seen.countdownAtOpen = rig.window->countdown();
        QDeadlineTimer deadline(kGenerous.count());
        while (rig.window->countdown() > seen.countdownAtOpen - 2 && !deadline.hasExpired()) QTest::qWait(10);
        seen.countdownLater = rig.window->countdown();
        // An expiry while the box is open: picking a period makes the next tick
        // one (standing in for the end of a period that nobody waits out here).
        const std::size_t before = sim.lineCount();
        emit period->activated(period->currentIndex());
        seen.syncedWhileOpen = awaitLine(sim, "clock COM6", before).has_value();
        seen.boxesWhileOpen = rig.dialogs.openNow();
        seen.ran = true;
        rig.dialogs.answer();
      });
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen.ran, 3 * kGenerous.count());
    QVERIFY2(seen.countdownLater <= seen.countdownAtOpen - 2, "the countdown stopped while the box was open");
    QVERIFY2(seen.syncedWhileOpen, sim.diagnostics().c_str());
    QCOMPARE(seen.boxesWhileOpen, 1);
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.dialogs.openNow(), 0);
    QCOMPARE(sim.countLines("clock COM6"), std::size_t{2});
  }

  void serialPathToAMissingCardIsSilentAndTheNetworkPathStillRuns() {
    InProcess rig;
    const int port = testsupport::freeUdpPort();
    // A card only on COM5: COM6 has nothing behind it.
    CardsimProcess sim({"--ports", rig.box.portsDir(), "--card", "COM5:address=0,baud=38400", "--udp-clock",
                        "127.255.255.255:" + std::to_string(port), "--no-pacing"});
    QVERIFY2(sim.start(), sim.diagnostics().c_str());
    rig.open();
    rig.find<QCheckBox>("ckSerial")->setChecked(true);
    rig.find<QCheckBox>("ckNet")->setChecked(true);
    rig.find<QLineEdit>("edUDPPort")->setText(QString::number(port));
    const std::optional<std::string> line = awaitLine(sim, "offset_ms=");
    QVERIFY2(line.has_value(), sim.diagnostics().c_str());
    QVERIFY2(line->find("udpclock") != std::string::npos, line->c_str());
    QCOMPARE(sim.countLines("clock COM5"), std::size_t{0});
    QVERIFY(rig.dialogs.boxes.isEmpty());
  }

  void networkPathOnLoopbackSetsTheClockOfTheListeningCard() {
    InProcess rig;
    const int port = testsupport::freeUdpPort();
    // 127.0.0.1/255.0.0.0 gives 127.255.255.255, which a socket on 127.255.255.255 receives.
    CardsimProcess sim({"--ports", rig.box.portsDir(), "--udp-clock", "127.255.255.255:" + std::to_string(port)});
    QVERIFY2(sim.start(), sim.diagnostics().c_str());
    rig.open();
    rig.find<QCheckBox>("ckNet")->setChecked(true);
    rig.find<QLineEdit>("edUDPPort")->setText(QString::number(port));
    const std::optional<std::string> line = awaitLine(sim, "offset_ms=");
    QVERIFY2(line.has_value(), sim.diagnostics().c_str());
    QVERIFY2(std::abs(offsetOf(*line)) < 1000.0, line->c_str());

    // A pick of the period syncs again within a second.
    const std::size_t before = sim.lineCount();
    QComboBox* period = rig.find<QComboBox>("cbPeriod");
    emit period->activated(period->currentIndex());
    QVERIFY2(awaitLine(sim, "offset_ms=", before).has_value(), sim.diagnostics().c_str());
  }

  void programWithoutTheLibraryEndsSilently() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("Timecast"));
    QVERIFY(QFile::copy(QString::fromStdString(testsupport::executableFolder() + "/Timecast"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Sandbox box;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(box.runtimeDir()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(box.configDir()));
    env.insert(QStringLiteral("PANELCORE_PORTS"), QString::fromStdString(box.portsDir()));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.start(copy, {});
    QVERIFY(program.waitForStarted());
    QVERIFY2(program.waitForFinished(static_cast<int>(kGenerous.count())), "Timecast kept running without its library");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }

  void realProgramSyncsACardAcrossANamespacePair() {
    std::string why;
    if (!testsupport::namespacesAvailable(&why))
      QSKIP(qPrintable(QStringLiteral("cannot make network namespaces: ") + QString::fromStdString(why)));
    const QString ip = ipProgram();
    for (const char* tool : {"Xvfb", "xdotool"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));

    // The program's network path sends to the broadcast address of the first
    // Ethernet adapter it finds; in namespace "program" the only one is the
    // veth end 198.18.0.1/24, whose peer 198.18.0.2/24 is in namespace "card".
    testsupport::NetNamespace programNs("program");
    testsupport::NetNamespace cardNs("card");
    QVERIFY(programNs.ok() && cardNs.ok());
    QVERIFY(testsupport::linkPair(programNs, "tcA", "198.18.0.1/24", cardNs, "tcB", "198.18.0.2/24"));

    Sandbox box;
    // Inside the namespace pair the default port 59437 is free: nothing else lives there.
    CardsimProcess sim({"netns", "exec", cardNs.name(), testsupport::executableFolder() + "/cardsim", "--ports",
                        box.portsDir(), "--udp-clock", "0.0.0.0:59437"},
                       {}, ip.toStdString());
    QVERIFY2(sim.start(), sim.diagnostics().c_str());

    // A display of its own inside the program's namespace.
    NamespacedProcess xvfb;
    xvfb.process.start(ip, {"netns", "exec", QString::fromStdString(programNs.name()), KT_XVFB_UNIQUE, "-displayfd",
                            "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
    QVERIFY(xvfb.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.process.canReadLine() || xvfb.process.state() == QProcess::NotRunning,
                             kGenerous.count());
    const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.process.readLine()).trimmed();
    QVERIFY2(display.size() > 1, "Xvfb gave no display number");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(box.runtimeDir()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(box.configDir()));
    env.insert(QStringLiteral("PANELCORE_PORTS"), QString::fromStdString(box.portsDir()));
    const QString ns = QString::fromStdString(programNs.name());

    NamespacedProcess program;
    program.process.setProcessEnvironment(env);
    program.process.setProcessChannelMode(QProcess::MergedChannels);
    program.process.start(ip,
                          {"netns", "exec", ns, QString::fromStdString(testsupport::executableFolder() + "/Timecast")});
    QVERIFY(program.process.waitForStarted());

    auto xdotool = [&](const QStringList& args, QString* out = nullptr) {
      QProcess tool;
      tool.setProcessEnvironment(env);
      tool.start(ip, QStringList{"netns", "exec", ns, "xdotool"} + args);
      if (!tool.waitForFinished(static_cast<int>(kGenerous.count()))) return false;
      if (out) *out = QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
      return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    };
    QString window;
    QVERIFY(xdotool({"search", "--sync", "--name", "KT5200 Clock Sync"}, &window));
    window = window.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!window.isEmpty(), "the window did not appear");

    // Tick ckNet, then pick the period entry to sync at the next tick.
    QVERIFY(xdotool({"mousemove", "--window", window, "24", "124", "click", "1"}));
    QVERIFY(xdotool({"mousemove", "--window", window, "150", "192", "click", "1"}));
    QTest::qWait(300);
    QVERIFY(xdotool({"key", "Return"}));

    const std::optional<std::string> line =
        sim.waitForMatch(std::regex("udpclock .*offset_ms=.*from=198\\.18\\.0\\.1:"), kGenerous);
    QVERIFY2(line.has_value(), (sim.diagnostics() + "\nTimecast: " + program.process.readAll().toStdString()).c_str());
    QVERIFY2(std::abs(offsetOf(*line)) < 1000.0, line->c_str());
    QCOMPARE(program.process.state(), QProcess::Running);
  }
};

QTEST_MAIN(TestTimecastEndToEnd)
#include "EndToEndTest.moc"
