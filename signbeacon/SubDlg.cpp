// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/SubDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "signbeacon/DialogResult.h"
#include "signbeacon/WindowPlacement.h"
#include "signbeacon/core/ServerTableAccess.h"

namespace signbeacon {

namespace {

// Digits at most, after an optional sign: what a spin field lets be typed.
constexpr int kMaxDigits = 10;

bool isTypedNumber(const QString& text) {
  int i = 0;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  if (text.size() - i > kMaxDigits) return false;
  for (; i < text.size(); ++i)
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
  return true;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) { lineEdit()->setMaxLength(kMaxDigits + 1); }

QValidator::State TSpinEdit::validate(QString& text, int& pos) const {
  // Digits only, whatever the locale's group separator (QSpinBox takes "4000."
  // where the separator is a full stop).
  if (!text.trimmed().isEmpty() && !isTypedNumber(text.trimmed())) return QValidator::Invalid;
  const QValidator::State state = QSpinBox::validate(text, pos);
  if (state != QValidator::Invalid) return state;
  // A number beyond the range may be typed; it is brought into range when taken.
  return isTypedNumber(text.trimmed()) ? QValidator::Intermediate : QValidator::Invalid;
}

void TSpinEdit::fixup(QString& text) const {
  const QString typed = text.trimmed();
  bool ok = false;
  const qlonglong number = typed.toLongLong(&ok);
  int value = minimum();  // no number: the minimum
  if (ok && isTypedNumber(typed)) value = int(qBound(qlonglong(minimum()), number, qlonglong(maximum())));
  text = textFromValue(value);
}

TFrmSub::TFrmSub(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FrmSub"));
  setWindowTitle(QStringLiteral("Parameters"));
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(198, 135);
  keepInBottomRightCorner(*this);

  auto label = [this](const char* name, const char* text, QRect geometry, Qt::Alignment alignment) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    return l;
  };
  auto spin = [this](const char* name, QRect geometry, int minimum, int maximum) {
    auto* s = new TSpinEdit(this);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(geometry);
    s->setRange(minimum, maximum);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return s;
  };
  Label1 = label("Label1", "UDPPORT", QRect(20, 24, 77, 16), Qt::AlignRight | Qt::AlignVCenter);
  vUDP = spin("vUDP", QRect(100, 20, 69, 24), kMinUdpPort, kMaxUdpPort);
  Label2 = label("Label2", "LIFECYCLE", QRect(20, 56, 77, 16), Qt::AlignRight | Qt::AlignVCenter);
  vLife = spin("vLife", QRect(100, 52, 41, 24), kMinLifeMinutes, kMaxLifeMinutes);
  Label3 = label("Label3", "min.", QRect(148, 56, 37, 16), Qt::AlignLeft | Qt::AlignVCenter);

  Button1 = new QPushButton(QStringLiteral("Apply"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(16, 96, 73, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(108, 96, 73, 25);
  Button2->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &TFrmSub::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFrmSub::Button2Click);
}

void TFrmSub::Button1Click() { done(kResultOk); }
void TFrmSub::Button2Click() { done(kResultCancel); }
void TFrmSub::reject() { done(kResultCancel); }

void TFrmSub::FormShow() { placeBottomRight(*this); }

void TFrmSub::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

}  // namespace signbeacon
