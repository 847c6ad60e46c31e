// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MainForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <cmath>
#include <utility>

#include "platform/WindowFont.h"

namespace timecast {

namespace {

constexpr int kClientWidth = 237;
constexpr int kClientHeight = 216;
constexpr qreal kPi = 3.14159265358979323846;

// A clock face drawn in a few of the 16 classic colours.
QPixmap clockFace(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, size >= 32);
  const qreal rim = size >= 32 ? 2.0 : 1.0;
  const QRectF face(rim / 2, rim / 2, size - rim, size - rim);
  p.setPen(QPen(QColor(0, 0, 128), rim));  // navy rim
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(face);
  const QPointF centre = face.center();
  const qreal radius = face.width() / 2;
  if (size >= 32) {
    p.setPen(QPen(QColor(0, 0, 128), 1.0));
    for (int hour = 0; hour < 12; ++hour) {
      const qreal angle = hour * kPi / 6;
      const QPointF dir(std::sin(angle), -std::cos(angle));
      p.drawLine(centre + dir * (radius - 4), centre + dir * (radius - 1.5));
    }
  }
  // Hands at ten past ten.
  auto hand = [&](qreal angle, qreal length, const QColor& colour, qreal width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(std::sin(angle), -std::cos(angle)) * length);
  };
  hand(10 * kPi / 6 + kPi / 36, radius * 0.5, QColor(0, 0, 0), size >= 32 ? 2.5 : 1.5);
  hand(2 * kPi / 6, radius * 0.78, QColor(0, 0, 0), size >= 32 ? 1.5 : 1.0);
  hand(kPi, radius * 0.8, QColor(255, 0, 0), 1.0);  // seconds hand in red
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon makeTrayIcon() {
  QIcon icon;
  icon.addPixmap(clockFace(32));
  icon.addPixmap(clockFace(16));
  return icon;
}

QString trayToolTip() { return QStringLiteral("KT5200校时"); }

TFormMain::TFormMain(WindowContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ctx_(std::move(context)) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("KT5200 Clock Sync"));
  setFont(platform::tahomaWindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  buildControls();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - kClientWidth) / 2, area.y() + (area.height() - kClientHeight) / 2);
  }

  connect(&ctx_.ticks, &TickSource::tick, this, &TFormMain::TimerTimer);
  connect(cbPeriod, &QComboBox::activated, this, &TFormMain::cbPeriodChange);
  connect(&ctx_.session, &platform::Session::closeQuery, this, [this](bool* canClose) { FormCloseQuery(*canClose); });

  ctx_.ticks.start(kFirstIntervalMs);
  schedule_.firstTick = true;
}

TFormMain::~TFormMain() = default;

void TFormMain::buildControls() {
  auto label = [](QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
  };
  auto pickList = [](QWidget* parent, const char* name, const QStringList& entries, int selected, QRect geometry) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->addItems(entries);
    c->setCurrentIndex(selected);
    c->setGeometry(geometry);
    return c;
  };
  auto checkBox = [](QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(geometry);
    // Covers the frame line of the group box it sits on.
    c->setAutoFillBackground(true);
    return c;
  };

  ckBroadcase = checkBox(this, "ckBroadcase", QStringLiteral("Broadcast Mode"), QRect(16, 8, 120, 17));
  ckBroadcase->setChecked(true);
  ckBroadcase->setEnabled(false);

  gbSerial = new QGroupBox(this);
  gbSerial->setObjectName(QStringLiteral("gbSerial"));
  gbSerial->setGeometry(8, 32, 221, 76);
  lblPort = label(gbSerial, "lblPort", QStringLiteral("Serial lPort"), QRect(12, 22, 76, 13));
  QStringList ports;
  for (int n = 1; n <= libaccess::kPortCount; ++n) ports << QStringLiteral("COM%1").arg(n);
  cbPort = pickList(gbSerial, "cbPort", ports, 5, QRect(92, 18, 117, 21));
  lblBaud = label(gbSerial, "lblBaud", QStringLiteral("Baud rate"), QRect(12, 48, 76, 13));
  QStringList rates;
  for (int32_t rate : libaccess::BaudRates) rates << QString::number(rate);
  cbBaud = pickList(gbSerial, "cbBaud", rates, 2, QRect(92, 44, 117, 21));
  ckSerial = checkBox(this, "ckSerial", QStringLiteral("Serial Port"), QRect(16, 30, 86, 17));

  gbNet = new QGroupBox(this);
  gbNet->setObjectName(QStringLiteral("gbNet"));
  gbNet->setGeometry(8, 118, 221, 52);
  lblUDPPort = label(gbNet, "lblUDPPort", QStringLiteral("UDP port"), QRect(12, 24, 76, 13));
  edUDPPort = new QLineEdit(QStringLiteral("59437"), gbNet);
  edUDPPort->setObjectName(QStringLiteral("edUDPPort"));
  edUDPPort->setGeometry(92, 20, 117, 21);
  edUDPPort->setMaxLength(5);
  edUDPPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edUDPPort));
  ckNet = checkBox(this, "ckNet", QStringLiteral("  Network"), QRect(16, 116, 76, 17));

  lblPeriod = label(this, "lblPeriod", QStringLiteral("Clocking Period"), QRect(16, 186, 90, 13));
  cbPeriod = pickList(this, "cbPeriod",
                      {QStringLiteral("5分钟"), QStringLiteral("10分钟"), QStringLiteral("30分钟"),
                       QStringLiteral("1小时"), QStringLiteral("2小时"), QStringLiteral("4小时")},
                      3, QRect(108, 182, 109, 21));

  // The picture the notification icon is made from; never shown.
  clockIcon_ = makeTrayIcon();
  MainIcon = new QLabel(this);
  MainIcon->setObjectName(QStringLiteral("MainIcon"));
  MainIcon->setGeometry(0, 0, 37, 33);
  MainIcon->setPixmap(clockIcon_.pixmap(32, 32));
  MainIcon->setVisible(false);
}

void TFormMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised window is a spontaneous show; only becoming visible binds.
  if (!event->spontaneous()) FormShow();
}

void TFormMain::FormShow() {
  bound_ = ctx_.library.BindControllerLibrary();
  if (!bound_) ctx_.dialogs.requestExit();
}

void TFormMain::TimerTimer() {
  switch (scheduleStep(schedule_, cbPeriod->currentIndex())) {
    case TickOutcome::Armed:
      ctx_.ticks.setInterval(kTickIntervalMs);
      break;
    case TickOutcome::Counted:
      break;
    case TickOutcome::Expired:
      SyncClocks();
      break;
  }
}

void TFormMain::cbPeriodChange() { schedule_.countdown = 1; }

void TFormMain::SyncClocks() {
  // No entry of a table that failed to bind (or was never bound) may be called.
  if (!bound_) return;
  syncSerial();
  syncNetwork();
}

void TFormMain::syncSerial() {
  if (!ckSerial->isChecked()) return;
  syncSerialPath(ctx_.library.entries(), serialPortForIndex(cbPort->currentIndex()),
                 baudRateForIndex(cbBaud->currentIndex()));
}

void TFormMain::syncNetwork() {
  if (!ckNet->isChecked()) return;
  // While the conversion error of an earlier expiry is waiting or open,
  // expiries skip this path: one box, however long it stays.
  if (errorBoxOpen_) return;
  QString portText;
  const PathOutcome outcome = syncNetworkPath(ctx_.library.entries(), ctx_.adapters, [&]() -> std::optional<int32_t> {
    portText = edUDPPort->text();
    bool converted = false;
    const int32_t udpPort = portText.toInt(&converted, 10);
    if (!converted) return std::nullopt;
    return udpPort;
  });
  if (outcome.result != PathResult::BadPortText) return;
  // The box opens once this tick's handler has returned. Opened here, its
  // modal loop would run inside the handler, and the timer does not deliver
  // a tick again while its own handler runs: the countdown and both paths
  // would stop for as long as the box stayed open.
  errorBoxOpen_ = true;
  QMetaObject::invokeMethod(
      this, [this, portText] { showConversionError(portText); }, Qt::QueuedConnection);
}

void TFormMain::showConversionError(const QString& portText) {
  struct BoxOpen {
    bool& flag;
    explicit BoxOpen(bool& f) : flag(f) { flag = true; }
    ~BoxOpen() { flag = false; }
  } open(errorBoxOpen_);
  ctx_.dialogs.exceptionBox(QStringLiteral("'%1' is not a valid integer value").arg(portText));
}

void TFormMain::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  event->setAccepted(canClose);
}

void TFormMain::FormCloseQuery(bool& canClose) {
  canClose = false;
  HideToTray();
}

void TFormMain::HideToTray() {
  if (!ctx_.tray.isAvailable()) {
    // A desktop without a notification area: hiding would leave a running
    // program with no window and no icon, so the window is minimised instead.
    showMinimized();
    return;
  }
  hide();
  // A fresh icon for each run, replacing the previous one. A second add finds
  // the icon already there and changes nothing.
  trayIcon_ = QIcon(clockIcon_.pixmap(32, 32));
  trayIcon_.addPixmap(clockIcon_.pixmap(16, 16));
  ctx_.tray.add(trayIcon_, trayToolTip());
}

}  // namespace timecast
