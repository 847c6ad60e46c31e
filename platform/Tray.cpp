// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tray.h"

#include <QTimer>

namespace platform {

QtTray::QtTray(QObject* parent) : Tray(parent), available_(QSystemTrayIcon::isSystemTrayAvailable()) {
  auto* timer = new QTimer(this);
  timer->setInterval(kPollInterval);
  connect(timer, &QTimer::timeout, this, &QtTray::poll);
  timer->start();
}

bool QtTray::isAvailable() const { return available_; }

void QtTray::poll() {
  const bool now = QSystemTrayIcon::isSystemTrayAvailable();
  if (now == available_) return;
  available_ = now;
  if (now && icon_) {
    // Shown again, so that the new notification area takes the icon up.
    icon_->hide();
    icon_->show();
  }
  emit availabilityChanged(now);
}

bool QtTray::add(const QIcon& icon, const QString& toolTip) {
  if (icon_) return false;  // an icon with this identity is already there
  icon_ = new QSystemTrayIcon(icon, this);
  icon_->setToolTip(toolTip);
  connect(icon_, &QSystemTrayIcon::activated, this, &Tray::activated);
  icon_->show();
  return true;
}

void QtTray::remove() {
  delete icon_;
  icon_ = nullptr;
}

bool QtTray::isShown() const { return icon_ != nullptr; }

}  // namespace platform
