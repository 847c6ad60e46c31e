// The tray seam: one notification-area icon. Production code uses QtTray over
// QSystemTrayIcon; tests use platform::testing::FakeTray and emit activated()
// themselves.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace platform {

class Tray : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Whether the desktop has a notification area at all.
  virtual bool isAvailable() const = 0;
  // Adds the icon; false when it is already there (nothing changes) or cannot be added.
  virtual bool add(const QIcon& icon, const QString& toolTip) = 0;
  // Removes the icon if it is there.
  virtual void remove() = 0;
  virtual bool isShown() const = 0;

 signals:
  void activated(QSystemTrayIcon::ActivationReason reason);
};

class QtTray final : public Tray {
  Q_OBJECT
 public:
  explicit QtTray(QObject* parent = nullptr);
  bool isAvailable() const override;
  bool add(const QIcon& icon, const QString& toolTip) override;
  void remove() override;
  bool isShown() const override;

 private:
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace platform
