// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Timecast window with fakes at its seams: recorded library calls, recorded
// boxes, a fake tray and session, and ticks fired by the test.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "libaccess/testing/RecordingEntries.h"
#include "platform/Dialogs.h"
#include "platform/Session.h"
#include "platform/Tray.h"
#include "platform/testing/FakeSession.h"
#include "platform/testing/FakeTray.h"
#include "platform/testing/FontChecks.h"
#include "platform/testing/RecordingDialogs.h"
#include "timecast/MainForm.h"
#include "timecast/TickSource.h"
#include "timecast/testing/ManualTickSource.h"

using libaccess::testing::RecordingEntries;
using timecast::TFormMain;

namespace {

using Ops = std::vector<std::string>;
using Args = std::vector<int32_t>;

// Gives the adapter one address and the Ethernet type, the kind the window's adapter search takes;
// wirelessOnlyList changes the type afterwards.
platform::Adapter ethernet(const std::string& address, const std::string& mask) {
  platform::Adapter a;
  a.name = "eth";
  a.type = platform::kAdapterTypeEthernet;
  a.addresses.push_back({address, mask});
  return a;
}

platform::AdapterListResult loopbackList() { return {true, {ethernet("127.0.0.1", "255.0.0.0")}}; }

platform::AdapterListResult wirelessOnlyList() {
  platform::AdapterListResult list{true, {ethernet("192.168.1.20", "255.255.255.0")}};
  list.adapters[0].type = platform::kAdapterTypeWireless;
  return list;
}

// Everything a window is handed, faked; the window itself last.
struct Rig {
  RecordingEntries px;
  platform::testing::RecordingDialogs dialogs;
  platform::testing::FakeTray tray;
  platform::testing::FakeSession session;
  timecast::testing::ManualTickSource ticks;
  // The callback handed to the window returns a copy of this on each call, so a test can replace
  // the list between two syncs and the next sync sees the new one.
  platform::AdapterListResult adapters = loopbackList();
  // Shows whether, and how often, a sync got as far as the adapter search of the network path.
  int adapterReads = 0;
  // Members are built in order and destroyed in reverse, so the fakes above exist before the
  // window's constructor uses them (it already sets the 10 ms interval on ticks) and are still
  // there while the window is torn down. The callback captures this, which ties the window to this
  // one Rig object.
  TFormMain window{{px, dialogs, tray,
                    [this] {
                      ++adapterReads;
                      return adapters;
                    },
                    ticks, session}};

  template <typename T>
  T* find(const char* name) {
    // The lookup goes by object name and widget type. A missing or renamed control ends the run
    // here with its name, so callers can use the result without a null check.
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QCheckBox* ck(const char* name) { return find<QCheckBox>(name); }
  QComboBox* cb(const char* name) { return find<QComboBox>(name); }
  QLineEdit* port() { return find<QLineEdit>("edUDPPort"); }

  // Fires count ticks; after each, the calls it queued run, as the event loop
  // runs them between two ticks of the real timer.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      ticks.fire();
      // Work the window posts during a tick, such as opening the error box, runs here. With a
      // whileOpen callback set, that callback therefore runs inside this call and may itself call
      // tick() again.
      QCoreApplication::sendPostedEvents();
    }
  }
  // Binds, and handles the first tick: the next tick is the first expiry.
  void start() {
    // FormShow is called directly, so the library gets bound without putting a window on the
    // screen. The tick that follows leaves the countdown at 1, which is why the next one syncs.
    window.FormShow();
    tick();
  }
  // Makes the next tick an expiry (as picking the current period does) and fires it.
  void expireNow() {
    // This only shortens the countdown; the sync itself happens in the tick. Changes to controls
    // made before this call are therefore seen by that sync.
    window.cbPeriodChange();
    tick();
  }
  // Counts attempts to open the serial port, failed ones included. It stays at 0 when ckSerial is
  // not ticked, even though the schedule expires; tests of the network path look at PX_NetInitial
  // or adapterReads instead.
  int syncsSeen() const { return px.count("PX_ComInitial"); }
};

}  // namespace

// QtTest runs the private slots as tests, and a slot whose name ends in _data only supplies the
// rows for the slot it is named after. Tests share no state: each builds its own window and fakes,
// fires ticks by hand in most cases, and then compares the recorded library calls, boxes and tray
// calls. Simulated hours pass at once because the schedule counts ticks, not elapsed time.
class TestMainForm : public QObject {
  Q_OBJECT

 private slots:
  // --- window and controls ------------------------------------------------

  void startsWithItsBuiltInSettings() {
    Rig rig;
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("KT5200 Clock Sync"));
    QCOMPARE(rig.window.size(), QSize(237, 216));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(rig.window.minimumSize(), rig.window.maximumSize());
    const Qt::WindowFlags flags = rig.window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::Tool));  // its own taskbar entry while shown
    // An empty result means the font rule holds; otherwise the text says what is wrong and becomes
    // the failure message.
    const QString broken = platform::testing::tahomaRuleBroken(rig.window.font());
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    QCOMPARE(rig.window.font().pixelSize(), 11);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack, because the centre of a rectangle is rounded to whole pixels and the
    // window and the screen area may round differently.
    QVERIFY(qAbs(rig.window.geometry().center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(rig.window.geometry().center().y() - area.center().y()) <= 1);

    struct Caption {
      const char* name;
      QString text;
    };
    for (const Caption& c :
         {Caption{"ckSerial", "Serial Port"}, Caption{"ckNet", "  Network"}, Caption{"ckBroadcase", "Broadcast Mode"}})
      QCOMPARE(rig.ck(c.name)->text(), c.text);
    for (const Caption& c : {Caption{"lblPort", "Serial lPort"}, Caption{"lblBaud", "Baud rate"},
                             Caption{"lblUDPPort", "UDP port"}, Caption{"lblPeriod", "Clocking Period"}})
      QCOMPARE(rig.find<QLabel>(c.name)->text(), c.text);

    QVERIFY(!rig.ck("ckSerial")->isChecked());
    QVERIFY(!rig.ck("ckNet")->isChecked());
    QVERIFY(rig.ck("ckBroadcase")->isChecked());
    // Ticked and disabled together: broadcast is shown as a fixed choice that the operator cannot
    // change.
    QVERIFY(!rig.ck("ckBroadcase")->isEnabled());
    QCOMPARE(rig.port()->text(), QStringLiteral("59437"));
    QCOMPARE(rig.port()->maxLength(), 5);

    struct PickList {
      const char* name;
      QStringList entries;
      int selected;
    };
    // The selected numbers below are list indexes from 0, so 5 in this list is COM6, 2 in the baud
    // list is 38400 and 3 in the period list is one hour, the 3600 seconds seen in the schedule
    // tests.
    QStringList ports;
    for (int n = 1; n <= 19; ++n) ports << QStringLiteral("COM%1").arg(n);
    for (const PickList& p :
         {PickList{"cbPort", ports, 5}, PickList{"cbBaud", {"9600", "19200", "38400", "57600", "115200"}, 2},
          PickList{"cbPeriod", {"5分钟", "10分钟", "30分钟", "1小时", "2小时", "4小时"}, 3}}) {
      QComboBox* c = rig.cb(p.name);
      QStringList entries;
      for (int i = 0; i < c->count(); ++i) entries << c->itemText(i);
      QCOMPARE(entries, p.entries);
      QCOMPARE(c->currentIndex(), p.selected);
      QVERIFY(!c->isEditable());
    }
    // The window has not been shown, so isVisible() would be false for any child. isVisibleTo asks
    // whether the label would appear once its window does.
    QVERIFY(!rig.find<QLabel>("MainIcon")->isVisibleTo(&rig.window));
  }

  void tabMovesThroughControlsInOrder() {
    // Broadcast Mode is disabled and has no stop; the order wraps round.
    Rig rig;
    // cbPort stands at both ends so that the last step checks the wrap from cbPeriod back to the
    // first stop.
    const QStringList order{"cbPort", "cbBaud", "ckSerial", "edUDPPort", "ckNet", "cbPeriod", "cbPort"};
    QWidget* w = rig.window.nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled()) w = w->nextInFocusChain();
    QCOMPARE(w->objectName(), order[0]);
    for (int i = 1; i < order.size(); ++i) {
      // The focus chain is a ring that also holds the window itself, labels and group boxes, so
      // the walk skips whatever the Tab key would not stop at.
      do {
        w = w->nextInFocusChain();
      } while (w == &rig.window || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
               !w->isVisibleTo(&rig.window));
      QCOMPARE(w->objectName(), order[i]);
    }
    // The shown window starts on the first stop.
    rig.window.show();
    rig.window.activateWindow();
    // Qt reports a focus widget only for an active window, so the comparison below would see null
    // if it ran before activation.
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QCOMPARE(QApplication::focusWidget(), rig.cb("cbPort"));
  }

  void checkBoxesDoNotDisableTheirGroups() {
    Rig rig;
    for (bool on : {true, false}) {
      rig.ck("ckSerial")->setChecked(on);
      rig.ck("ckNet")->setChecked(on);
      QVERIFY(rig.cb("cbPort")->isEnabled());
      QVERIFY(rig.cb("cbBaud")->isEnabled());
      QVERIFY(rig.port()->isEnabled());
    }
  }

  void portFieldTakesTypedDigitsOnlyAndAtMostFive() {
    Rig rig;
    rig.window.show();
    rig.port()->clear();
    // Nine digits are typed among the other characters. The rejected characters take up no room,
    // so the first five digits, 12345, fill the field and 6 to 9 are refused.
    QTest::keyClicks(rig.port(), QStringLiteral("1a2-3 b456789"));
    QCOMPARE(rig.port()->text(), QStringLiteral("12345"));
  }

  void broadcastBoxCannotBeCleared() {
    Rig rig;
    rig.window.show();
    QTest::mouseClick(rig.ck("ckBroadcase"), Qt::LeftButton);
    QVERIFY(rig.ck("ckBroadcase")->isChecked());
  }

  // --- schedule -----------------------------------------------------------

  void firstTickSwitchesToOneSecondAndArmsTheFirstSync() {
    Rig rig;
    // The constructor alone sets 10 ms and starts the ticks; showing the window is not needed for
    // that.
    QCOMPARE(rig.ticks.intervalsSet, QList<int>{10});
    QVERIFY(rig.ticks.isActive());
    QVERIFY(rig.window.firstTick());
    QCOMPARE(rig.window.countdown(), 0);

    rig.ck("ckSerial")->setChecked(true);
    rig.window.FormShow();
    rig.tick();
    QCOMPARE(rig.ticks.intervalsSet, (QList<int>{10, 1000}));
    QVERIFY(!rig.window.firstTick());
    // The countdown goes from 0 to 1 here, so the second tick brings it back to 0, syncs and loads
    // the hour: 3600 below.
    QCOMPARE(rig.window.countdown(), 1);
    QCOMPARE(rig.syncsSeen(), 0);  // no sync on the first tick

    rig.tick();
    QCOMPARE(rig.syncsSeen(), 1);  // the second tick syncs
    QCOMPARE(rig.window.countdown(), 3600);
    rig.tick(5);
    QCOMPARE(rig.ticks.intervalsSet, (QList<int>{10, 1000}));  // 1000 ms for good
  }

  void realTimerIsPreciseAndSwitchesToOneSecond() {
    RecordingEntries px;
    platform::testing::RecordingDialogs dialogs;
    platform::testing::FakeTray tray;
    timecast::TimerTickSource ticks;
    platform::testing::FakeSession session;
    // The window is declared after the tick source and the fakes, so it is destroyed before them.
    TFormMain window({px, dialogs, tray, loopbackList, ticks, session});
    QCOMPARE(ticks.timer().objectName(), QStringLiteral("Timer"));
    QCOMPARE(ticks.timerType(), Qt::PreciseTimer);
    QVERIFY(ticks.isActive());
    QCOMPARE(ticks.interval(), 10);
    // Runs the event loop until the real timer has delivered its first tick. That takes about 10
    // ms; the 10 seconds only allow for a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(!window.firstTick(), 10000);
    QCOMPARE(ticks.interval(), 1000);
    QVERIFY(ticks.isActive());
    QCOMPARE(ticks.timerType(), Qt::PreciseTimer);
  }

  void eachPeriodEntrySpacesTheSyncs_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("seconds");
    QTest::newRow("5分钟") << 0 << 300;
    QTest::newRow("10分钟") << 1 << 600;
    QTest::newRow("30分钟") << 2 << 1800;
    QTest::newRow("1小时") << 3 << 3600;
    QTest::newRow("2小时") << 4 << 7200;
    QTest::newRow("4小时") << 5 << 14400;
    // Index -1 is a combo box with nothing selected. The window then uses 14400 seconds, the same
    // as the last entry.
    QTest::newRow("no selection") << -1 << 14400;
  }
  void eachPeriodEntrySpacesTheSyncs() {
    QFETCH(int, index);
    QFETCH(int, seconds);
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    // Set before the first expiry, because the period is read when the countdown is reloaded. A
    // change made later would only count from the following expiry.
    rig.cb("cbPeriod")->setCurrentIndex(index);
    rig.start();
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 1);
    for (int round = 2; round <= 3; ++round) {
      // For the 300 second row the first sync has just loaded 300; 299 ticks leave the countdown
      // at 1 with no new sync, and one more syncs and loads 300 again. Two rounds show that the
      // spacing does not drift by a tick.
      rig.tick(seconds - 1);
      QCOMPARE(rig.syncsSeen(), round - 1);
      rig.tick();
      QCOMPARE(rig.syncsSeen(), round);
    }
  }

  void pickingAnEntryMakesTheNextTickAnExpiry_data() {
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("seconds");
    // activated is emitted even when the operator picks the entry that is already selected, so
    // this row shows that such a pick also forces a sync.
    QTest::newRow("the current entry") << 3 << 3600;
    QTest::newRow("5分钟") << 0 << 300;
    QTest::newRow("4小时") << 5 << 14400;
  }
  void pickingAnEntryMakesTheNextTickAnExpiry() {
    QFETCH(int, picked);
    QFETCH(int, seconds);
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.start();
    // The first of these ticks syncs and loads 3600, and the other 99 leave 3501, so the sync
    // after the pick cannot come from the schedule running out.
    rig.tick(100);  // first sync, then well into the hour
    QCOMPARE(rig.syncsSeen(), 1);

    QComboBox* period = rig.cb("cbPeriod");
    // setCurrentIndex from code does not emit activated, so the signal has to be emitted
    // separately to stand for a pick.
    period->setCurrentIndex(picked);
    emit period->activated(picked);  // what the list emits when the operator picks
    QCOMPARE(rig.syncsSeen(), 1);    // nothing until the next tick
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 2);
    QCOMPARE(rig.window.countdown(), seconds);  // the new period is loaded only now
    rig.tick(seconds - 1);
    QCOMPARE(rig.syncsSeen(), 2);
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 3);
  }

  void pickingWithTheKeyboardCounts() {
    Rig rig;
    rig.window.show();
    rig.ck("ckSerial")->setChecked(true);
    rig.tick(2);
    QCOMPARE(rig.syncsSeen(), 1);
    rig.tick(10);
    // On a closed combo box the key moves the selection by one and emits activated, so this goes
    // through the same path as a pick from the list.
    QTest::keyClick(rig.cb("cbPeriod"), Qt::Key_Up);  // "1小时" -> "30分钟"
    QCOMPARE(rig.cb("cbPeriod")->currentIndex(), 2);
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 2);
    QCOMPARE(rig.window.countdown(), 1800);
  }

  void programmaticIndexChangeIsNotAPick() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.start();
    rig.tick(10);
    // The countdown has about an hour left and keeps running. Only activated shortens it, so the
    // tick below must not sync.
    rig.cb("cbPeriod")->setCurrentIndex(0);
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 1);
  }

  void bothPathsOffExpireOnScheduleAndSendNothing() {
    Rig rig;
    rig.cb("cbPeriod")->setCurrentIndex(0);
    rig.start();
    rig.tick();
    QCOMPARE(rig.window.countdown(), 300);  // an expiry happened
    // 299 ticks count down to 1 and the 300th reloads 300, so an equal value here means a second
    // full period has passed, not that the countdown stood still.
    rig.tick(300);
    QCOMPARE(rig.window.countdown(), 300);
    QVERIFY(rig.px.calls.empty());
    QCOMPARE(rig.adapterReads, 0);
    QVERIFY(rig.dialogs.boxes.isEmpty());
  }

  void failedSyncLeavesTheNextExpiryOnePeriodAway() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.ck("ckNet")->setChecked(true);
    rig.port()->clear();                    // conversion error at each network path
    // setDefault makes every open return 1, while script() in other tests supplies the result of
    // the first call only. A result other than 0 means the open failed.
    rig.px.setDefault("PX_ComInitial", 1);  // and every serial open fails
    rig.cb("cbPeriod")->setCurrentIndex(0);
    rig.start();
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 1);
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.window.countdown(), 300);
    // The countdown is reloaded whatever the outcome of the sync, so a failure brings no early
    // retry: 299 quiet ticks, then the next attempt at the 300th.
    rig.tick(299);
    QCOMPARE(rig.syncsSeen(), 1);
    rig.tick();
    QCOMPARE(rig.syncsSeen(), 2);
    QCOMPARE(rig.dialogs.boxes.size(), 2);
  }

  void failedBindEndsTheProgramSilently() {
    Rig rig;
    // Must be set before show(), since showing the window is what binds the library.
    rig.px.bindResult = false;
    rig.ck("ckSerial")->setChecked(true);
    rig.ck("ckNet")->setChecked(true);
    rig.window.show();
    QCOMPARE(rig.px.bindCalls, 1);
    // The exit is requested through the dialogs object, which only records it here. The test
    // therefore goes on running and can fire the ticks below.
    QCOMPARE(rig.dialogs.exitRequests, 1);
    QVERIFY(rig.dialogs.boxes.isEmpty());
    rig.tick(3);  // ticks that arrive before the exit call nothing
    QVERIFY(rig.px.calls.empty());
  }

  void showingBindsTheLibraryBeforeAnySync() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    QCOMPARE(rig.px.bindCalls, 0);
    rig.window.show();
    QCOMPARE(rig.px.bindCalls, 1);
    QCOMPARE(rig.dialogs.exitRequests, 0);
    rig.tick(2);
    QCOMPARE(rig.syncsSeen(), 1);
  }

  // --- dispatch -----------------------------------------------------------

  void serialPathArguments_data() {
    // The list index counts from 0 and the port number from 1, so index 9 must reach the library
    // as port 10. The baud rate is passed as the number in the list, not as its index.
    QTest::addColumn<int>("portIndex");
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::newRow("defaults COM6 38400") << 5 << 2 << 6 << 38400;
    QTest::newRow("COM1 9600") << 0 << 0 << 1 << 9600;
    QTest::newRow("COM2 19200") << 1 << 1 << 2 << 19200;
    QTest::newRow("COM10 57600") << 9 << 3 << 10 << 57600;
    QTest::newRow("COM19 115200") << 18 << 4 << 19 << 115200;
  }
  void serialPathArguments() {
    QFETCH(int, portIndex);
    QFETCH(int, baudIndex);
    QFETCH(int, port);
    QFETCH(int, baud);
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.cb("cbPort")->setCurrentIndex(portIndex);
    rig.cb("cbBaud")->setCurrentIndex(baudIndex);
    rig.start();
    rig.tick();
    QCOMPARE(rig.px.ops(), (Ops{"PX_ComInitial", "PX_SetClock", "PX_Close"}));
    // The first argument, 11, is the same in all three calls; PX_SetClock and PX_Close take
    // nothing else.
    QCOMPARE(rig.px.calls[0].args, (Args{11, port, baud, 0, 1, 255}));
    QCOMPARE(rig.px.calls[1].args, Args{11});
    QCOMPARE(rig.px.calls[2].args, Args{11});
    QCOMPARE(rig.adapterReads, 0);
  }

  void failedSerialOpenIsNotClosedAndNetworkStillRuns() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.ck("ckNet")->setChecked(true);
    rig.px.script("PX_ComInitial", {7});
    rig.start();
    rig.tick();
    // There is no PX_SetClock or PX_Close between the two opens: a failed serial open ends that
    // path at once, shows no box and does not hold back the network path.
    QCOMPARE(rig.px.ops(), (Ops{"PX_ComInitial", "PX_NetInitial", "PX_SetClock", "PX_Close"}));
    QVERIFY(rig.dialogs.boxes.isEmpty());
  }

  void failedNetworkOpenIsNotClosed() {
    Rig rig;
    rig.ck("ckNet")->setChecked(true);
    // A negative result counts as a failure just like the positive ones used for the serial port.
    // Only the first call gets it, so the open at the next expiry succeeds.
    rig.px.script("PX_NetInitial", {-1});
    rig.start();
    rig.tick();
    QCOMPARE(rig.px.ops(), Ops{"PX_NetInitial"});
    rig.expireNow();  // not retried before the next expiry, and then as usual
    QCOMPARE(rig.px.ops(), (Ops{"PX_NetInitial", "PX_NetInitial", "PX_SetClock", "PX_Close"}));
  }

  void serialPathEndsBeforeTheNetworkPathOpens() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.ck("ckNet")->setChecked(true);
    // Starts at -1 so that an open that never happens cannot be mistaken for one with no adapter
    // read before it.
    int readsAtNetOpen = -1;
    rig.px.onCall = [&](const libaccess::testing::Call& c) {
      if (c.op == "PX_ComInitial") QCOMPARE(rig.adapterReads, 0);  // the adapter search comes after
      if (c.op == "PX_NetInitial") readsAtNetOpen = rig.adapterReads;
    };
    rig.start();
    rig.tick();
    QCOMPARE(rig.px.ops(),
             (Ops{"PX_ComInitial", "PX_SetClock", "PX_Close", "PX_NetInitial", "PX_SetClock", "PX_Close"}));
    QCOMPARE(readsAtNetOpen, 1);
  }

  void networkPathArguments_data() {
    QTest::addColumn<QString>("portText");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("adapterCase");  // 0 loopback, 1 192.168.1.20/24, 2 down first then 10.0.5.7/16
    QTest::newRow("default port, loopback") << "59437" << 59437 << "127.255.255.255" << 0;
    // The text is converted to a 32-bit integer and handed on with no limit to the port range, so
    // 99999 reaches the library unchanged.
    QTest::newRow("99999 passed as is") << "99999" << 99999 << "127.255.255.255" << 0;
    QTest::newRow("0 passed as is") << "0" << 0 << "127.255.255.255" << 0;
    QTest::newRow("leading zeros") << "00080" << 80 << "127.255.255.255" << 0;
    QTest::newRow("class C subnet") << "59437" << 59437 << "192.168.1.255" << 1;
    QTest::newRow("disconnected first adapter") << "1" << 1 << "10.0.255.255" << 2;
  }
  void networkPathArguments() {
    QFETCH(QString, portText);
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(int, adapterCase);
    Rig rig;
    // Only recorded: the fake library sends nothing anywhere.
    if (adapterCase == 1) rig.adapters = {true, {ethernet("192.168.1.20", "255.255.255.0")}};
    if (adapterCase == 2) rig.adapters = {true, {ethernet("0.0.0.0", "0.0.0.0"), ethernet("10.0.5.7", "255.255.0.0")}};
    rig.ck("ckNet")->setChecked(true);
    rig.port()->setText(portText);
    rig.start();
    rig.tick();
    QCOMPARE(rig.px.ops(), (Ops{"PX_NetInitial", "PX_SetClock", "PX_Close"}));
    // The port is the last of the integer arguments and the broadcast address is the second of the
    // text arguments; the recorder keeps the two kinds in separate lists.
    QCOMPARE(rig.px.calls[0].args, (Args{11, 0, 1, port}));
    QCOMPARE(rig.px.calls[0].texts, (std::vector<std::string>{"", address.toStdString()}));
    QCOMPARE(rig.px.calls[1].args, Args{11});
    QCOMPARE(rig.px.calls[2].args, Args{11});
  }

  void noUsableAdapterSkipsTheNetworkPathEvenWithAnEmptyPort_data() {
    QTest::addColumn<int>("listCase");
    QTest::newRow("only wireless") << 0;
    QTest::newRow("list unreadable") << 1;
    QTest::newRow("no adapters") << 2;
  }
  void noUsableAdapterSkipsTheNetworkPathEvenWithAnEmptyPort() {
    QFETCH(int, listCase);
    Rig rig;
    // The first member of the result tells whether the list could be read: case 1 gives false with
    // no adapters, case 2 gives true with no adapters. Both must end the network path in the same
    // silent way.
    rig.adapters = listCase == 0 ? wirelessOnlyList() : platform::AdapterListResult{listCase == 2, {}};
    rig.ck("ckNet")->setChecked(true);
    // With a usable adapter this empty text would open the conversion error box. That no box
    // appears shows that the adapter search comes before the port text is converted.
    rig.port()->clear();
    rig.start();
    rig.tick();
    rig.expireNow();
    QCOMPARE(rig.adapterReads, 2);  // read afresh at every sync
    QVERIFY(rig.px.calls.empty());
    QVERIFY(rig.dialogs.boxes.isEmpty());
  }

  void settingsAreReadAtEachSync() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.start();
    rig.tick();
    QCOMPARE(rig.px.calls.back().op, std::string("PX_Close"));
    // Empties the recording so that the indexes below count from the second sync: calls 0 to 2 are
    // the serial path and 3 to 5 the network path.
    rig.px.clearCalls();

    // Changes take effect at the next expiry, not before.
    rig.cb("cbPort")->setCurrentIndex(1);
    rig.cb("cbBaud")->setCurrentIndex(4);
    rig.ck("ckNet")->setChecked(true);
    rig.port()->setText(QStringLiteral("1234"));
    rig.adapters = {true, {ethernet("10.0.5.7", "255.255.0.0")}};
    rig.tick(5);
    QVERIFY(rig.px.calls.empty());

    rig.expireNow();
    QCOMPARE(rig.px.calls.size(), size_t{6});
    QCOMPARE(rig.px.calls[0].args, (Args{11, 2, 115200, 0, 1, 255}));
    QCOMPARE(rig.px.calls[3].args, (Args{11, 0, 1, 1234}));
    QCOMPARE(rig.px.calls[3].texts[1], std::string("10.0.255.255"));
    rig.px.clearCalls();

    rig.ck("ckSerial")->setChecked(false);
    rig.ck("ckNet")->setChecked(false);
    rig.expireNow();
    QVERIFY(rig.px.calls.empty());
  }

  void badPortTextShowsTheConversionErrorAfterTheSerialPath() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.ck("ckNet")->setChecked(true);
    rig.port()->clear();
    Ops opsWhileOpen;
    // Takes a copy of the calls at the moment the box opens. Looking only after the tick could not
    // show that the serial port was already closed by then.
    rig.dialogs.whileOpen = [&](const platform::testing::RecordingDialogs::Box&) { opsWhileOpen = rig.px.ops(); };
    rig.start();
    rig.tick();
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QVERIFY(rig.dialogs.boxes[0].exception);
    QCOMPARE(rig.dialogs.boxes[0].text, QStringLiteral("'' is not a valid integer value"));
    QCOMPARE(opsWhileOpen, (Ops{"PX_ComInitial", "PX_SetClock", "PX_Close"}));
    QCOMPARE(rig.px.count("PX_NetInitial"), 0);

    rig.expireNow();  // shown again at every expiry until a port is entered
    QCOMPARE(rig.dialogs.boxes.size(), 2);
    rig.port()->setText(QStringLiteral("59437"));
    rig.expireNow();
    QCOMPARE(rig.dialogs.boxes.size(), 2);
    QCOMPARE(rig.px.count("PX_NetInitial"), 1);
  }

  void textSetFromOutsideThatIsNotAnIntegerIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "5a9";
    QTest::newRow("blank") << " ";
    // Eleven digits, well past 2147483647, the largest value a signed 32-bit integer holds.
    QTest::newRow("too large for 32 bits") << "99999999999";
  }
  void textSetFromOutsideThatIsNotAnIntegerIsRefused() {
    QFETCH(QString, text);
    Rig rig;
    rig.ck("ckNet")->setChecked(true);
    // The field normally stops at five characters and would cut 99999999999 down to 99999, which
    // converts without error, so the limit is raised first.
    rig.port()->setMaxLength(32767);
    rig.port()->setText(text);  // bypasses the typing filter
    rig.start();
    rig.tick();
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QVERIFY(rig.dialogs.boxes[0].text.contains(QStringLiteral("is not a valid integer value")));
    QVERIFY(rig.px.calls.empty());
  }

  void atMostOneErrorBoxIsOpen() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.ck("ckNet")->setChecked(true);
    rig.port()->clear();
    int opened = 0;
    int countdownInBox = 0;
    rig.dialogs.whileOpen = [&](const platform::testing::RecordingDialogs::Box&) {
      // If the window did open a second box, its callback must not fire more expiries, or the
      // boxes would nest without end. The count then fails the check on opened below instead.
      if (++opened > 1) return;  // a nested box: counted, answered at once
      QVERIFY(rig.window.errorBoxOpen());
      // The box opens after the tick's handler has returned, so the timer
      // goes on delivering ticks through the box's modal loop.
      QVERIFY(!rig.ticks.inHandler());
      rig.tick(5);
      countdownInBox = rig.window.countdown();
      // Expiries that the box's modal loop delivers while it is open.
      for (int i = 0; i < 3; ++i) rig.expireNow();
    };
    rig.start();
    rig.tick();
    QCOMPARE(opened, 1);
    QCOMPARE(rig.ticks.ticksDropped, 0);
    // The expiry that queued the box had already loaded 3600, and the five ticks fired inside the
    // box each took one off, which gives 3595.
    QCOMPARE(countdownInBox, 3600 - 5);
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.syncsSeen(), 4);  // the serial path ran at each of the four expiries
    QCOMPARE(rig.px.count("PX_Close"), 4);
    QCOMPARE(rig.px.count("PX_NetInitial"), 0);
    // Four expiries but one read: while the box is open the network path stops before it looks for
    // an adapter, and only the serial path goes on.
    QCOMPARE(rig.adapterReads, 1);  // the network path waits for the box to close
    QVERIFY(!rig.window.errorBoxOpen());

    rig.dialogs.whileOpen = nullptr;
    rig.expireNow();  // once closed, the next expiry shows it again
    QCOMPARE(rig.dialogs.boxes.size(), 2);
  }

  void errorBoxWaitingToOpenKeepsItsOneBox() {
    // Two expiries before the event loop gets to the queued box: still one box.
    Rig rig;
    rig.ck("ckNet")->setChecked(true);
    rig.port()->clear();
    rig.start();
    // Fired directly rather than through tick(), which would also deliver the posted event and
    // open the box at once.
    rig.ticks.fire();
    QVERIFY(rig.dialogs.boxes.isEmpty());  // waiting for the handler to return
    // The flag is already set when the box is queued, not when it appears. Without that, the
    // second expiry below would queue another box.
    QVERIFY(rig.window.errorBoxOpen());
    rig.window.cbPeriodChange();
    rig.ticks.fire();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.adapterReads, 1);
    QVERIFY(!rig.window.errorBoxOpen());
  }

  void realErrorBoxStaysSingleWhileExpiriesRunInItsLoop() {
    RecordingEntries px;
    // The real dialogs open a true QMessageBox with its own modal loop, so this test covers what
    // RecordingDialogs can only imitate.
    platform::QtDialogs dialogs;
    platform::testing::FakeTray tray;
    timecast::testing::ManualTickSource ticks;
    platform::testing::FakeSession session;
    TFormMain window({px, dialogs, tray, loopbackList, ticks, session});
    window.findChild<QCheckBox*>("ckSerial")->setChecked(true);
    window.findChild<QCheckBox*>("ckNet")->setChecked(true);
    window.findChild<QLineEdit*>("edUDPPort")->clear();
    window.FormShow();
    ticks.fire();

    auto openBoxes = [] {
      QList<QMessageBox*> open;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) open << box;
      return open;
    };
    // Closes whatever boxes are open, a while after they opened, noting the most seen at once.
    int mostOpen = 0;
    QTimer closer;
    closer.setInterval(200);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      const QList<QMessageBox*> open = openBoxes();
      mostOpen = std::max(mostOpen, static_cast<int>(open.size()));
      // done() ends the modal loop of the box. Without it the sendPostedEvents call further down
      // would not return.
      for (QMessageBox* box : open) box->done(QMessageBox::Ok);
    });
    // Three expiries delivered by the open box's modal loop.
    int delivered = 0;
    // No event loop runs until the box opens its own, so this fires inside that loop, while the
    // box is on the screen.
    QTimer::singleShot(20, [&] {
      mostOpen = std::max(mostOpen, static_cast<int>(openBoxes().size()));
      closer.start();  // also closes any box these expiries might stack on top
      for (int i = 0; i < 3; ++i) {
        window.cbPeriodChange();
        delivered += ticks.fire() ? 1 : 0;
      }
    });
    ticks.fire();  // the expiry that queues the box
    QVERIFY(openBoxes().isEmpty());
    QCoreApplication::sendPostedEvents();  // opens it; returns once it is closed
    closer.stop();
    QCOMPARE(mostOpen, 1);
    QCOMPARE(delivered, 3);
    // One sync from the expiry that queued the box and three from those delivered while it was
    // open.
    QCOMPARE(px.count("PX_ComInitial"), 4);
    QCOMPARE(px.count("PX_NetInitial"), 0);
    QVERIFY(openBoxes().isEmpty());
  }

  // --- tray -----------------------------------------------------------------

  void everyCloseHidesWithOneTrayIcon() {
    Rig rig;
    rig.ck("ckSerial")->setChecked(true);
    rig.window.show();
    QVERIFY(rig.window.isVisible());
    // The title-bar button or Alt+F4 (close()) and a close message from outside.
    for (int round = 0; round < 4; ++round) {
      if (round % 2 == 0) {
        // close() returns false when the window ignores the close event, which is how it stays
        // alive behind the tray icon.
        QVERIFY(!rig.window.close());
      } else {
        QCloseEvent event;
        QCoreApplication::sendEvent(&rig.window, &event);
        // A QCloseEvent starts out accepted, so this holds only if the window's handler has
        // ignored it.
        QVERIFY(!event.isAccepted());
      }
      QVERIFY(rig.window.isHidden());
      QCOMPARE(rig.tray.iconsAdded, 1);
      // The window asks the tray to add its icon at each close, even when it is already hidden.
      // The tray reports one icon added however often it is asked.
      QCOMPARE(rig.tray.addCalls, round + 1);
    }
    QVERIFY(rig.tray.isShown());
    QCOMPARE(rig.tray.removeCalls, 0);
    QCOMPARE(rig.tray.toolTip, QStringLiteral("KT5200校时"));
    const QList<QSize> sizes = rig.tray.icon.availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(!rig.tray.icon.pixmap(16, 16).toImage().isNull());

    rig.tick(2);  // the schedule goes on behind the icon
    QCOMPARE(rig.syncsSeen(), 1);
  }

  void trayIconIsDrawn() {
    const QIcon icon = timecast::makeTrayIcon();
    for (int size : {32, 16}) {
      const QImage image = icon.pixmap(size, size).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      QVERIFY(image.pixelColor(size / 2, size / 2).alpha() > 0);  // something drawn in the middle
      QCOMPARE(image.pixelColor(0, 0).alpha(), 0);                // round face: corners clear
    }
  }

  void clicksOnTheTrayIconDoNothing() {
    Rig rig;
    rig.window.show();
    rig.window.close();
    rig.px.clearCalls();
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context,
                        QSystemTrayIcon::MiddleClick}) {
      emit rig.tray.activated(reason);
      // Gives any reaction that was queued rather than run directly the chance to show the window
      // before the check.
      QCoreApplication::processEvents();
      QVERIFY(rig.window.isHidden());
    }
    QCOMPARE(rig.tray.addCalls, 1);
    QCOMPARE(rig.tray.removeCalls, 0);
    QVERIFY(rig.px.calls.empty());
    QVERIFY(rig.dialogs.boxes.isEmpty());
    QCOMPARE(rig.dialogs.exitRequests, 0);
  }

  void minimisingAddsNoIcon() {
    Rig rig;
    rig.window.show();
    rig.window.showMinimized();
    QVERIFY(rig.window.isMinimized());
    // A minimised window is not hidden and keeps its taskbar entry, so it needs no tray icon to
    // stay within reach.
    QVERIFY(!rig.window.isHidden());
    QCOMPARE(rig.tray.addCalls, 0);
  }

  void withoutANotificationAreaACloseMinimises() {
    Rig rig;
    // With no tray to hold an icon, a hidden window could not be seen anywhere, so a close
    // minimises it instead.
    rig.tray.available = false;
    rig.ck("ckSerial")->setChecked(true);
    rig.window.show();
    // The second round closes a window that is already minimised, which must again be refused and
    // leave it as it is.
    for (int round = 0; round < 2; ++round) {
      QVERIFY(!rig.window.close());
      QVERIFY(!rig.window.isHidden());
      QVERIFY(rig.window.isMinimized());
    }
    QCOMPARE(rig.tray.addCalls, 0);
    rig.tick(2);
    QCOMPARE(rig.syncsSeen(), 1);
  }

  void endOfSessionQueryIsAnsweredNo() {
    Rig rig;
    rig.window.show();
    // false is the window's answer that the session should not end. As a side effect it hides
    // behind its tray icon, just as a close does.
    QVERIFY(!rig.session.queryEnd());
    QVERIFY(rig.window.isHidden());
    QCOMPARE(rig.tray.iconsAdded, 1);
    QVERIFY(!rig.session.queryEnd());  // asked again while hidden
    QCOMPARE(rig.tray.iconsAdded, 1);
    QCOMPARE(rig.dialogs.exitRequests, 0);
  }
};

// Supplies a main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainForm)
#include "MainFormTest.moc"
