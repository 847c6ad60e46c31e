// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameCommPort.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>

namespace setcard {

namespace {

QComboBox* makeList(QWidget* parent, const char* name, const QStringList& entries, int selected, int left, int top,
                    int width) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(false);
  list->addItems(entries);
  list->setCurrentIndex(selected);
  list->setGeometry(left, top, width, 21);
  return list;
}

QStringList numbered(const QString& prefix, int first, int last) {
  QStringList out;
  for (int i = first; i <= last; ++i) out << prefix + QString::number(i);
  return out;
}

}  // namespace

void placeLabel(QLabel* label, int left, int top) {
  label->adjustSize();
  label->move(left, top);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  placeLabel(label, left, top);
  return label;
}

TFrmCommPort::TFrmCommPort(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("FrmCommPort"));
  setFrameShape(QFrame::NoFrame);
  resize(259, 55);

  QStringList bauds;
  for (int32_t rate : BaudRates) bauds << QString::number(rate);

  lblPort = makeLabel(this, "lblPort", QStringLiteral("Serial lPort"), 0, 3);
  cbPort = makeList(this, "cbPort", numbered(QStringLiteral("COM"), 1, libaccess::kPortCount), 0, 57, 0, 64);
  lblBaud = makeLabel(this, "lblBaud", QStringLiteral("Baud rate"), 136, 3);
  cbBaud = makeList(this, "cbBaud", bauds, 2, 193, 0, 64);
  lblTimeOut = makeLabel(this, "lblTimeOut", QStringLiteral("Timeout"), 0, 35);
  cbTO = makeList(this, "cbTO", numbered(QString(), libaccess::kMinTimeoutSeconds, libaccess::kMaxTimeoutSeconds), 0,
                  57, 32, 40);
  lblRetries = makeLabel(this, "lblRetries", QStringLiteral("Retries"), 135, 35);
  cbRetries =
      makeList(this, "cbRetries", numbered(QString(), libaccess::kMinRetries, libaccess::kMaxRetries), 0, 192, 32, 37);
  lblTOUnit = makeLabel(this, "lblTOUnit", QStringLiteral("s"), 103, 35);

  setTabOrder(cbPort, cbBaud);
  setTabOrder(cbBaud, cbTO);
  setTabOrder(cbTO, cbRetries);
}

int32_t TFrmCommPort::portNumber() const { return cbPort->currentIndex() + 1; }

int32_t TFrmCommPort::baudRate() const { return BaudRates.at(static_cast<std::size_t>(cbBaud->currentIndex())); }

int32_t TFrmCommPort::timeoutSeconds() const { return cbTO->currentIndex() + 1; }

int32_t TFrmCommPort::retries() const { return cbRetries->currentIndex() + 1; }

}  // namespace setcard
