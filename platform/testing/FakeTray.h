// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A tray seam for tests: counts what the window asks of it; tests emit
// activated() themselves and make the notification area come and go.
#pragma once

#include <QIcon>
#include <QString>

#include "platform/Tray.h"

namespace platform::testing {

class FakeTray final : public Tray {
  Q_OBJECT
 public:
  using Tray::Tray;
  bool available = true;
  int addCalls = 0;    // every call of add()
  int iconsAdded = 0;  // adds that put an icon up
  int removeCalls = 0;
  QIcon icon;
  QString toolTip;

  bool isAvailable() const override { return available; }
  // A notification area appears or goes, as the desktop's would.
  void setAvailable(bool on);
  bool add(const QIcon& i, const QString& tip) override;
  void remove() override;
  bool isShown() const override { return shown_; }

 private:
  bool shown_ = false;
};

}  // namespace platform::testing
