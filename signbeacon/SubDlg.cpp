#include "signbeacon/SubDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include "signbeacon/DialogResult.h"

namespace signbeacon {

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
    auto* s = new QSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(geometry);
    s->setRange(minimum, maximum);
    // A value typed beyond the range is brought to the nearest bound.
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return s;
  };
  Label1 = label("Label1", "UDPPORT", QRect(20, 24, 77, 16), Qt::AlignRight | Qt::AlignVCenter);
  vUDP = spin("vUDP", QRect(100, 20, 69, 24), 1024, 65535);
  Label2 = label("Label2", "LIFECYCLE", QRect(20, 56, 77, 16), Qt::AlignRight | Qt::AlignVCenter);
  vLife = spin("vLife", QRect(100, 52, 41, 24), 1, 35);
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
