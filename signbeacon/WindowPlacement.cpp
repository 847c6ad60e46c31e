// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace signbeacon {

void placeBottomRight(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  // Outer edges flush with the area's right and bottom edges.
  window.move(area.x() + area.width() - frame.width(), area.y() + area.height() - frame.height());
}

namespace {

class CornerKeeper final : public QObject {
 public:
  explicit CornerKeeper(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        placed_ = window_.frameGeometry().size();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (window_.isVisible() && window_.frameGeometry().size() != placed_) {
          placed_ = window_.frameGeometry().size();
          placeBottomRight(window_);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget& window_;
  QSize placed_;
};

}  // namespace

void keepInBottomRightCorner(QWidget& window) { new CornerKeeper(window); }

}  // namespace signbeacon
