// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The tray seam: one notification-area icon. Production code uses QtTray over
// QSystemTrayIcon; tests use platform::testing::FakeTray and emit activated()
// themselves. A notification area can come and go while a program runs (a
// panel started after the program, or restarted): availabilityChanged() tells of it.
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
  // Whether the desktop has a notification area now.
  virtual bool isAvailable() const = 0;
  // Adds the icon; false when it is already there (nothing changes) or cannot be added.
  virtual bool add(const QIcon& icon, const QString& toolTip) = 0;
  // Removes the icon if it is there.
  virtual void remove() = 0;
  virtual bool isShown() const = 0;

 signals:
  void activated(QSystemTrayIcon::ActivationReason reason);
  // The notification area appeared (true) or went (false).
  void availabilityChanged(bool available);
};

// Qt tells of no change of the notification area, so QtTray asks every
// kPollInterval ms whether there is one.
class QtTray final : public Tray {
  Q_OBJECT
 public:
  static constexpr int kPollInterval = 1000;
  explicit QtTray(QObject* parent = nullptr);
  bool isAvailable() const override;
  bool add(const QIcon& icon, const QString& toolTip) override;
  void remove() override;
  bool isShown() const override;

 private:
  void poll();
  QSystemTrayIcon* icon_ = nullptr;
  bool available_ = false;
};

}  // namespace platform
