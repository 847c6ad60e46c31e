// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The settings workflow of the main window over a recording entry table and
// recording dialogs: what reaches the library, which boxes show, how the two
// buttons move.
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "libaccess/testing/RecordingEntries.h"
#include "platform/Application.h"
#include "platform/testing/RecordingDialogs.h"
#include "setcard/FormMain.h"

using libaccess::testing::RecordingEntries;
using platform::BoxIcon;

// Lets QTest hold a BoxIcon in a data column, as outcomesOfConnectAndSet_data does. The macro has
// to stand at global scope and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(platform::BoxIcon)

namespace {

// Positions in the window's lists, not the values they stand for: baud 2 is the third entry,
// 38400. The defaults match what a fresh window has selected, as the "defaults" row of the Connect
// test shows.
struct Selection {
  int port = 0, baud = 2, timeout = 0, retries = 0, address = 0;
};

// A window over the two recorders. The form works on these same objects, so they are declared
// before it: they are built first and destroyed after it. Moving form up would leave it with
// recorders that do not exist yet.
struct Rig {
  RecordingEntries library;
  platform::testing::RecordingDialogs dialogs;
  std::unique_ptr<setcard::TMainForm> form;

  // The window is built but not shown. Binding the library happens on show, so a test can still
  // set bindResult, scripts and hooks between the constructor and show().
  Rig() : form(new setcard::TMainForm({library, dialogs})) {}
  // A failed QVERIFY in here returns from show() only. The calling test is marked as failed but
  // runs on.
  void show() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  // Takes list positions and sets them without any call to the library. The handlers read the
  // lists when they run, so a test can select once for Connect and again for Set.
  void select(const Selection& s) {
    form->FrmCommPort->cbPort->setCurrentIndex(s.port);
    form->FrmCommPort->cbBaud->setCurrentIndex(s.baud);
    form->FrmCommPort->cbTO->setCurrentIndex(s.timeout);
    form->FrmCommPort->cbRetries->setCurrentIndex(s.retries);
    form->cbLEDNum->setCurrentIndex(s.address);
  }
  // Connect first, then Set; expected pairs have to keep this order.
  std::pair<bool, bool> buttons() const { return {form->bnInit->isEnabled(), form->btnSetSysConfig->isEnabled()}; }
};

QVector<int> ints(const std::vector<int32_t>& v) { return QVector<int>(v.begin(), v.end()); }

// The names of the recorded calls in call order, so that one comparison covers both which entries
// were called and in what sequence. Arguments are checked separately.
QStringList opNames(const RecordingEntries& library) {
  QStringList out;
  for (const std::string& op : library.ops()) out << QString::fromStdString(op);
  return out;
}

}  // namespace

// Each case builds its own Rig, so no script, call or box carries over to the next. The click
// handlers are called directly instead of through the buttons, so a step runs whether or not its
// button is enabled; the button states are checked as a result of their own.
class SettingsWorkflowTest : public QObject {
  Q_OBJECT
 private slots:
  // The expected arguments are slot, port, baud rate, timeout, retries and address. Port, timeout
  // and retries are position plus one, the baud rate is looked up, and the address is the position
  // itself. In "lowest baud", positions 1, 0, 4, 2, 1 become 2, 9600, 5, 3, 1 after the slot
  // number 8.
  void connectPassesSelectionsFromPositions_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("address");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("defaults") << -1 << -1 << -1 << -1 << -1 << QVector<int>{8, 1, 38400, 1, 1, 0};
    QTest::newRow("highest entries") << 18 << 4 << 9 << 9 << 254 << QVector<int>{8, 19, 115200, 10, 10, 254};
    QTest::newRow("57600 is the fourth baud entry") << 0 << 3 << 0 << 0 << 0 << QVector<int>{8, 1, 57600, 1, 1, 0};
    QTest::newRow("lowest baud") << 1 << 0 << 4 << 2 << 1 << QVector<int>{8, 2, 9600, 5, 3, 1};
    QTest::newRow("19200 address has no offset") << 6 << 1 << 0 << 0 << 17 << QVector<int>{8, 7, 19200, 1, 1, 17};
  }
  void connectPassesSelectionsFromPositions() {
    QFETCH(int, port);
    QFETCH(int, baud);
    QFETCH(int, timeout);
    QFETCH(int, retries);
    QFETCH(int, address);
    QFETCH(QVector<int>, expected);
    Rig rig;
    rig.show();
    // The "defaults" row carries -1 and skips select, so it tests the selections the window starts
    // with.
    if (port >= 0) rig.select({port, baud, timeout, retries, address});
    rig.form->bnInitClick();
    // Showing the window binds but records no call, so the open must be the very first entry.
    QCOMPARE(rig.library.calls.at(0).op, std::string("PX_ComInitial"));
    QCOMPARE(ints(rig.library.calls.at(0).args), expected);
  }

  // The baud rate is stored as four bytes, lowest first: 9600 is 0x2580 and gives 80 25 00 00.
  // Only 115200, 0x1C200, needs the third byte, so those rows would expose a write of just 16
  // bits.
  void setWritesAddressAndBaudIntoBlock_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("baudBytes");
    QTest::newRow("9600, address 254") << 0 << 254 << QByteArray::fromHex("80250000");
    QTest::newRow("19200, address 254") << 1 << 254 << QByteArray::fromHex("004B0000");
    QTest::newRow("38400, address 254") << 2 << 254 << QByteArray::fromHex("00960000");
    QTest::newRow("57600, address 254") << 3 << 254 << QByteArray::fromHex("00E10000");
    QTest::newRow("115200, address 254") << 4 << 254 << QByteArray::fromHex("00C20100");
    QTest::newRow("115200, address 0") << 4 << 0 << QByteArray::fromHex("00C20100");
    QTest::newRow("9600, address 5") << 0 << 5 << QByteArray::fromHex("80250000");
  }
  // Set reads the card's block, changes the address and baud rate in it and sends it back. The
  // test fills the block with a known pattern to prove that every other byte returns untouched.
  void setWritesAddressAndBaudIntoBlock() {
    QFETCH(int, baud);
    QFETCH(int, address);
    QFETCH(QByteArray, baudBytes);
    Rig rig;
    // The card fills the first 60 bytes (byte i = 3i + 1) and leaves the rest.
    rig.library.fillSysConfig = [](uint8_t* block, int32_t length) {
      // A failed check in this lambda leaves the lambda only. The block then stays unfilled, and
      // the test goes on although it is already marked as failed.
      QCOMPARE(length, 80);
      for (int i = 0; i < 80; ++i) QCOMPARE(int(block[i]), 0xFF);  // filled with 0xFF before the read
      // The largest value is 3 * 59 + 1 = 178, so no byte wraps and all 60 differ. A byte moved to
      // another place therefore shows up.
      for (int i = 0; i < 60; ++i) block[i] = static_cast<uint8_t>(3 * i + 1);
    };
    rig.show();
    rig.form->bnInitClick();
    // Chosen after Connect, so the block must take the lists as they stand at Set, not as they
    // stood when the link was opened.
    rig.select({0, baud, 0, 0, address});
    rig.form->btnSetSysConfigClick();
    QCOMPARE(rig.library.count("PX_SendSysConfig"), 1);
    // The count of one checked above guarantees that the loop finds a call and that it is the only
    // candidate.
    const libaccess::testing::Call* sent = nullptr;
    for (const auto& c : rig.library.calls)
      if (c.op == "PX_SendSysConfig") sent = &c;
    QCOMPARE(ints(sent->args), (QVector<int>{8, 80}));
    QCOMPARE(int(sent->data.size()), 80);
    QByteArray expected(80, '\0');
    for (int i = 0; i < 80; ++i) expected[i] = char(i < 60 ? 3 * i + 1 : 0xFF);
    // Byte 21 holds the address and bytes 28 to 31 the baud rate. The pattern had 64 at byte 21
    // and 85, 88, 91, 94 at the other four. The replacement is four bytes for four, so the length
    // stays 80.
    expected[21] = char(address);
    expected.replace(28, 4, baudBytes);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent->data.data()), 80).toHex(' '), expected.toHex(' '));
  }

  // Each row: the steps run, the library's scripted results, then what the
  // last step called, showed and left on the buttons.
  void outcomesOfConnectAndSet_data() {
    QTest::addColumn<QStringList>("steps");
    // Each list holds the answers of one entry, used up one per call across all steps. For
    // PX_ComInitial 0 means success; for the other three 0 means failure.
    QTest::addColumn<QVector<int>>("comInitial");
    QTest::addColumn<QVector<int>>("getClock");
    QTest::addColumn<QVector<int>>("getSysConfig");
    QTest::addColumn<QVector<int>>("sendSysConfig");
    QTest::addColumn<QStringList>("lastOps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<platform::BoxIcon>("icon");
    QTest::addColumn<bool>("connectEnabled");
    QTest::addColumn<bool>("setEnabled");
    QTest::addColumn<int>("pauses");
    const QStringList connectOnly{"connect"};
    const QStringList connectSet{"connect", "set"};
    // A failed open leaves nothing to close, so PX_Close is absent here, while the next row, where
    // the open worked, must close the slot again.
    QTest::newRow("port cannot be opened") << connectOnly << QVector<int>{1} << QVector<int>{} << QVector<int>{}
                                           << QVector<int>{} << QStringList{"PX_ComInitial"} << "串口初始化失败！"
                                           << "错误" << BoxIcon::Warning << true << false << 0;
    QTest::newRow("card does not answer at connect")
        << connectOnly << QVector<int>{0} << QVector<int>{0} << QVector<int>{} << QVector<int>{}
        << QStringList{"PX_ComInitial", "PX_GetClock", "PX_Close"} << "无法连接到控制卡！"
        << "错误" << BoxIcon::Warning << true << false << 0;
    // No box appears and the slot stays open, because Set works over this same link.
    QTest::newRow("card answers at connect")
        << connectOnly << QVector<int>{0} << QVector<int>{1} << QVector<int>{} << QVector<int>{}
        << QStringList{"PX_ComInitial", "PX_GetClock"} << QString() << QString() << BoxIcon::None << false << true << 0;
    // A failed read, unlike a finished write, leaves both buttons enabled.
    QTest::newRow("read of block fails") << connectSet << QVector<int>{0} << QVector<int>{1} << QVector<int>{0}
                                         << QVector<int>{} << QStringList{"PX_GetSysConfig", "PX_Close"}
                                         << "无法连接到控制卡！"
                                         << "错误" << BoxIcon::Warning << true << true << 0;
    QTest::newRow("card confirms the write")
        << connectSet << QVector<int>{0} << QVector<int>{1} << QVector<int>{1} << QVector<int>{1}
        << QStringList{"PX_GetSysConfig", "PX_SendSysConfig", "PX_Close"} << "设置成功!"
        << "成功" << BoxIcon::None << true << false << 0;
    QTest::newRow("unconfirmed write, card answers at new address")
        << connectSet << QVector<int>{0} << QVector<int>{1, 1} << QVector<int>{1} << QVector<int>{0}
        << QStringList{"PX_GetSysConfig", "PX_SendSysConfig", "PX_SetLEDNum", "PX_GetClock", "PX_Close"} << "设置成功!"
        << "成功" << BoxIcon::None << true << false << 1;
    // PX_GetClock serves both Connect and the later check, hence two answers: 1 lets Connect
    // succeed, 0 makes the check at the new address fail.
    QTest::newRow("unconfirmed write, card silent at new address")
        << connectSet << QVector<int>{0} << QVector<int>{1, 0} << QVector<int>{1} << QVector<int>{0}
        << QStringList{"PX_GetSysConfig", "PX_SendSysConfig", "PX_SetLEDNum", "PX_GetClock", "PX_Close"} << "设置错误!"
        << "错误" << BoxIcon::Warning << true << false << 1;
    // A failed open does not touch the buttons. Set stays enabled from the read failure, whereas
    // the same failure in a fresh window leaves it disabled.
    QTest::newRow("after read failure a failed connect leaves both enabled")
        << QStringList{"connect", "set", "connect"} << QVector<int>{0, 1} << QVector<int>{1} << QVector<int>{0}
        << QVector<int>{} << QStringList{"PX_ComInitial"} << "串口初始化失败！"
        << "错误" << BoxIcon::Warning << true << true << 0;
    QTest::newRow("after read failure a connect goes to connected")
        << QStringList{"connect", "set", "connect"} << QVector<int>{0, 0} << QVector<int>{1, 1} << QVector<int>{0}
        << QVector<int>{} << QStringList{"PX_ComInitial", "PX_GetClock"} << QString() << QString() << BoxIcon::None
        << false << true << 0;
    // The library is asked again, and the closed slot answers nothing.
    QTest::newRow("after read failure set runs again on the closed slot")
        << QStringList{"connect", "set", "set"} << QVector<int>{0} << QVector<int>{1} << QVector<int>{0, 1}
        << QVector<int>{1} << QStringList{"PX_GetSysConfig", "PX_Close"} << "无法连接到控制卡！"
        << "错误" << BoxIcon::Warning << true << true << 0;
    QTest::newRow("set after set needs a new connect; a second set still calls")
        << QStringList{"connect", "set", "connect", "set"} << QVector<int>{0, 0} << QVector<int>{1, 1}
        << QVector<int>{1, 1} << QVector<int>{1, 1} << QStringList{"PX_GetSysConfig", "PX_SendSysConfig", "PX_Close"}
        << "设置成功!"
        << "成功" << BoxIcon::None << true << false << 0;
  }
  void outcomesOfConnectAndSet() {
    QFETCH(QStringList, steps);
    QFETCH(QVector<int>, comInitial);
    QFETCH(QVector<int>, getClock);
    QFETCH(QVector<int>, getSysConfig);
    QFETCH(QVector<int>, sendSysConfig);
    QFETCH(QStringList, lastOps);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(platform::BoxIcon, icon);
    QFETCH(bool, connectEnabled);
    QFETCH(bool, setEnabled);
    QFETCH(int, pauses);
    Rig rig;
    rig.library.script("PX_ComInitial", {comInitial.begin(), comInitial.end()});
    rig.library.script("PX_GetClock", {getClock.begin(), getClock.end()});
    rig.library.script("PX_GetSysConfig", {getSysConfig.begin(), getSysConfig.end()});
    rig.library.script("PX_SendSysConfig", {sendSysConfig.begin(), sendSysConfig.end()});
    rig.show();
    for (int i = 0; i < steps.size(); ++i) {
      // Only the last step is judged, so the records of the earlier ones are dropped just before
      // it. The rows rely on the unused answers and the open or closed state of the slot surviving
      // this.
      if (i == steps.size() - 1) {
        rig.library.clearCalls();
        rig.dialogs.boxes.clear();
        rig.dialogs.pauses.clear();
      }
      if (steps[i] == "connect")
        rig.form->bnInitClick();
      else
        rig.form->btnSetSysConfigClick();
    }
    QCOMPARE(opNames(rig.library), lastOps);
    for (const auto& call : rig.library.calls) QCOMPARE(call.args.at(0), 8);
    // An empty text stands for no box at all; the caption and icon of such a row are not looked
    // at.
    if (text.isEmpty()) {
      QVERIFY(rig.dialogs.boxes.isEmpty());
    } else {
      QCOMPARE(rig.dialogs.boxes.size(), 1);
      QCOMPARE(rig.dialogs.boxes[0].text, text);
      QCOMPARE(rig.dialogs.boxes[0].caption, caption);
      QCOMPARE(rig.dialogs.boxes[0].icon, icon);
      QVERIFY(!rig.dialogs.boxes[0].exception);
    }
    QCOMPARE(rig.buttons(), std::make_pair(connectEnabled, setEnabled));
    // The column acts as a flag: any nonzero value expects exactly one pause of 1000 ms.
    QCOMPARE(rig.dialogs.pauses, pauses ? QList<int>{1000} : QList<int>{});
    QCOMPARE(rig.dialogs.exitRequests, 0);
  }

  // With the write unconfirmed, Set has to pause, switch to the new address and ask the clock
  // there. Connect and Set use different selections, so the test can tell which of them each call
  // took.
  void verificationWaitsThenAsksAtTheAddressChosenAtSet() {
    Rig rig;
    rig.library.script("PX_SendSysConfig", {0});
    // Starts at -1 so that a missing PX_SetLEDNum cannot pass for a call made before any pause.
    int pausesBeforeSwitch = -1;
    // Calls and pauses are recorded in separate lists that do not show their order relative to
    // each other. Counting the pauses at the moment of the call does.
    rig.library.onCall = [&](const libaccess::testing::Call& call) {
      if (call.op == "PX_SetLEDNum") pausesBeforeSwitch = rig.dialogs.pauses.size();
    };
    rig.show();
    rig.select({3, 1, 2, 3, 9});  // connect with COM4, 19200, address 9
    rig.form->bnInitClick();
    rig.select({0, 4, 0, 0, 200});  // then choose 115200 and address 200 before Set
    rig.form->btnSetSysConfigClick();
    QCOMPARE(ints(rig.library.calls.at(0).args), (QVector<int>{8, 4, 19200, 3, 4, 9}));
    // Connect makes calls 0 and 1 (open, clock), Set makes 2 (read), 3 (send) and 4 (address
    // switch). The fixed indexes here depend on that sequence.
    const auto& block = rig.library.calls.at(3).data;
    QCOMPARE(rig.library.calls.at(3).op, std::string("PX_SendSysConfig"));
    QCOMPARE(int(block.at(21)), 200);
    // Puts the four bytes together again, lowest first: 0x00, 0xC2 and 0x01 give 49664 + 65536 =
    // 115200.
    QCOMPARE(int(block.at(28)) | int(block.at(29)) << 8 | int(block.at(30)) << 16 | int(block.at(31)) << 24, 115200);
    QCOMPARE(rig.library.calls.at(4).op, std::string("PX_SetLEDNum"));
    QCOMPARE(ints(rig.library.calls.at(4).args), (QVector<int>{8, 200}));
    QCOMPARE(pausesBeforeSwitch, 1);
    // The link is not reopened at the new baud rate for the check.
    QCOMPARE(rig.library.count("PX_ComInitial"), 1);
  }

  void verificationReadsAddressListAgain() {
    // A change of the address list while the verification pause runs (the
    // window does not repaint meanwhile, but the list is read after it).
    Rig rig;
    rig.library.script("PX_SendSysConfig", {0});
    // The hook moves the list from 11 to 33 during the send, when the block is already filled but
    // the address for the check has not been read. The block must therefore carry 11 and the
    // switch 33.
    rig.library.onCall = [&](const libaccess::testing::Call& call) {
      if (call.op == "PX_SendSysConfig") rig.form->cbLEDNum->setCurrentIndex(33);
    };
    rig.show();
    rig.select({0, 2, 0, 0, 11});
    rig.form->bnInitClick();
    rig.form->btnSetSysConfigClick();
    QCOMPARE(int(rig.library.calls.at(3).data.at(21)), 11);
    QCOMPARE(ints(rig.library.calls.at(4).args), (QVector<int>{8, 33}));
  }

  // Closing the window sends PX_Close even if no slot was ever opened, and exactly once.
  void closingWithoutConnectClosesSlotOnce() {
    Rig rig;
    rig.show();
    QVERIFY(rig.library.calls.empty());
    QVERIFY(rig.form->close());
    QCOMPARE(opNames(rig.library), QStringList{"PX_Close"});
    QCOMPARE(ints(rig.library.calls.at(0).args), QVector<int>{8});
  }

  void closingWhileConnectedClosesSlot() {
    Rig rig;
    rig.show();
    rig.form->bnInitClick();
    // Drops the calls made by Connect, so that what remains comes from closing alone.
    rig.library.clearCalls();
    QVERIFY(rig.form->close());
    QCOMPARE(opNames(rig.library), QStringList{"PX_Close"});
  }

  void failedBindShowsOneBoxEndsAndCallsNothing() {
    Rig rig;
    // Has to be set before show(), which is where binding takes place.
    rig.library.bindResult = false;
    rig.show();
    QCOMPARE(rig.library.bindCalls, 1);
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.dialogs.boxes[0].text, QStringLiteral("动态库初始化失败!"));
    QCOMPARE(rig.dialogs.boxes[0].caption, QStringLiteral("错误"));
    QCOMPARE(rig.dialogs.boxes[0].icon, BoxIcon::Warning);
    QCOMPARE(rig.dialogs.exitRequests, 1);
    // The test page is hidden even when binding fails.
    QVERIFY(!rig.form->MainPage->isTabVisible(rig.form->MainPage->indexOf(rig.form->TSProgram)));
    QVERIFY(rig.form->close());
    // Without a bound library even the usual PX_Close on closing must be left out.
    QVERIFY(rig.library.calls.empty());
  }

  void handlerWithoutBoundLibraryReportsErrorAndCallsNothing() {
    Rig rig;
    rig.library.bindResult = false;
    rig.show();
    // The handler is called directly, so its exception arrives here instead of in the
    // application's event handling.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.form->bnInitClick());
    QVERIFY(rig.library.calls.empty());
  }

  void successfulBindShowsNothing() {
    Rig rig;
    rig.show();
    QCOMPARE(rig.library.bindCalls, 1);
    QVERIFY(rig.dialogs.boxes.isEmpty());
    QCOMPARE(rig.dialogs.exitRequests, 0);
    QCOMPARE(rig.buttons(), std::make_pair(true, false));
  }

  // The tab is made visible by hand between two shows, so the second show must hide it again and
  // not rely on the first.
  void everyShowBindsAndHidesTestPageTab() {
    Rig rig;
    QTabWidget* pages = rig.form->MainPage;
    const int testPage = pages->indexOf(rig.form->TSProgram);
    QVERIFY(pages->isTabVisible(testPage));  // built with the window
    rig.show();
    QVERIFY(!pages->isTabVisible(testPage));
    QCOMPARE(pages->currentWidget(), rig.form->TSInit);
    pages->setTabVisible(testPage, true);
    rig.form->hide();
    rig.show();
    QCOMPARE(rig.library.bindCalls, 2);
    QVERIFY(!pages->isTabVisible(testPage));
    // The page is hidden, not removed, which is also why the index taken at the start stays valid
    // throughout.
    QCOMPARE(pages->count(), 2);
  }
};

int main(int argc, char** argv) {
  // The application object must exist before any Rig builds its widgets.
  platform::Application app(argc, argv);
  SettingsWorkflowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SettingsWorkflowTest.moc"
