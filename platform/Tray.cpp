#include "Tray.h"

namespace platform {

QtTray::QtTray(QObject* parent) : Tray(parent) {}

bool QtTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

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
