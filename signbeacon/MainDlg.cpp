// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/MainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <cstring>

#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"
#include "platform/WindowFont.h"
#include "platform/core/LanguageId.h"
#include "signbeacon/AskExit.h"
#include "signbeacon/PresenceModel.h"
#include "signbeacon/SubDlg.h"
#include "signbeacon/WindowPlacement.h"

namespace signbeacon {

namespace {

constexpr int kDesignedWidths[kColumnCount] = {140, 132, 132, 148, 84, 50};
constexpr int kDesignedClientWidth = 662;

// Each face the design names where the machine has it; where it has not
// (Linux, Wine), installed faces of the same kind: for a family that is not
// installed Qt would first search every face of the machine for a similar one.
QFont songFont() { return platform::faceOrStandInFont(QStringLiteral(u"宋体"), {QStringLiteral("Noto Serif CJK SC")}); }
QFont mingFont() {
  return platform::faceOrStandInFont(QStringLiteral(u"細明體"), {QStringLiteral("Noto Serif CJK TC")});
}
QFont romanFont() {
  return platform::faceOrStandInFont(QStringLiteral("Times New Roman"),
                                     {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont pixelFont(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

// The desktop's own font for a kind of widget, fixed so that the window's
// font does not pass down to it.
QFont desktopFont(const QWidget* widget) {
  QFont font = QApplication::font(widget);
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

}  // namespace

QFont designedMonitorFont() { return pixelFont(songFont(), 12); }

QFont monitorFontForLanguage(const std::string& languageId) {
  if (languageId == "0804") return pixelFont(songFont(), 12);
  if (languageId == "0C04" || languageId == "0404") return pixelFont(mingFont(), 12);
  QFont font = romanFont();
  font.setPointSize(9);
  return font;
}

QIcon builtInIcon() {
  // A small sign board with a row of lit LEDs.
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x24, 0x2c));
    p.drawRoundedRect(QRectF(0, size * 0.2, size, size * 0.6), size * 0.1, size * 0.1);
    p.setBrush(QColor(0xff, 0xb0, 0x20));
    const qreal d = size / 6.0;
    for (int i = 0; i < 4; ++i) p.drawEllipse(QRectF(d * 0.5 + i * d * 1.35, size / 2.0 - d / 2, d, d));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon programIcon(const QString& folder, bool* fromFile) {
  if (fromFile) *fromFile = false;
  const QString path = QDir(folder).filePath(QStringLiteral("Program.ico"));
  if (!folder.isEmpty() && QFileInfo(path).isFile()) {
    QImageReader reader(path);
    reader.setAllocationLimit(64);
    QIcon icon;
    for (int i = 0; i < 64 && reader.canRead(); ++i) {
      const QImage image = reader.read();
      if (image.isNull()) break;
      icon.addPixmap(QPixmap::fromImage(image));
      if (!reader.jumpToNextImage()) break;
    }
    if (!icon.isNull()) {
      if (fromFile) *fromFile = true;
      return icon;
    }
  }
  return builtInIcon();
}

TFrmMain::TFrmMain(WindowContext context, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), model_(nullptr) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("SignBeacon"));
  // The window's font is set once, in FormCreate: the designed one or the
  // language's. Each font the list is laid out in costs a font lookup and a
  // layout of the header, so nothing is measured before then.

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  MainMenu->setFont(desktopFont(MainMenu));
  MenuSetup = MainMenu->addAction(QStringLiteral("Setup"));
  MenuSetup->setObjectName(QStringLiteral("MenuSetup"));
  setMenuBar(MainMenu);
  connect(MenuSetup, &QAction::triggered, this, &TFrmMain::MenuSetupClick);

  model_ = new PresenceModel(systemNameCodePage(), this);
  TbLEDList = new QTableView(this);
  TbLEDList->setObjectName(QStringLiteral("TbLEDList"));
  TbLEDList->setHorizontalHeader(new PresenceHeader(TbLEDList));
  // The model joins the list once its font is chosen (applyListLayout).
  TbLEDList->setItemDelegate(new PresenceDelegate(TbLEDList));
  TbLEDList->setShowGrid(true);
  TbLEDList->setWordWrap(false);
  TbLEDList->setSelectionMode(QAbstractItemView::NoSelection);
  TbLEDList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TbLEDList->setFocusPolicy(Qt::NoFocus);
  TbLEDList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TbLEDList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TbLEDList->verticalHeader()->hide();
  TbLEDList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  TbLEDList->horizontalHeader()->setSectionsClickable(false);
  TbLEDList->horizontalHeader()->setSectionsMovable(false);
  TbLEDList->horizontalHeader()->setHighlightSections(false);
  TbLEDList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  TbLEDList->horizontalHeader()->setStretchLastSection(false);
  // The list takes no input at all; its rows stay as readable as when enabled.
  QPalette palette = TbLEDList->palette();
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::Base})
    palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
  TbLEDList->setPalette(palette);
  TbLEDList->setEnabled(false);
  setCentralWidget(TbLEDList);

  Status = new QStatusBar(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setSizeGripEnabled(false);
  Status->setFixedHeight(kStatusHeight);
  // The status line keeps the desktop's own font, whatever the window's font is.
  Status->setFont(desktopFont(Status));
  StatusPanel0 = new QLabel(Status);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  StatusPanel0->setFixedWidth(kFirstPanelWidth);
  StatusPanel1 = new QLabel(Status);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  Status->addWidget(StatusPanel0);
  Status->addWidget(StatusPanel1, 1);
  setStatusBar(Status);

  TimerTable = new QTimer(this);
  TimerTable->setObjectName(QStringLiteral("TimerTable"));
  TimerTable->setInterval(kTableInterval);
  // A coarse timer may fire up to 5 % early or late (1900..2100 ms); the
  // refresh keeps to its 2000 ms.
  TimerTable->setTimerType(Qt::PreciseTimer);
  connect(TimerTable, &QTimer::timeout, this, &TFrmMain::TimerTableTimer);
  TimerHide = new QTimer(this);
  TimerHide->setObjectName(QStringLiteral("TimerHide"));
  TimerHide->setInterval(kHideInterval);
  connect(TimerHide, &QTimer::timeout, this, &TFrmMain::TimerHideTimer);

  keepInBottomRightCorner(*this);
  FormCreate();
}

TFrmMain::~TFrmMain() {
  FormDestroy();
  if (taskbarWindow_) {
    // The owner goes last: as the window's parent it would delete the window,
    // and Windows destroys an owned window's handle with its owner's.
    setParent(nullptr);
    destroy();
    delete taskbarWindow_;
  }
}

int TFrmMain::clientWidth() const { return width(); }

void TFrmMain::applyDesignedLayout() {
  setFont(designedMonitorFont());
  applyListLayout();
  applyColumnWidths(std::vector<int>(std::begin(kDesignedWidths), std::end(kDesignedWidths)));
  setFixedSize(kDesignedClientWidth, MainMenu->sizeHint().height() + kClientHeight);
}

void TFrmMain::applyListLayout() {
  if (TbLEDList->model() != model_) TbLEDList->setModel(model_);
  applyRowHeight();
}

void TFrmMain::applyRowHeight() {
  // Report-style rows: the font's line height and a little air, not the
  // style's taller item rows.
  QHeaderView* rows = TbLEDList->verticalHeader();
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(QFontMetrics(TbLEDList->font()).height() + 4);
}

void TFrmMain::applyColumnWidths(const std::vector<int>& widths) {
  for (int c = 0; c < kColumnCount; ++c)
    TbLEDList->horizontalHeader()->resizeSection(c, widths[static_cast<size_t>(c)]);
}

void TFrmMain::FormCreate() {
  // Only a live holder elsewhere makes this the second instance: a lock that
  // cannot be made at all must not leave the user without a monitor.
  firstInstance_ = ctx_.lock.acquire() != platform::InstanceLock::Outcome::HeldElsewhere;

  trayAvailable_ = ctx_.tray.isAvailable();
  applyWindowKind();

  if (firstInstance_) {
    connect(&ctx_.tray, &platform::Tray::availabilityChanged, this, &TFrmMain::TrayAvailabilityChanged);
    appIcon_ = programIcon(ctx_.programFolder);
    QApplication::setWindowIcon(appIcon_);  // the dialogs' too
    setWindowIcon(appIcon_);
    AddTrayIcon();
    const TableSettings stored = LoadTableSettings(ctx_.settings);
    udpPort_ = stored.udpPort;
    lifeMinutes_ = stored.lifeMinutes;
    tableStarted_ = ctx_.library.initial(udpPort_, lifeMinutes_) != 0;
    applyLanguageFont();
    TimerTable->start();
  }

  if (!firstInstance_) applyDesignedLayout();

  quietClose_ = false;
  TimerHide->start();
}

void TFrmMain::TrayAvailabilityChanged(bool available) {
  if (destroyed_ || available == trayAvailable_) return;
  trayAvailable_ = available;
  const bool wasVisible = isVisible();
  const bool inDialog = QApplication::activeModalWidget() != nullptr;
  applyWindowKind();
  if (available) {
    // As at a start with a tray: the icon stands for the program and the
    // window goes, unless a dialog of the program is open over it.
    ctx_.tray.add(appIcon_, QStringLiteral("SignBeacon"));  // if it is not there yet
    if (wasVisible && inDialog) show();
    return;
  }
  // The window is the only way to the program now. While the Parameters
  // dialog is open the monitor stays hidden; it is shown when the dialog closes.
  if (wasVisible || !inDialog) {
    showNormal();
    raise();
  }
}

void TFrmMain::AddTrayIcon() {
  connect(&ctx_.tray, &platform::Tray::activated, this, &TFrmMain::WMTrayIcon);
  ctx_.tray.add(appIcon_, QStringLiteral("SignBeacon"));  // the result changes nothing
}

void TFrmMain::applyLanguageFont() {
  setFont(monitorFontForLanguage(platform::systemLanguageId()));
  applyListLayout();
  const QFontMetrics metrics(TbLEDList->font());
  std::vector<int> widths;
  for (int c = 0; c < kColumnCount; ++c)
    widths.push_back(metrics.horizontalAdvance(QLatin1String(columnSampleText(c))));
  applyColumnWidths(widths);
  int sum = 0;
  for (int c = 0; c < kColumnCount; ++c) sum += TbLEDList->horizontalHeader()->sectionSize(c);
  setFixedSize(30 + sum, MainMenu->sizeHint().height() + kClientHeight);
}

void TFrmMain::FormShow() { placeBottomRight(*this); }

void TFrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFrmMain::TimerHideTimer() {
  TimerHide->stop();
  if (firstInstance_) {
    if (trayAvailable_) hide();
    return;
  }
  quietClose_ = true;
  close();
}

void TFrmMain::WMTrayIcon(QSystemTrayIcon::ActivationReason reason) {
  // A left or right press; the double click that follows a press is ignored.
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
  try {
    if (isVisible()) {
      hide();
    } else {
      showNormal();
      raise();
      activateWindow();
    }
  } catch (...) {
    // Showing or hiding is best effort: the icon stays usable.
  }
}

void TFrmMain::SysCommandMinimize() {
  if (!trayAvailable_) return;  // an ordinary minimise, to the task bar
  setWindowState(windowState() & ~Qt::WindowMinimized);
  hide();
}

void TFrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) SysCommandMinimize();
}

void TFrmMain::TbLEDListDblClick() {
  if (trayAvailable_) hide();
}

void TFrmMain::mouseDoubleClickEvent(QMouseEvent* event) {
  // The list is disabled, so double clicks over it, the client area and the
  // status line all arrive here.
  event->accept();
  TbLEDListDblClick();
}

void TFrmMain::MenuSetupClick() {
  TFrmSub dialog(this);
  dialog.vUDP->setValue(udpPort_);
  dialog.vLife->setValue(lifeMinutes_);
  hide();
  if (ctx_.runDialog(dialog) == kResultOk) {
    udpPort_ = static_cast<uint16_t>(dialog.vUDP->value());
    lifeMinutes_ = static_cast<uint16_t>(dialog.vLife->value());
    ctx_.library.close();
    tableStarted_ = ctx_.library.initial(udpPort_, lifeMinutes_) != 0;
  }
  show();
}

bool TFrmMain::FormClose() {
  if (quietClose_) return true;
  TFrmAskExit dialog(this);
  dialog.setFont(font());
  return ctx_.runDialog(dialog) == kResultOk;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  ctx_.dialogs.requestExit();
}

void TFrmMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  TimerTable->stop();
  TimerHide->stop();
  if (!firstInstance_) return;
  ctx_.lock.release();
  ctx_.library.close();
  ctx_.tray.remove();
  SaveTableSettings(ctx_.settings, ctx_.dialogs, udpPort_, lifeMinutes_);
}

void TFrmMain::TimerTableTimer() {
  TimerTable->stop();
  QCoreApplication::processEvents();
  if (destroyed_) return;
  // The list is emptied and one row appended per record walked,
  // in delivery order, all into the same 35-byte buffer.
  model_->rebuild([this](PresenceRows& rows) { walkServerTable(ctx_.library, buffer_, rows); });
  StatusPanel0->setText(QString::asprintf("Items: %d", model_->rowCount()));
  // The failure text stands for the last start only: a later successful start clears it.
  if (tableStarted_) {
    StatusPanel1->clear();
  } else {
    StatusPanel1->setText(QStringLiteral("Initial socket fail"));
  }
  TimerTable->start();
}

}  // namespace signbeacon
