// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/AskExit.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "signbeacon/DialogResult.h"

namespace signbeacon {

TFrmAskExit::TFrmAskExit(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmAskExit"));
  setWindowTitle(QStringLiteral("Exit?"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(217, 80);

  Label1 = new QLabel(QStringLiteral("Confirm to exit?"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(28, 16, 165, 21);
  Label1->setAlignment(Qt::AlignCenter);
  BtnOK = new QPushButton(QStringLiteral("Yes"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setGeometry(24, 48, 75, 25);
  BtnCancel = new QPushButton(QStringLiteral("No"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setGeometry(120, 48, 75, 25);
  connect(BtnOK, &QPushButton::clicked, this, &TFrmAskExit::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFrmAskExit::BtnCancelClick);
}

void TFrmAskExit::BtnOKClick() { done(kResultOk); }
void TFrmAskExit::BtnCancelClick() { done(kResultCancel); }
void TFrmAskExit::reject() { done(kResultCancel); }

void TFrmAskExit::FormShow() {
  QWidget* owner = parentWidget();
  if (!owner) return;
  QRect frame = frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  move(frame.topLeft());
}

void TFrmAskExit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

}  // namespace signbeacon
