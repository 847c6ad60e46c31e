// The Parameters dialog: the server table's UDP port and life cycle.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace signbeacon {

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
