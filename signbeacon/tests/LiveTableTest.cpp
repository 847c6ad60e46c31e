// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The real monitor window over the real controller library, with cardsim
// announcing controllers to it on loopback.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "cardsim/testing/CardsimProcess.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/RecordingDialogs.h"
#include "signbeacon/MainDlg.h"
#include "signbeacon/PX_DLL.h"
#include "signbeacon/PresenceModel.h"
#include "signbeacon/SubDlg.h"
#include "signbeacon/testing/FakeServerTable.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"

using namespace signbeacon;
namespace cs = cardsim::testing;

namespace {

// Holds a UDP port on 127.0.0.1, so the library cannot bind it.
class HeldPort {
 public:
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct LiveRig {
  testsupport::Sandbox box;
  PxDllServerTable table;
  platform::testing::FakeTray tray;
  platform::testing::RecordingDialogs dialogs;
  platform::InstanceLock lock{QString::fromLatin1(kInstanceMarkerName), QString::fromStdString(box.runtimeDir())};
  QString settingsPath = QString::fromStdString(box.configDir()) + QStringLiteral("/Orvane/ServerTable.conf");
  std::function<int(QDialog&)> answer;
  std::unique_ptr<TFrmMain> window;

  LiveRig() { box.exportToEnvironment(); }
  ~LiveRig() { window.reset(); }

  void store(int port) {
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    QFile f(settingsPath);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[General]\nUDPPort=%1\nLifeCycle=5\n").arg(port).toLatin1());
  }
  TFrmMain& make() {
    window = std::make_unique<TFrmMain>(WindowContext{table, dialogs, tray, fileSettingsFactory(settingsPath), lock,
                                                      [this](QDialog& d) { return answer(d); },
                                                      QString::fromStdString(box.root())});
    return *window;
  }
};

const char* const kControllers[] = {
    "mac=02-4B-54-00-00-0A,name=Depot-East,lan=10.20.0.10,type=3,time=9:05",
    "mac=02-4B-54-00-00-0B,name=\xC4\xE3\xBA\xC3,lan=10.20.0.11,type=0,time=23:59",
    "mac=02-4B-54-00-00-0C,name=Gate,lan=10.20.0.12,type=2,time=0:00",
};

std::vector<std::string> announceArgs(int port) {
  std::vector<std::string> args{"--announce", "127.0.0.1:" + std::to_string(port), "--interval", "300"};
  for (const char* c : kControllers) {
    args.push_back("--controller");
    args.push_back(c);
  }
  return args;
}

int rowOfMac(TFrmMain& w, const QString& mac) {
  for (int r = 0; r < w.model().rowCount(); ++r)
    if (w.model().data(w.model().index(r, kMacColumn)).toString() == mac) return r;
  return -1;
}

}  // namespace

class LiveTableTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { qputenv("LC_ALL", "zh_CN.UTF-8"); }

  // The fake that the window tests use, against the library's own table: the
  // same calls give the same answers (records only from a started table that
  // was not closed since; no start outside ports 1..65535).
  void fakeServerTableAnswersAsTheLibraryDoes_data() {
    QTest::addColumn<bool>("real");
    QTest::newRow("the library's table") << true;
    QTest::newRow("FakeServerTable") << false;
  }
  void fakeServerTableAnswersAsTheLibraryDoes() {
    QFETCH(bool, real);
    testsupport::Sandbox box;
    box.exportToEnvironment();
    PxDllServerTable library;
    signbeacon::testing::FakeServerTable fake;
    fake.records.push_back(signbeacon::testing::makeRecord({2, 0x4B, 0x54, 0, 0, 0x0A}, {10, 20, 0, 10}, "Depot-East",
                                                           3, {127, 0, 0, 1}, 5000, 9, 5));
    ServerTableAccess& table = real ? static_cast<ServerTableAccess&>(library) : fake;
    uint8_t record[libaccess::kServerTableRecordSize] = {};
    QCOMPARE(table.findFirst(record, 0), 0);  // never started
    QCOMPARE(table.initial(0, 35), 0);
    QCOMPARE(table.initial(70000, 35), 0);
    QCOMPARE(table.findFirst(record, 0), 0);
    const int port = testsupport::freeUdpPort();
    QVERIFY(table.initial(port, 35) != 0);
    std::unique_ptr<cs::CardsimProcess> sim;
    if (real) {
      sim = std::make_unique<cs::CardsimProcess>(announceArgs(port), box.environment());
      QVERIFY2(sim->start(), sim->diagnostics().c_str());
    }
    QTRY_VERIFY_WITH_TIMEOUT(table.findFirst(record, 0) != 0, 30000);
    table.close();
    QCOMPARE(table.findNext(record, 0), 0);  // a walk ends with the table
    QCOMPARE(table.findFirst(record, 0), 0);
    // A failed start stops a running table too.
    QVERIFY(table.initial(port, 35) != 0);
    if (real) QTRY_VERIFY_WITH_TIMEOUT(table.findFirst(record, 0) != 0, 30000);
    QCOMPARE(table.initial(0, 35), 0);
    QCOMPARE(table.findFirst(record, 0), 0);
    table.close();
  }

  void threeAnnouncingControllersShowAsThreeRows() {
    LiveRig rig;
    const int port = testsupport::freeUdpPort();
    rig.store(port);
    TFrmMain& w = rig.make();
    QVERIFY(w.tableStarted());
    cs::CardsimProcess sim(announceArgs(port), rig.box.environment());
    QVERIFY2(sim.start(), sim.diagnostics().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 3, 30000);
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Items: 3"));
    QVERIFY(w.StatusPanel1->text().isEmpty());

    struct Expected {
      const char* mac;
      QString name;
      const char* lan;
      const char* type;
      const char* time;
    };
    const Expected expected[] = {
        {"02-4B-54-00-00-0A", QStringLiteral("Depot-East"), "10.20.0.10", "KT5200", "09:05"},
        {"02-4B-54-00-00-0B", QString::fromUtf8("你好"), "10.20.0.11", "Vantrixel", "23:59"},
        {"02-4B-54-00-00-0C", QStringLiteral("Gate"), "10.20.0.12", "", "00:00"},
    };
    const QRegularExpression wan(QStringLiteral("^127\\.0\\.0\\.1:([0-9]+)$"));
    for (const Expected& e : expected) {
      const int r = rowOfMac(w, QString::fromLatin1(e.mac));
      QVERIFY2(r >= 0, e.mac);
      auto text = [&](int c) { return w.model().data(w.model().index(r, c)).toString(); };
      QCOMPARE(text(kNameColumn), e.name);
      QCOMPARE(text(kLanColumn), QString::fromLatin1(e.lan));
      QCOMPARE(text(kTypeColumn), QString::fromLatin1(e.type));
      QCOMPARE(text(kTimeColumn), QString::fromLatin1(e.time));
      const auto m = wan.match(text(kWanColumn));
      QVERIFY2(m.hasMatch(), qPrintable(text(kWanColumn)));
      QVERIFY(m.captured(1).toInt() > 0);
    }
  }

  void startOnATakenPortFailsAndApplyOnAFreeOneClearsTheText() {
    LiveRig rig;
    HeldPort taken;
    rig.store(taken.port());
    TFrmMain& w = rig.make();
    QVERIFY(!w.tableStarted());
    w.TimerTableTimer();
    QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Initial socket fail"));

    const int port = testsupport::freeUdpPort();
    rig.answer = [port](QDialog& d) {
      auto& sub = static_cast<TFrmSub&>(d);
      QTimer::singleShot(0, &d, [&sub, port] {
        sub.vUDP->setValue(port);
        sub.Button1->click();
      });
      return d.exec();
    };
    w.MenuSetupClick();
    QVERIFY(w.tableStarted());
    QCOMPARE(int(w.udpPort()), port);
    cs::CardsimProcess sim(announceArgs(port), rig.box.environment());
    QVERIFY2(sim.start(), sim.diagnostics().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 3, 30000);
    QVERIFY(w.StatusPanel1->text().isEmpty());
  }
};

QTEST_MAIN(LiveTableTest)
#include "LiveTableTest.moc"
