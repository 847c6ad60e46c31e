// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exit question: "Confirm to exit?" with Yes and No.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace signbeacon {

class TFrmAskExit final : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmAskExit(QWidget* owner = nullptr);

  QLabel* Label1;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 public slots:
  void BtnOKClick();      // "Yes": OK
  void BtnCancelClick();  // "No": cancel
  void FormShow();        // centred on the owner

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // close box and Escape: cancel
};

}  // namespace signbeacon
