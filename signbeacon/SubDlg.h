// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Parameters dialog: the server table's UDP port and life cycle.
#pragma once

#include <QDialog>
#include <QSpinBox>

class QLabel;
class QPushButton;

namespace signbeacon {

// A spin field that brings a typed value beyond its range to the nearest
// bound when the value is taken (Enter, focus leaving), rather than refusing
// the keystroke that leaves the range. Text that is no number reads as the
// minimum.
class TSpinEdit final : public QSpinBox {
  Q_OBJECT
 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;
};

class TFrmSub final : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmSub(QWidget* owner = nullptr);

  QLabel* Label1;
  QSpinBox* vUDP;
  QLabel* Label2;
  QSpinBox* vLife;
  QLabel* Label3;
  QPushButton* Button1;
  QPushButton* Button2;

 public slots:
  void Button1Click();  // "Apply": ends with OK
  void Button2Click();  // "Cancel": ends with cancel
  void FormShow();      // bottom-right corner of the work area

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // close box and Escape: cancel
};

}  // namespace signbeacon
