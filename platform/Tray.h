// The tray seam: one notification-area icon. Production code uses QtTray over
// QSystemTrayIcon; tests use FakeTray and emit activated() themselves.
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

class FakeTray final : public Tray {
  Q_OBJECT
 public:
  using Tray::Tray;
  bool available = true;
  int addCalls = 0;     // every call of add()
  int iconsAdded = 0;   // adds that put an icon up
  int removeCalls = 0;
  QIcon icon;
  QString toolTip;

  bool isAvailable() const override { return available; }
  bool add(const QIcon& i, const QString& tip) override;
  void remove() override;
  bool isShown() const override { return shown_; }

 private:
  bool shown_ = false;
};

}  // namespace platform
