// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The monitor window and its two dialogs, offscreen, over a fake server table,
// a fake tray, a real lock and a real settings file in a temporary folder.
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"
#include "platform/core/LanguageId.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/RecordingDialogs.h"
#include "platform/testing/StartLocale.h"
#include "signbeacon/AskExit.h"
#include "signbeacon/MainDlg.h"
#include "signbeacon/MonitorStyle.h"
#include "signbeacon/PresenceModel.h"
#include "signbeacon/SubDlg.h"
#include "signbeacon/testing/FakeServerTable.h"
#include "signbeacon/testing/TestFiles.h"

using namespace signbeacon;
using signbeacon::testing::FakeServerTable;
using signbeacon::testing::makeRecord;

Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

namespace {

using signbeacon::testing::readFile;
using signbeacon::testing::writeFile;

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

bool sitsBottomRight(const QWidget& w) {
  const QRect frame = w.frameGeometry();
  return frame.right() == available().right() && frame.bottom() == available().bottom();
}

// The window's kind while the program lives in the notification area: on
// Windows an ordinary window owned by a hidden tool window (no task bar
// button, an ordinary caption); elsewhere a tool window.
bool residentKind(const TFrmMain& w) {
  const Qt::WindowFlags type = w.windowFlags() & Qt::WindowType_Mask;
#ifdef _WIN32
  const QWidget* owner = w.parentWidget();
  return type == Qt::Window && owner && (owner->windowFlags() & Qt::WindowType_Mask) == Qt::Tool && !owner->isVisible();
#else
  return type == Qt::Tool;
#endif
}

// Without a notification area: an ordinary window of its own, with a task bar button.
bool standaloneKind(const TFrmMain& w) {
  return (w.windowFlags() & Qt::WindowType_Mask) == Qt::Window && !w.parentWidget();
}

// Everything a monitor window is handed, in one temporary folder.
struct Rig {
  QTemporaryDir dir;
  FakeServerTable table;
  platform::testing::FakeTray tray;
  platform::testing::RecordingDialogs dialogs;
  std::unique_ptr<platform::InstanceLock> lock;
  QString settingsPath;
  // Answers the next dialogs; each entry is used once, in order.
  QList<std::function<int(QDialog&)>> answers;
  int dialogsRun = 0;
  std::unique_ptr<TFrmMain> window;

  Rig() {
    lock = std::make_unique<platform::InstanceLock>(QString::fromLatin1(kInstanceMarkerName), dir.path());
    settingsPath = dir.filePath(QStringLiteral("config/Orvane/ServerTable.conf"));
  }

  TFrmMain& make(bool trayAvailable = true) {
    tray.available = trayAvailable;
    WindowContext context{table,
                          dialogs,
                          tray,
                          fileSettingsFactory(settingsPath),
                          *lock,
                          [this](QDialog& d) {
                            ++dialogsRun;
                            if (answers.isEmpty()) return d.exec();
                            return answers.takeFirst()(d);
                          },
                          dir.path()};
    window = std::make_unique<TFrmMain>(std::move(context));
    return *window;
  }

  // Shown, then hidden to the tray at the first tick, as after a start.
  TFrmMain& resident() {
    TFrmMain& w = make(true);
    w.show();
    [&w] { QTRY_VERIFY(!w.isVisible()); }();
    return w;
  }
};

// Runs the dialog modally; once it is up, `act` looks at it and answers it.
std::function<int(QDialog&)> whenShown(std::function<void(QDialog&)> act) {
  return [act](QDialog& d) {
    QTimer::singleShot(0, &d, [&d, act] {
      if (!d.isVisible()) (void)QTest::qWaitForWindowExposed(&d);
      act(d);
    });
    return d.exec();
  };
}

std::function<int(QDialog&)> clickButton(const char* name, std::function<void(QDialog&)> before = {}) {
  return whenShown([name, before](QDialog& d) {
    if (before) before(d);
    d.findChild<QPushButton*>(QString::fromLatin1(name))->click();
  });
}

std::function<int(QDialog&)> closeBox() {
  return whenShown([](QDialog& d) { d.close(); });
}

QString cell(TFrmMain& w, int row, int column) { return w.model().data(w.model().index(row, column)).toString(); }

// What the window asks for: `face` where the machine has it; where it has not,
// the installed faces of `standIns` (each a face of the same kind); with none
// of them installed, all the names, `face` first, and Qt's own search picks one.
QStringList expectedFamilies(const QString& face, const QStringList& standIns) {
  if (QFontDatabase::hasFamily(face)) return {face};
  QStringList installed;
  for (const QString& f : standIns)
    if (QFontDatabase::hasFamily(f)) installed.append(f);
  return installed.isEmpty() ? QStringList{face} + standIns : installed;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir runtime_;

 private slots:
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    installMonitorStyle();  // as the program does
  }
  void init() { qputenv("LC_ALL", "en_US.UTF-8"); }

  void firstInstanceAddsIconLoadsSettingsAndStartsTable() {
    Rig rig;
    QVERIFY(writeFile(rig.settingsPath, "[General]\nUDPPort=2008\nLifeCycle=10\n"));
    TFrmMain& w = rig.make();
    QVERIFY(w.firstInstance());
    QCOMPARE(rig.tray.iconsAdded, 1);
    QCOMPARE(rig.tray.toolTip, QStringLiteral("SignBeacon"));
    QVERIFY(!rig.tray.icon.isNull());
    QCOMPARE(rig.table.calls.size(), size_t(1));
    QCOMPARE(rig.table.calls[0].op, std::string("initial"));
    QCOMPARE(rig.table.calls[0].a, 2008);
    QCOMPARE(rig.table.calls[0].b, 10);
    QVERIFY(w.tableStarted());
    QVERIFY(w.TimerTable->isActive());
    QCOMPARE(w.TimerTable->interval(), 2000);
    QCOMPARE(w.TimerTable->timerType(), Qt::PreciseTimer);
    QCOMPARE(w.TbLEDList->model(), static_cast<QAbstractItemModel*>(&w.model()));
    QCOMPARE(w.windowTitle(), QStringLiteral("SignBeacon"));
    // Until the first refresh the table and both panels are empty.
    QCOMPARE(w.model().rowCount(), 0);
    QVERIFY(w.StatusPanel0->text().isEmpty());
    QVERIFY(w.StatusPanel1->text().isEmpty());
  }

  void noStoredValuesStartOn30000For35MinutesAndAreSavedAtExit() {
    Rig rig;
    rig.answers << clickButton("BtnOK");
    TFrmMain& w = rig.make();
    QCOMPARE(rig.table.calls.at(0).a, 30000);
    QCOMPARE(rig.table.calls.at(0).b, 35);
    w.show();
    QVERIFY(w.close());
    QCOMPARE(rig.dialogs.exitRequests, 1);
    // The start made the store; the values are written only when the window goes.
    QVERIFY(QFileInfo(rig.settingsPath).isFile());
    QVERIFY(!readFile(rig.settingsPath).contains("UDPPort"));
    rig.window.reset();
    const QByteArray text = readFile(rig.settingsPath).replace("\r\n", "\n");  // lines end in CR LF on Windows
    QVERIFY2(text.contains("UDPPort=30000\n") && text.contains("LifeCycle=35\n"), text.constData());
  }

  // The monitor's style hands the menu bar's extension button an icon that
  // is read when first used: it draws what the platform's style draws.
  void theMenuBarsExtensionIconIsThePlatformStylesOwn() {
    auto* style = qobject_cast<MonitorStyle*>(QApplication::style());
    QVERIFY(style);
    const QIcon deferred = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon own = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    QVERIFY(!deferred.isNull());
    QVERIFY(!own.isNull());
    QCOMPARE(deferred.availableSizes(), own.availableSizes());
    for (const QSize size : {QSize(8, 16), QSize(16, 32), QSize(24, 24)}) {
      QCOMPARE(deferred.actualSize(size), own.actualSize(size));
      QCOMPARE(deferred.pixmap(size).toImage(), own.pixmap(size).toImage());
      QCOMPARE(deferred.pixmap(size, QIcon::Disabled).toImage(), own.pixmap(size, QIcon::Disabled).toImage());
    }
    // Every other icon is the platform style's.
    QCOMPARE(style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage(),
             style->baseStyle()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage());
  }

  void firstInstanceHidesAtTheFirstTickWhenThereIsATray() {
    Rig rig;
    TFrmMain& w = rig.make(true);
    QVERIFY(residentKind(w));
    QCOMPARE(w.TimerHide->interval(), 10);
    w.show();
    QVERIFY(w.isVisible());
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!w.TimerHide->isActive());
    QCOMPARE(rig.dialogs.exitRequests, 0);
  }

  void withoutATrayTheWindowStaysOrdinaryAndReachable() {
    Rig rig;
    TFrmMain& w = rig.make(false);
    QVERIFY(standaloneKind(w));
    w.show();
    QTRY_VERIFY(!w.TimerHide->isActive());
    QVERIFY(w.isVisible());
    // A double click does not hide it, and minimising is the ordinary kind.
    QTest::mouseDClick(w.TbLEDList->viewport(), Qt::LeftButton);
    QVERIFY(w.isVisible());
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    QVERIFY(w.isVisible());
  }

  void secondInstanceEndsQuietlyAndTouchesNothing() {
    Rig rig;
    platform::InstanceLock other(QString::fromLatin1(kInstanceMarkerName), rig.dir.path());
    QVERIFY(other.tryAcquire());
    QVERIFY(writeFile(rig.settingsPath, "[General]\nUDPPort=2008\n"));
    const QByteArray before = readFile(rig.settingsPath);
    TFrmMain& w = rig.make();
    QVERIFY(!w.firstInstance());
    w.show();
    QTRY_COMPARE(rig.dialogs.exitRequests, 1);
    QVERIFY(w.quietClose());
    QVERIFY(!w.isVisible());
    QCOMPARE(rig.dialogsRun, 0);  // no question
    rig.window.reset();
    QVERIFY(rig.table.calls.empty());
    QCOMPARE(rig.tray.addCalls, 0);
    QCOMPARE(rig.tray.removeCalls, 0);
    QCOMPARE(readFile(rig.settingsPath), before);
    QVERIFY(other.isHeld());
  }

  // A second instance never applies the language's font: its window keeps
  // the designed font, column widths and client width while it is up.
  void secondInstanceKeepsTheDesignedLook() {
    Rig rig;
    platform::InstanceLock other(QString::fromLatin1(kInstanceMarkerName), rig.dir.path());
    QVERIFY(other.tryAcquire());
    TFrmMain& w = rig.make();
    QVERIFY(!w.firstInstance());
    QCOMPARE(w.font().families(), expectedFamilies(QStringLiteral(u"宋体"), {QStringLiteral("Noto Serif CJK SC")}));
    QCOMPARE(w.font().pixelSize(), 12);
    QCOMPARE(w.TbLEDList->model(), static_cast<QAbstractItemModel*>(&w.model()));
    const int designed[] = {140, 132, 132, 148, 84, 50};
    for (int c = 0; c < kColumnCount; ++c) QCOMPARE(w.TbLEDList->horizontalHeader()->sectionSize(c), designed[c]);
    QCOMPARE(w.clientWidth(), 662);
    QCOMPARE(w.TbLEDList->verticalHeader()->defaultSectionSize(), QFontMetrics(w.font()).height() + 4);
  }

  void aLockThatCannotBeMadeStillGivesAMonitor() {
    Rig rig;
    rig.lock = std::make_unique<platform::InstanceLock>(QString::fromLatin1(kInstanceMarkerName),
                                                        rig.dir.filePath(QStringLiteral("missing")));
    TFrmMain& w = rig.make();
    QVERIFY(w.firstInstance());
    QCOMPARE(rig.tray.iconsAdded, 1);
    QCOMPARE(rig.table.count("initial"), 1);
  }

  void rowsFollowDeliveryOrderWithTheCount() {
    Rig rig;
    rig.table.records = {
        makeRecord({0x02, 0, 0, 0, 0, 0x03}, {10, 0, 0, 3}, "Third", 3, {192, 0, 2, 3}, 30000, 9, 5),
        makeRecord({0x02, 0, 0, 0, 0, 0x01}, {10, 0, 0, 1}, "First", 0, {192, 0, 2, 1}, 1024, 23, 59),
        makeRecord({0x02, 0, 0, 0, 0, 0x02}, {10, 0, 0, 2}, "Second", 2, {192, 0, 2, 2}, 65535, 0, 0),
    };
    TFrmMain& w = rig.make();
    bool timerStoppedDuringWalk = true;
    rig.table.onFind = [&] { timerStoppedDuringWalk = timerStoppedDuringWalk && !w.TimerTable->isActive(); };
    w.TimerTableTimer();
    QVERIFY(timerStoppedDuringWalk);
    QVERIFY(w.TimerTable->isActive());  // started again after the refresh
    QCOMPARE(w.model().rowCount(), 3);
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Items: 3"));
    const QStringList expected[] = {
        {"Third", "192.0.2.3:30000", "10.0.0.3", "02-00-00-00-00-03", "KT5200", "09:05"},
        {"First", "192.0.2.1:1024", "10.0.0.1", "02-00-00-00-00-01", "Vantrixel", "23:59"},
        {"Second", "192.0.2.2:65535", "10.0.0.2", "02-00-00-00-00-02", "", "00:00"},
    };
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < kColumnCount; ++c) QCOMPARE(cell(w, r, c), expected[r][c]);
    // One walk: FindFirst, then FindNext until it says no more, all with 0 and one buffer.
    std::vector<std::string> ops;
    for (const auto& call : rig.table.calls)
      if (call.op != "initial") {
        ops.push_back(call.op);
        QCOMPARE(call.a, 0);
        QCOMPARE(call.buffer, rig.table.calls[1].buffer);
      }
    QCOMPARE(ops, (std::vector<std::string>{"findFirst", "findNext", "findNext", "findNext"}));

    // Every refresh rebuilds the list from what the table holds now.
    rig.table.records.erase(rig.table.records.begin());
    w.TimerTableTimer();
    QCOMPARE(w.model().rowCount(), 2);
    QCOMPARE(cell(w, 0, kNameColumn), QStringLiteral("First"));
    rig.table.records.clear();
    w.TimerTableTimer();
    QCOMPARE(w.model().rowCount(), 0);
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Items: 0"));
  }

  void rowsArePaintedInTheList() {
    Rig rig;
    TFrmMain& w = rig.make(false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.TimerTableTimer();
    const QImage empty = w.TbLEDList->viewport()->grab().toImage();
    rig.table.records = {makeRecord({1, 2, 3, 4, 5, 6}, {10, 0, 0, 1}, "Depot", 3, {192, 0, 2, 1}, 5, 1, 2)};
    w.TimerTableTimer();
    const QImage one = w.TbLEDList->viewport()->grab().toImage();
    QCOMPARE(one.size(), empty.size());
    QVERIFY(one != empty);
    // Only the first row's band changed.
    const int rowHeight = w.TbLEDList->rowHeight(0);
    QVERIFY(rowHeight > 0);
    QCOMPARE(one.copy(0, rowHeight + 1, one.width(), one.height() - rowHeight - 1),
             empty.copy(0, rowHeight + 1, empty.width(), empty.height() - rowHeight - 1));
  }

  void refreshRunsByItselfEveryTwoSeconds() {
    Rig rig;
    TFrmMain& w = rig.resident();
    rig.table.records = {makeRecord({1, 2, 3, 4, 5, 6}, {1, 1, 1, 1}, "A", 1, {2, 2, 2, 2}, 5, 1, 2)};
    QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 1, 15000);
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Items: 1"));
  }

  void failureTextFollowsTheLastStart_data() {
    QTest::addColumn<int>("startResult");
    QTest::addColumn<int>("applyResult");  // -1: no Apply
    QTest::addColumn<QString>("afterStart");
    QTest::addColumn<QString>("afterApply");
    QTest::newRow("failed start shows the text") << 0 << -1 << "Initial socket fail"
                                                 << "Initial socket fail";
    QTest::newRow("successful start leaves the panel empty") << 1 << -1 << ""
                                                             << "";
    QTest::newRow("successful restart clears the text") << 0 << 1 << "Initial socket fail"
                                                        << "";
    QTest::newRow("failed restart shows the text") << 1 << 0 << ""
                                                   << "Initial socket fail";
    QTest::newRow("failed again keeps the text") << 0 << 0 << "Initial socket fail"
                                                 << "Initial socket fail";
  }
  void failureTextFollowsTheLastStart() {
    QFETCH(int, startResult);
    QFETCH(int, applyResult);
    QFETCH(QString, afterStart);
    QFETCH(QString, afterApply);
    Rig rig;
    rig.table.initialResults = {startResult};
    if (applyResult >= 0) rig.table.initialResults.push_back(applyResult);
    TFrmMain& w = rig.make();
    QCOMPARE(w.tableStarted(), startResult != 0);
    w.TimerTableTimer();
    QCOMPARE(w.StatusPanel1->text(), afterStart);
    if (applyResult >= 0) {
      rig.answers << clickButton("Button1");
      w.MenuSetupClick();
      QCOMPARE(w.tableStarted(), applyResult != 0);
    }
    w.TimerTableTimer();
    QCOMPARE(w.StatusPanel1->text(), afterApply);
    // The walk is made whether or not the table started.
    QVERIFY(rig.table.count("findFirst") >= 2);
  }

  void applyRestartsTheTableWithTheNewValues() {
    Rig rig;
    TFrmMain& w = rig.resident();
    w.WMTrayIcon(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    bool monitorHidden = false;
    rig.answers << clickButton("Button1", [&](QDialog& d) {
      monitorHidden = !w.isVisible();
      auto& sub = static_cast<TFrmSub&>(d);
      sub.vUDP->setValue(2008);
      sub.vLife->setValue(10);
    });
    w.MenuSetup->trigger();
    QVERIFY(monitorHidden);
    QVERIFY(w.isVisible());
    QVERIFY(sitsBottomRight(w));
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial", "close", "initial"}));
    QCOMPARE(rig.table.calls.back().a, 2008);
    QCOMPARE(rig.table.calls.back().b, 10);
    QCOMPARE(int(w.udpPort()), 2008);
    QCOMPARE(int(w.lifeMinutes()), 10);
    // Accepted values reach the store only at the end of the run.
    QVERIFY(!readFile(rig.settingsPath).contains("UDPPort"));
    rig.window.reset();
    const QByteArray text = readFile(rig.settingsPath).replace("\r\n", "\n");
    QVERIFY2(text.contains("UDPPort=2008\n") && text.contains("LifeCycle=10\n"), text.constData());
  }

  void applyWithUnchangedValuesStillRestarts() {
    Rig rig;
    TFrmMain& w = rig.make();
    rig.answers << clickButton("Button1");
    w.MenuSetupClick();
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial", "close", "initial"}));
    QCOMPARE(rig.table.calls.back().a, 30000);
    QCOMPARE(rig.table.calls.back().b, 35);
  }

  void cancelTouchesNothing_data() {
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("close box") << true;
  }
  void cancelTouchesNothing() {
    QFETCH(bool, byCloseBox);
    Rig rig;
    TFrmMain& w = rig.make();
    w.show();
    auto change = [](QDialog& d) { static_cast<TFrmSub&>(d).vUDP->setValue(5000); };
    rig.answers << (byCloseBox ? whenShown([change](QDialog& d) {
      change(d);
      d.close();
    })
                               : clickButton("Button2", change));
    w.MenuSetupClick();
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial"}));
    QCOMPARE(int(w.udpPort()), 30000);
    QVERIFY(w.isVisible());  // shown again whatever the answer
  }

  void heldValuesOutsideTheRangesShowClamped() {
    Rig rig;
    QVERIFY(writeFile(rig.settingsPath, "[General]\nUDPPort=abc\nLifeCycle=100\n"));
    TFrmMain& w = rig.make();
    QCOMPARE(int(w.udpPort()), 0);
    QCOMPARE(int(w.lifeMinutes()), 100);
    QCOMPARE(rig.table.calls.at(0).a, 0);
    QCOMPARE(rig.table.calls.at(0).b, 100);
    int shownPort = -1, shownLife = -1;
    rig.answers << clickButton("Button1", [&](QDialog& d) {
      shownPort = static_cast<TFrmSub&>(d).vUDP->value();
      shownLife = static_cast<TFrmSub&>(d).vLife->value();
    });
    w.MenuSetupClick();
    QCOMPARE(shownPort, 1024);
    QCOMPARE(shownLife, 35);
    QCOMPARE(int(w.udpPort()), 1024);
    QCOMPARE(int(w.lifeMinutes()), 35);
    QCOMPARE(rig.table.calls.back().a, 1024);
  }

  void parametersDialogLooksAsDesigned() {
    Rig rig;
    TFrmMain& w = rig.make();
    struct Seen {
      QString caption;
      QSize size;
      QFont font;
      bool onTop = false, applyIsDefault = false, placed = false;
      int udpMin = 0, udpMax = 0, lifeMin = 0, lifeMax = 0;
      QStringList texts;
    } seen;
    rig.answers << clickButton("Button2", [&](QDialog& d) {
      auto& sub = static_cast<TFrmSub&>(d);
      seen.caption = d.windowTitle();
      seen.size = d.size();
      seen.font = d.font();
      seen.onTop = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      seen.applyIsDefault = sub.Button1->isDefault();
      seen.placed = sitsBottomRight(d);
      seen.udpMin = sub.vUDP->minimum();
      seen.udpMax = sub.vUDP->maximum();
      seen.lifeMin = sub.vLife->minimum();
      seen.lifeMax = sub.vLife->maximum();
      seen.texts = QStringList{sub.Label1->text(), sub.Label2->text(), sub.Label3->text(), sub.Button1->text(),
                               sub.Button2->text()};
    });
    w.MenuSetupClick();
    QCOMPARE(seen.caption, QStringLiteral("Parameters"));
    QCOMPARE(seen.size, QSize(198, 135));
    QCOMPARE(seen.font.family(), QStringLiteral("Courier New"));
    QCOMPARE(seen.font.pixelSize(), 12);
    QVERIFY(seen.onTop);
    QVERIFY(seen.applyIsDefault);
    QVERIFY(seen.placed);
    QCOMPARE(seen.udpMin, 1024);
    QCOMPARE(seen.udpMax, 65535);
    QCOMPARE(seen.lifeMin, 1);
    QCOMPARE(seen.lifeMax, 35);
    QCOMPARE(seen.texts, (QStringList{"UDPPORT", "LIFECYCLE", "min.", "Apply", "Cancel"}));
  }

  void spinFieldsClampToTheirRanges_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("life");
    QTest::addColumn<int>("shownPort");
    QTest::addColumn<int>("shownLife");
    QTest::newRow("below") << 0 << 0 << 1024 << 1;
    QTest::newRow("above") << 70000 << 36 << 65535 << 35;
    QTest::newRow("inside") << 8080 << 20 << 8080 << 20;
  }
  void spinFieldsClampToTheirRanges() {
    QFETCH(int, port);
    QFETCH(int, life);
    QFETCH(int, shownPort);
    QFETCH(int, shownLife);
    TFrmSub d;
    d.vUDP->setValue(port);
    d.vLife->setValue(life);
    QCOMPARE(d.vUDP->value(), shownPort);
    QCOMPARE(d.vLife->value(), shownLife);
  }

  void typedValuesBeyondTheRangeAreBroughtToTheNearestBound_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("life");
    QTest::addColumn<int>("heldPort");
    QTest::addColumn<int>("heldLife");
    QTest::newRow("one above the largest") << "65536"
                                           << "36" << 65535 << 35;
    QTest::newRow("far above") << "99999"
                               << "99" << 65535 << 35;
    QTest::newRow("ten digits") << "9999999999"
                                << "1000000000" << 65535 << 35;
    QTest::newRow("below the smallest") << "1023"
                                        << "0" << 1024 << 1;
    QTest::newRow("inside the ranges") << "8080"
                                       << "12" << 8080 << 12;
  }
  void typedValuesBeyondTheRangeAreBroughtToTheNearestBound() {
    QFETCH(QString, port);
    QFETCH(QString, life);
    QFETCH(int, heldPort);
    QFETCH(int, heldLife);
    Rig rig;
    TFrmMain& w = rig.make();
    QString shownPort, shownLife;
    // Typed as a user would: select the field's text, type, Tab to the next
    // field, type, Enter.
    rig.answers << whenShown([&](QDialog& d) {
      auto& sub = static_cast<TFrmSub&>(d);
      d.activateWindow();
      if (!QTest::qWaitForWindowActive(&d)) return;
      sub.vUDP->setFocus(Qt::TabFocusReason);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), port);
      shownPort = sub.vUDP->text();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (!sub.vLife->hasFocus()) return;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), life);
      shownLife = sub.vLife->text();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    w.MenuSetupClick();
    // Every keystroke is taken while typing, and what was typed is brought into range.
    QCOMPARE(shownPort, port);
    QCOMPARE(shownLife, life);
    QCOMPARE(int(w.udpPort()), heldPort);
    QCOMPARE(int(w.lifeMinutes()), heldLife);
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial", "close", "initial"}));
    QCOMPARE(rig.table.calls.back().a, heldPort);
    QCOMPARE(rig.table.calls.back().b, heldLife);
  }

  void textThatIsNoNumberCannotBeTyped() {
    TFrmSub d;
    d.vUDP->setValue(4000);
    QTest::keyClick(d.vUDP, Qt::Key_End);
    QTest::keyClicks(d.vUDP, "x.-");
    QCOMPARE(d.vUDP->text(), QStringLiteral("4000"));
    QCOMPARE(d.vUDP->value(), 4000);
  }

  void enterAppliesAndEscapeCancels_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(kResultOk);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(kResultCancel);
  }
  void enterAppliesAndEscapeCancels() {
    QFETCH(int, key);
    QFETCH(int, result);
    TFrmSub d;
    QTimer::singleShot(0, &d, [&d, key] { QTest::keyClick(d.vUDP, Qt::Key(key)); });
    QCOMPARE(d.exec(), result);
  }

  void exitQuestionAnsweredNoKeepsRunning_data() {
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("No") << false;
    QTest::newRow("close box") << true;
  }
  void exitQuestionAnsweredNoKeepsRunning() {
    QFETCH(bool, byCloseBox);
    Rig rig;
    TFrmMain& w = rig.make(false);
    w.show();
    rig.answers << (byCloseBox ? closeBox() : clickButton("BtnCancel"));
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(rig.dialogs.exitRequests, 0);
    QCOMPARE(rig.dialogsRun, 1);
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial"}));
    // A later close asks again, with a new dialog.
    rig.answers << clickButton("BtnOK");
    QVERIFY(w.close());
    QCOMPARE(rig.dialogsRun, 2);
    QCOMPARE(rig.dialogs.exitRequests, 1);
  }

  void exitQuestionLooksAsDesigned() {
    KT_SKIP_UNLESS_STARTED_IN("zh_CN.UTF-8");
    Rig rig;
    qputenv("LC_ALL", "zh_CN.UTF-8");
    TFrmMain& w = rig.make(false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString caption, label, yes, no;
    QSize size;
    QFont font;
    QPoint centre;
    rig.answers << clickButton("BtnCancel", [&](QDialog& d) {
      auto& ask = static_cast<TFrmAskExit&>(d);
      caption = d.windowTitle();
      size = d.size();
      font = d.font();
      centre = d.frameGeometry().center();
      label = ask.Label1->text();
      yes = ask.BtnOK->text();
      no = ask.BtnCancel->text();
    });
    w.close();
    QCOMPARE(caption, QStringLiteral("Exit?"));
    QCOMPARE(size, QSize(217, 80));
    QCOMPARE(label, QStringLiteral("Confirm to exit?"));
    QCOMPARE(yes, QStringLiteral("Yes"));
    QCOMPARE(no, QStringLiteral("No"));
    QCOMPARE(font.family(), w.font().family());
    QCOMPARE(font.pixelSize(), w.font().pixelSize());
    QVERIFY2((centre - w.frameGeometry().center()).manhattanLength() <= 2, "centred on the monitor");
  }

  void yesEndsAndTheEndReleasesClosesRemovesAndSaves() {
    Rig rig;
    TFrmMain& w = rig.make();
    w.show();
    rig.answers << clickButton("BtnOK");
    QVERIFY(w.close());
    QCOMPARE(rig.dialogs.exitRequests, 1);
    platform::InstanceLock next(QString::fromLatin1(kInstanceMarkerName), rig.dir.path());
    QVERIFY(!next.tryAcquire());  // still held until the window goes
    rig.window.reset();
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial", "close"}));
    QCOMPARE(rig.tray.removeCalls, 1);
    QVERIFY(!rig.tray.isShown());
    QVERIFY(next.tryAcquire());
    QVERIFY(QFileInfo::exists(rig.settingsPath));
  }

  void failedSaveAtTheEndShowsOneBox() {
    Rig rig;
    QVERIFY(QDir().mkpath(rig.settingsPath));  // a folder where the file should be
    rig.make();
    rig.window.reset();
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.dialogs.boxes[0].text, settingsWriteErrorText(QStringLiteral("UDPPort")));
    QCOMPARE(rig.table.startsAndCloses(), (std::vector<std::string>{"initial", "close"}));
  }

  void trayPressesToggleTheWindow_data() {
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<bool>("visible");
    using R = QSystemTrayIcon;
    QTest::newRow("left press shows") << QList<int>{R::Trigger} << true;
    QTest::newRow("right press shows, no menu") << QList<int>{R::Context} << true;
    QTest::newRow("double click toggles once") << QList<int>{R::Trigger, R::DoubleClick} << true;
    QTest::newRow("two presses show and hide") << QList<int>{R::Trigger, R::Trigger} << false;
    QTest::newRow("left then right press") << QList<int>{R::Trigger, R::Context} << false;
    QTest::newRow("middle click does nothing") << QList<int>{R::MiddleClick} << false;
    QTest::newRow("unknown does nothing") << QList<int>{R::Unknown} << false;
  }
  void trayPressesToggleTheWindow() {
    QFETCH(QList<int>, reasons);
    QFETCH(bool, visible);
    Rig rig;
    TFrmMain& w = rig.resident();
    for (int r : reasons) emit rig.tray.activated(QSystemTrayIcon::ActivationReason(r));
    QCOMPARE(w.isVisible(), visible);
    if (visible) QVERIFY(sitsBottomRight(w));
    QCOMPARE(rig.dialogsRun, 0);
  }

  void notificationAreaAppearingLaterTakesUpTrayResidency() {
    Rig rig;
    TFrmMain& w = rig.make(false);
    w.show();
    QTRY_VERIFY(!w.TimerHide->isActive());
    QVERIFY(w.isVisible());
    QVERIFY(standaloneKind(w));

    rig.tray.setAvailable(true);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(w.trayAvailable());
    QVERIFY(residentKind(w));
    QVERIFY(rig.tray.isShown());
    QCOMPARE(rig.tray.iconsAdded, 1);
    // Resident as after a start with a tray: a press shows it, minimising and a double click hide it.
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QVERIFY(sitsBottomRight(w));
    w.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!w.isVisible());
    emit rig.tray.activated(QSystemTrayIcon::Context);
    QVERIFY(w.isVisible());
    QTest::mouseDClick(w.TbLEDList->viewport(), Qt::LeftButton);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(rig.dialogs.exitRequests, 0);
  }

  void notificationAreaGoingShowsTheWindowAsAnOrdinaryOne_data() {
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("while resident") << false;
    QTest::newRow("while shown") << true;
  }
  void notificationAreaGoingShowsTheWindowAsAnOrdinaryOne() {
    QFETCH(bool, shownBefore);
    Rig rig;
    TFrmMain& w = rig.resident();
    if (shownBefore) emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QCOMPARE(w.isVisible(), shownBefore);

    rig.tray.setAvailable(false);
    QTRY_VERIFY(w.isVisible());
    QVERIFY(!w.trayAvailable());
    QVERIFY(standaloneKind(w));
    // Ordinary now: a double click leaves it, minimising goes to the task bar.
    QTest::mouseDClick(w.TbLEDList->viewport(), Qt::LeftButton);
    QVERIFY(w.isVisible());
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    QVERIFY(w.isVisible());

    // And back to the tray when the notification area returns.
    w.showNormal();
    rig.tray.setAvailable(true);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(residentKind(w));
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
  }

  void notificationAreaGoingDuringParametersShowsTheWindowAfterIt() {
    Rig rig;
    TFrmMain& w = rig.resident();
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    bool hiddenWhileOpen = false;
    rig.answers << clickButton("Button2", [&](QDialog&) {
      rig.tray.setAvailable(false);
      hiddenWhileOpen = !w.isVisible();
    });
    w.MenuSetupClick();
    QVERIFY(hiddenWhileOpen);
    QVERIFY(w.isVisible());
    QVERIFY(standaloneKind(w));
  }

  void minimiseHidesToTheTray() {
    Rig rig;
    TFrmMain& w = rig.resident();
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    w.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!w.isVisible());
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QVERIFY(sitsBottomRight(w));
  }

#ifdef _WIN32
  // The caption and the task bar presence as Windows itself holds them (read
  // back through the Win32 API); the windows platform runs these on a display
  // of their own, the offscreen one has no Windows windows.
  void captionAndOwnerAsWindowsHoldsThem_data() {
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("with a notification area") << true;
    QTest::newRow("without one") << false;
  }
  void captionAndOwnerAsWindowsHoldsThem() {
    if (QGuiApplication::platformName() != QLatin1String("windows")) QSKIP("needs the windows platform");
    QFETCH(bool, trayAvailable);
    Rig rig;
    TFrmMain& w = trayAvailable ? rig.resident() : rig.make(false);
    if (trayAvailable)
      emit rig.tray.activated(QSystemTrayIcon::Trigger);
    else
      w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const HWND window = reinterpret_cast<HWND>(w.winId());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const QByteArray styles =
        QByteArray::number(qulonglong(style), 16) + " / " + QByteArray::number(qulonglong(exStyle), 16);
    QVERIFY2((style & WS_CAPTION) == WS_CAPTION, styles.constData());
    QVERIFY2(style & WS_SYSMENU, styles.constData());
    QVERIFY2(style & WS_MINIMIZEBOX, styles.constData());
    QVERIFY2(!(style & WS_MAXIMIZEBOX), styles.constData());
    QVERIFY2(!(style & WS_THICKFRAME), styles.constData());  // a single fixed border
    QVERIFY2(!(exStyle & WS_EX_TOOLWINDOW), styles.constData());
    QVERIFY2(!(exStyle & WS_EX_APPWINDOW), styles.constData());
    const HWND owner = GetWindow(window, GW_OWNER);
    if (!trayAvailable) {
      QVERIFY(!owner);  // its own task bar button: the program stays reachable
      return;
    }
    QVERIFY(owner);
    // WS_EX_TOOLWINDOW alone, as set; the system adds the edge of a framed window.
    QCOMPARE(GetWindowLongPtrW(owner, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_WINDOWEDGE), LONG_PTR(WS_EX_TOOLWINDOW));
    QVERIFY(!IsWindowVisible(owner));
    QVERIFY(!GetWindow(owner, GW_OWNER));
  }

  void minimiseCommandHidesTheWindowAndThePressOnTheIconBringsItBack() {
    if (QGuiApplication::platformName() != QLatin1String("windows")) QSKIP("needs the windows platform");
    Rig rig;
    TFrmMain& w = rig.resident();
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const HWND window = reinterpret_cast<HWND>(w.winId());
    // What the minimise button and the system menu's command send.
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    QTRY_VERIFY(!IsWindowVisible(window));
    QVERIFY(!IsIconic(window));
    QVERIFY(!w.isVisible());
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const HWND shown = reinterpret_cast<HWND>(w.winId());
    QVERIFY(IsWindowVisible(shown));
    QVERIFY(!IsIconic(shown));
    QVERIFY(sitsBottomRight(w));
  }
#endif

  void doubleClickOnClientAreaHides_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("over the list") << "list";
    QTest::newRow("on the status line") << "status";
  }
  void doubleClickOnClientAreaHides() {
    QFETCH(QString, where);
    Rig rig;
    TFrmMain& w = rig.resident();
    emit rig.tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QWidget* target = where == QLatin1String("list") ? w.TbLEDList->viewport() : static_cast<QWidget*>(w.StatusPanel1);
    QTest::mouseDClick(target, Qt::LeftButton);
    QTRY_VERIFY(!w.isVisible());
  }

  void listTakesNoInputAndShowsSixColumns() {
    Rig rig;
    TFrmMain& w = rig.make();
    QVERIFY(!w.TbLEDList->isEnabled());
    QVERIFY(w.TbLEDList->showGrid());
    QVERIFY(!w.TbLEDList->horizontalHeader()->sectionsClickable());
    QCOMPARE(w.TbLEDList->selectionMode(), QAbstractItemView::NoSelection);
    const QStringList captions{"Name", "WAN IP", "LAN IP", "MAC", "Type", "Time"};
    QCOMPARE(w.model().columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
      QCOMPARE(w.model().headerData(c, Qt::Horizontal).toString(), captions[c]);
      const int alignment = w.model().headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
      QCOMPARE(alignment & Qt::AlignHorizontal_Mask, c == 0 ? int(Qt::AlignLeft) : int(Qt::AlignHCenter));
    }
    QCOMPARE(w.MainMenu->actions().size(), 1);
    QCOMPARE(w.MenuSetup->text(), QStringLiteral("Setup"));
    QVERIFY(w.MenuSetup->menu() == nullptr);
    QCOMPARE(w.StatusPanel0->width(), 128);
    QCOMPARE(w.Status->height(), 19);
  }

  void fontAndWidthFollowTheLanguage_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("standIns");  // faces of the same kind, where the machine lacks it
    QTest::addColumn<int>("pixelSize");         // -1: points
    QTest::addColumn<QString>("codePage");
    const QStringList song = {QStringLiteral("Noto Serif CJK SC")};
    const QStringList ming = {QStringLiteral("Noto Serif CJK TC")};
    const QStringList roman = {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    QTest::newRow("Chinese (PRC)") << QByteArray("zh_CN.UTF-8") << QString::fromUtf8("宋体") << song << 12
                                   << "windows-936";
    QTest::newRow("Chinese (Taiwan)") << QByteArray("zh_TW.UTF-8") << QString::fromUtf8("細明體") << ming << 12
                                      << "windows-950";
    QTest::newRow("Chinese (Hong Kong)") << QByteArray("zh_HK.UTF-8") << QString::fromUtf8("細明體") << ming << 12
                                         << "windows-950";
    QTest::newRow("English") << QByteArray("en_US.UTF-8") << "Times New Roman" << roman << -1 << "windows-1252";
    QTest::newRow("Chinese (Singapore) takes the other font, and GBK")
        << QByteArray("zh_SG.UTF-8") << "Times New Roman" << roman << -1 << "windows-936";
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << "Times New Roman" << roman << -1 << "windows-1252";
  }
  void fontAndWidthFollowTheLanguage() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, family);
    QFETCH(QStringList, standIns);
    QFETCH(int, pixelSize);
    QFETCH(QString, codePage);
    KT_SKIP_UNLESS_STARTED_IN(locale);
    qputenv("LC_ALL", locale);
    Rig rig;
    TFrmMain& w = rig.make();
    QCOMPARE(w.font().families(), expectedFamilies(family, standIns));
    if (pixelSize > 0) {
      QCOMPARE(w.font().pixelSize(), pixelSize);
    } else {
      QCOMPARE(w.font().pointSize(), 9);
    }
    QCOMPARE(w.TbLEDList->font().families(), w.font().families());
    QCOMPARE(QString::fromLatin1(w.model().codePage()), codePage);
    // Columns as wide as their samples in that font; the client 30 wider than all of them.
    const QFontMetrics metrics(monitorFontForLanguage(platform::systemLanguageId()));
    int sum = 0;
    for (int c = 0; c < kColumnCount; ++c) {
      const int width = metrics.horizontalAdvance(QLatin1String(columnSampleText(c)));
      QCOMPARE(w.TbLEDList->horizontalHeader()->sectionSize(c), width);
      sum += width;
    }
    QCOMPARE(w.width(), 30 + sum);
    QCOMPARE(w.clientWidth(), 30 + sum);
    // The status line keeps the desktop's font.
    QCOMPARE(w.Status->font().family(), QApplication::font(w.Status).family());
  }

  void clientWidthDiffersBetweenTheFontCases() {
#ifdef _WIN32
    QSKIP("two locales in one process: Windows fixes the locale at the start");
#endif
    QSet<int> widths;
    for (const char* locale : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
      qputenv("LC_ALL", locale);
      Rig rig;
      widths.insert(rig.make().width());
    }
    QCOMPARE(widths.size(), 2);
  }

  void namesShowInTheSystemsCodePage_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("Japanese") << QByteArray("ja_JP.UTF-8") << QByteArray("\x93\x8C\x8B\x9E-1")
                              << QString::fromUtf8("東京-1");
    QTest::newRow("Korean") << QByteArray("ko_KR.UTF-8") << QByteArray("\xBC\xAD\xBF\xEF") << QString::fromUtf8("서울");
    QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8") << QByteArray("\xCC\xEE\xF1\xEA\xE2\xE0")
                             << QString::fromUtf8("Москва");
    QTest::newRow("Chinese (Singapore)") << QByteArray("zh_SG.UTF-8") << QByteArray("\xD0\xC2\xBC\xD3\xC6\xC2")
                                         << QString::fromUtf8("新加坡");
    QTest::newRow("Greek") << QByteArray("el_GR.UTF-8") << QByteArray("\xC1\xE8\xDE\xED\xE1")
                           << QString::fromUtf8("Αθήνα");
  }
  void namesShowInTheSystemsCodePage() {
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    KT_SKIP_UNLESS_STARTED_IN(locale);
    qputenv("LC_ALL", locale);
    Rig rig;
    rig.table.records = {makeRecord({1, 2, 3, 4, 5, 6}, {1, 1, 1, 1}, bytes.constData(), 3, {2, 2, 2, 2}, 5, 1, 2)};
    TFrmMain& w = rig.make(false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.TimerTableTimer();
    QCOMPARE(cell(w, 0, kNameColumn), name);
  }

  void gbkNameShowsUnderChinesePrc() {
    KT_SKIP_UNLESS_STARTED_IN("zh_CN.UTF-8");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    Rig rig;
    rig.table.records = {makeRecord({1, 2, 3, 4, 5, 6}, {1, 1, 1, 1}, "\xC4\xE3\xBA\xC3", 3, {2, 2, 2, 2}, 5, 1, 2)};
    TFrmMain& w = rig.make();
    w.TimerTableTimer();
    QCOMPARE(cell(w, 0, kNameColumn), QString::fromUtf8("你好"));
  }

  void programIconBesideTheExecutableIsUsed_data() {
    QTest::addColumn<QString>("file");  // "none", "icon", "damaged"
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("no file: built-in icon") << "none" << false;
    QTest::newRow("an icon file") << "icon" << true;
    QTest::newRow("a damaged file: built-in icon, start goes on") << "damaged" << false;
  }
  void programIconBesideTheExecutableIsUsed() {
    QFETCH(QString, file);
    QFETCH(bool, fromFile);
    Rig rig;
    const QString path = rig.dir.filePath(QStringLiteral("Program.ico"));
    if (file == QLatin1String("icon")) {
      QImage red(32, 32, QImage::Format_ARGB32);
      red.fill(QColor(255, 0, 0));
      QImageWriter writer(path, "ico");
      QVERIFY2(writer.write(red), qPrintable(writer.errorString()));
    } else if (file == QLatin1String("damaged")) {
      QVERIFY(writeFile(path, QByteArray("\x00\x00\x01\x00\x05\x00garbage", 14)));
    }
    bool loaded = !fromFile;
    const QIcon icon = programIcon(rig.dir.path(), &loaded);
    QCOMPARE(loaded, fromFile);
    QVERIFY(!icon.isNull());
    TFrmMain& w = rig.make();
    QVERIFY(!rig.tray.icon.isNull());
    const QColor centre = rig.tray.icon.pixmap(32, 32).toImage().pixelColor(16, 16);
    QCOMPARE(centre == QColor(255, 0, 0), fromFile);
    QCOMPARE(w.windowIcon().cacheKey(), rig.tray.icon.cacheKey());
    QVERIFY(w.tableStarted());
  }

  void refreshesGoOnWhileParametersAreOpen() {
    Rig rig;
    TFrmMain& w = rig.make();
    int rowsSeenInDialog = -1;
    rig.answers << whenShown([&](QDialog& d) {
      rig.table.records = {makeRecord({1, 2, 3, 4, 5, 6}, {1, 1, 1, 1}, "A", 1, {2, 2, 2, 2}, 5, 1, 2),
                           makeRecord({1, 2, 3, 4, 5, 7}, {1, 1, 1, 1}, "B", 1, {2, 2, 2, 2}, 5, 1, 2)};
      (void)QTest::qWaitFor([&] { return w.model().rowCount() == 2; }, 15000);
      rowsSeenInDialog = w.model().rowCount();
      static_cast<TFrmSub&>(d).Button2->click();
    });
    w.MenuSetupClick();
    QCOMPARE(rowsSeenInDialog, 2);
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
