// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The window as the operator sees it, offscreen: controls by name at their
// positions with their captions, the pick lists, tab order, and clicks on the
// buttons driving the workflow.
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "libaccess/testing/RecordingEntries.h"
#include "platform/Application.h"
#include "platform/testing/FontChecks.h"
#include "platform/testing/RecordingDialogs.h"
#include "setcard/FormMain.h"

using libaccess::testing::RecordingEntries;

namespace {

QString captionOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return QString();
}

struct Rig {
  RecordingEntries library;
  platform::testing::RecordingDialogs dialogs;
  setcard::TMainForm form{{library, dialogs}};
  Rig() {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) qFatal("window not exposed");
  }
};

}  // namespace

class WindowLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  void windowIsFixedSizeWithCaption() {
    Rig rig;
    QCOMPARE(rig.form.windowTitle(), QStringLiteral("KT5200设置"));
    QCOMPARE(rig.form.size(), QSize(322, 275));
    QCOMPARE(rig.form.minimumSize(), QSize(322, 275));
    QCOMPARE(rig.form.maximumSize(), QSize(322, 275));
    const Qt::WindowFlags flags = rig.form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    const QString broken = platform::testing::tahomaRuleBroken(rig.form.font());
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    QCOMPARE(rig.form.font().pixelSize(), 11);
    QCOMPARE(rig.form.palette().color(QPalette::Window), rig.form.palette().color(QPalette::Button));
  }

  // Every caption character has a glyph in the window's font (no empty boxes).
  void captionsHaveGlyphs() {
    Rig rig;
    QString text = rig.form.windowTitle();
    for (QWidget* w : rig.form.findChildren<QWidget*>()) text += captionOf(w);
    for (int i = 0; i < rig.form.MainPage->count(); ++i) text += rig.form.MainPage->tabText(i);
    const QFontMetrics metrics(rig.form.font());
    for (char32_t ch : text.toUcs4())
      if (ch != ' ')
        QVERIFY2(metrics.inFontUcs4(ch), qPrintable(QStringLiteral("no glyph for U+%1").arg(uint(ch), 4, 16)));
  }

  // Position inside the parent; width and height -1 for labels, which take their text's size.
  void controlsSitAtTheirPositionsWithTheirCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("MainPage") << "MainPage"
                              << "MainForm" << QRect(8, 20, 305, 237) << QString();
    QTest::newRow("lblPrompt") << "lblPrompt"
                               << "TSInit" << QRect(20, 20, -1, -1) << "请先选择通讯参数连接控制卡，再修改设置";
    QTest::newRow("FrmCommPort") << "FrmCommPort"
                                 << "TSInit" << QRect(20, 48, 259, 55) << QString();
    QTest::newRow("lblLEDNum") << "lblLEDNum"
                               << "TSInit" << QRect(19, 121, -1, -1) << "卡地址";
    QTest::newRow("cbLEDNum") << "cbLEDNum"
                              << "TSInit" << QRect(77, 118, 45, 21) << QString();
    QTest::newRow("bnInit") << "bnInit"
                            << "TSInit" << QRect(23, 160, 99, 25) << "连接";
    QTest::newRow("btnSetSysConfig") << "btnSetSysConfig"
                                     << "TSInit" << QRect(142, 160, 135, 25) << "设置";
    QTest::newRow("lblPort") << "lblPort"
                             << "FrmCommPort" << QRect(0, 3, -1, -1) << "串口";
    QTest::newRow("cbPort") << "cbPort"
                            << "FrmCommPort" << QRect(57, 0, 64, 21) << QString();
    QTest::newRow("lblBaud") << "lblBaud"
                             << "FrmCommPort" << QRect(136, 3, -1, -1) << "速率";
    QTest::newRow("cbBaud") << "cbBaud"
                            << "FrmCommPort" << QRect(193, 0, 64, 21) << QString();
    QTest::newRow("lblTimeOut") << "lblTimeOut"
                                << "FrmCommPort" << QRect(0, 35, -1, -1) << "通讯超时";
    QTest::newRow("cbTO") << "cbTO"
                          << "FrmCommPort" << QRect(57, 32, 40, 21) << QString();
    QTest::newRow("lblTOUnit") << "lblTOUnit"
                               << "FrmCommPort" << QRect(103, 35, -1, -1) << "秒";
    QTest::newRow("lblRetries") << "lblRetries"
                                << "FrmCommPort" << QRect(135, 35, -1, -1) << "超时重试次数";
    QTest::newRow("cbRetries moved right") << "cbRetries"
                                           << "FrmCommPort" << QRect(212, 32, 37, 21) << QString();
    QTest::newRow("ImageScrollBox") << "ImageScrollBox"
                                    << "TSProgram" << QRect(8, 8, 520, 86) << QString();
    QTest::newRow("lblTestText") << "lblTestText"
                                 << "TSProgram" << QRect(10, 119, -1, -1) << "Test Text";
    QTest::newRow("EditTestText") << "EditTestText"
                                  << "TSProgram" << QRect(92, 116, 425, 21) << QString();
    QTest::newRow("btnDrawTestText") << "btnDrawTestText"
                                     << "TSProgram" << QRect(10, 172, 125, 25) << "Draw Test Text";
    QTest::newRow("btnDownloadImage") << "btnDownloadImage"
                                      << "TSProgram" << QRect(146, 172, 125, 25) << "Download Test Image";
    QTest::newRow("ButtonedEdit1") << "ButtonedEdit1"
                                   << "TSProgram" << QRect(328, 224, 121, 21) << "ButtonedEdit1";
    QTest::newRow("DockTabSet1") << "DockTabSet1"
                                 << "TSProgram" << QRect(128, 216, 185, 21) << QString();
    QTest::newRow("DownloadProgressBar") << "DownloadProgressBar"
                                         << "TSProgram" << QRect(316, 180, 150, 17) << QString();
  }
  void controlsSitAtTheirPositionsWithTheirCaptions() {
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    Rig rig;
    auto* w = rig.form.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    QCOMPARE(w->pos(), geometry.topLeft());
    if (geometry.width() >= 0) {
      QCOMPARE(w->size(), geometry.size());
    } else {
      QVERIFY(w->width() > 0 && w->height() > 0);
    }
    QCOMPARE(captionOf(w), caption);
  }

  void picturesAreaIsInsideScrollBox() {
    Rig rig;
    auto* box = rig.form.findChild<QScrollArea*>("ImageScrollBox");
    auto* picture = rig.form.findChild<QWidget*>("ProgImage");
    QVERIFY(box && picture);
    QCOMPARE(box->widget(), picture);
    QCOMPARE(picture->geometry(), QRect(0, 0, 1020, 64));
    QCOMPARE(box->frameShape(), QFrame::NoFrame);
    QVERIFY(rig.form.ProgImage->image().isNull());
    QCOMPARE(rig.form.EditTestText->text(), QString());
    QCOMPARE(rig.form.DownloadProgressBar->value(), 0);
  }

  void pagesHaveTheirCaptions() {
    Rig rig;
    QTabWidget* pages = rig.form.MainPage;
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TSInit"));
    QCOMPARE(pages->tabText(0), QStringLiteral("设置"));
    QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("TSProgram"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Program Test"));
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(!pages->isTabVisible(1));
  }

  void pickListsHoldTheirEntriesAndDefaults_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selected");
    QStringList ports, tenths, addresses;
    for (int i = 1; i <= 19; ++i) ports << QStringLiteral("COM%1").arg(i);
    for (int i = 1; i <= 10; ++i) tenths << QString::number(i);
    for (int i = 0; i <= 254; ++i) addresses << QString::number(i);
    QTest::newRow("cbPort") << "cbPort" << ports << "COM1";
    QTest::newRow("cbBaud") << "cbBaud" << QStringList{"9600", "19200", "38400", "57600", "115200"} << "38400";
    QTest::newRow("cbTO") << "cbTO" << tenths << "1";
    QTest::newRow("cbRetries") << "cbRetries" << tenths << "1";
    QTest::newRow("cbLEDNum") << "cbLEDNum" << addresses << "0";
  }
  void pickListsHoldTheirEntriesAndDefaults() {
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    QFETCH(QString, selected);
    Rig rig;
    auto* list = rig.form.findChild<QComboBox*>(name);
    QVERIFY(list);
    QVERIFY(!list->isEditable());
    QStringList actual;
    for (int i = 0; i < list->count(); ++i) actual << list->itemText(i);
    QCOMPARE(actual, entries);
    QCOMPARE(list->currentText(), selected);
  }

  void englishCaptionsOfStandaloneFrame() {
    setcard::TFrmCommPort frame;
    const QList<QPair<QString, QString>> captions = {{"lblPort", "Serial lPort"},
                                                     {"lblBaud", "Baud rate"},
                                                     {"lblTimeOut", "Timeout"},
                                                     {"lblRetries", "Retries"},
                                                     {"lblTOUnit", "s"}};
    for (const auto& [name, text] : captions) QCOMPARE(frame.findChild<QLabel*>(name)->text(), text);
    QCOMPARE(frame.cbRetries->pos(), QPoint(192, 32));
    QCOMPARE(frame.size(), QSize(259, 55));
  }

  void tabMovesThroughControlsInOrder() {
    Rig rig;
    const QStringList order{"cbPort", "cbBaud", "cbTO", "cbRetries", "cbLEDNum", "bnInit"};
    QWidget* w = rig.form.findChild<QWidget*>("cbPort");
    for (int i = 1; i < order.size(); ++i) {
      do {
        w = w->nextInFocusChain();
      } while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(&rig.form));
      QCOMPARE(w->objectName(), order[i]);
    }
    // Set follows Connect once it is enabled.
    rig.form.bnInitClick();
    rig.form.bnInit->setEnabled(true);
    w = rig.form.bnInit->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    QCOMPARE(w->objectName(), QStringLiteral("btnSetSysConfig"));
  }

  void keyboardConnectAndSetHandTheFocusToThePageTab() {
    // The window is worked from the keyboard (the demo does): the activated
    // window starts on the page's tab, the first stop, and a button that
    // disables itself when pressed hands the focus on to it again.
    Rig rig;
    rig.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.form));
    QTabBar* pageTab = rig.form.MainPage->findChild<QTabBar*>();
    QVERIFY(pageTab);
    QCOMPARE(QApplication::focusWidget(), pageTab);
    QTest::keyClick(pageTab, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.form.FrmCommPort->cbPort);
    rig.form.bnInit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rig.form.bnInit, Qt::Key_Space);
    QVERIFY(!rig.form.bnInit->isEnabled());
    QCOMPARE(QApplication::focusWidget(), pageTab);
    rig.form.btnSetSysConfig->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rig.form.btnSetSysConfig, Qt::Key_Space);
    QVERIFY(!rig.form.btnSetSysConfig->isEnabled());
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.dialogs.boxes.at(0).caption, QStringLiteral("成功"));
    QCOMPARE(QApplication::focusWidget(), pageTab);
  }

  void clickingButtonsDrivesConnectAndSet() {
    Rig rig;
    rig.library.script("PX_SendSysConfig", {0});
    rig.library.script("PX_GetClock", {1, 0});
    QTest::mouseClick(rig.form.bnInit, Qt::LeftButton);
    QVERIFY(!rig.form.bnInit->isEnabled());
    QVERIFY(rig.form.btnSetSysConfig->isEnabled());
    QTest::mouseClick(rig.form.btnSetSysConfig, Qt::LeftButton);
    QStringList ops;
    for (const auto& op : rig.library.ops()) ops << QString::fromStdString(op);
    QCOMPARE(ops, (QStringList{"PX_ComInitial", "PX_GetClock", "PX_GetSysConfig", "PX_SendSysConfig", "PX_SetLEDNum",
                               "PX_GetClock", "PX_Close"}));
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QCOMPARE(rig.dialogs.boxes[0].text, QStringLiteral("设置错误!"));
    QVERIFY(rig.form.bnInit->isEnabled());
    QVERIFY(!rig.form.btnSetSysConfig->isEnabled());
    // A disabled button does not react to a click.
    rig.library.clearCalls();
    QTest::mouseClick(rig.form.btnSetSysConfig, Qt::LeftButton);
    QVERIFY(rig.library.calls.empty());
  }

  void clickingCloseBoxClosesSlot() {
    Rig rig;
    rig.form.close();
    QCOMPARE(rig.library.count("PX_Close"), 1);
    QVERIFY(!rig.form.isVisible());
  }
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  WindowLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WindowLayoutTest.moc"
